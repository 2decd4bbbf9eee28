// The dealer's swap report: its answers to bad queries, a weekend and a page
// past the end.
#include "support/DealerProcess.h"

#include <gtest/gtest.h>

#include <string>

using testsupport::DealerProcess;
using testsupport::LoopbackClient;

namespace {

// Opens a new connection for each query and returns what follows the blank line after the headers.
// A response without that blank line comes back whole, so that a failed expectation can print it,
// and a failed connect gives a text that matches none of the expected codes.
std::string Body(const DealerProcess& dealer, const std::string& query)
{
    LoopbackClient c;
    if (!c.Connect(dealer.WebPort())) return "no connection";
    c.Send("GET /rpt_swap.ucs?" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const std::string response = c.ReceiveAll();
    const auto at = response.find("\r\n\r\n");
    return at == std::string::npos ? response : response.substr(at + 4);
}

// Moves on by one character after each match, so overlapping matches would count too; the row tag
// searched for here cannot overlap itself.
size_t Count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST(SwapReport, AnswersPagesAndRefusesBadQueries)
{
    DealerProcess dealer;
    ASSERT_TRUE(dealer.Ready());
    // Ends in an open page_no, so each request below adds only its page number. With 75 rows at 10
    // a page, pages 1 to 7 hold 70, page 8 the other 5 and page 9 none.
    const std::string q = "Login=demo01&page_count=10&by=desc&BeginTime=2026-03-02&EndTime=2026-03-04&page_no=";
    const std::string first = Body(dealer, q + "1");
    EXPECT_NE(first.find("<Result Code=\"GT_RET_OK\" TotalCount=\"75\">"), std::string::npos) << first;
    EXPECT_EQ(Count(first, "<Swap "), 10u);
    EXPECT_NE(first.find("<Swap time=\"2026-03-04\" code=\"XAUUSD\""), std::string::npos) << first;
    // The last page holds the rest; a page past the end none, with the count.
    EXPECT_EQ(Count(Body(dealer, q + "8"), "<Swap "), 5u);
    const std::string past = Body(dealer, q + "9");
    EXPECT_EQ(Count(past, "<Swap "), 0u);
    // Zero rows alone would also fit a failed connection; the count shows that the report did
    // answer.
    EXPECT_NE(past.find("TotalCount=\"75\""), std::string::npos);
    // A weekend has no swaps.
    const std::string weekend =
        Body(dealer, "Login=demo01&page_no=1&page_count=10&BeginTime=2026-03-07&EndTime=2026-03-08&by=desc");
    EXPECT_NE(weekend.find("Code=\"GT_RET_OK\" TotalCount=\"0\""), std::string::npos) << weekend;

    // Each query breaks one thing: no Login, a Login that decodes to a&b, page 0, 1000 rows a
    // page, 31 February, an unknown sort order.
    struct
    {
        const char* query;
        const char* code;
    } refused[] = {
        {"page_no=1&page_count=10&BeginTime=2026-03-02&EndTime=2026-03-04&by=desc", "GT_RET_INVALID_ACCOUNT"},
        {"Login=a%26b&page_no=1&page_count=10&BeginTime=2026-03-02&EndTime=2026-03-04&by=desc",
         "GT_RET_INVALID_ACCOUNT"},
        {"Login=demo01&page_no=0&page_count=10&BeginTime=2026-03-02&EndTime=2026-03-04&by=desc", "GT_RET_PARAM_ERR"},
        {"Login=demo01&page_no=1&page_count=1000&BeginTime=2026-03-02&EndTime=2026-03-04&by=desc", "GT_RET_PARAM_ERR"},
        {"Login=demo01&page_no=1&page_count=10&BeginTime=2026-02-31&EndTime=2026-03-04&by=desc", "GT_RET_PARAM_ERR"},
        {"Login=demo01&page_no=1&page_count=10&BeginTime=2026-03-02&EndTime=2026-03-04&by=x", "GT_RET_PARAM_ERR"},
    };
    for (const auto& r : refused) {
        const std::string body = Body(dealer, r.query);
        EXPECT_NE(body.find(std::string("Code=\"") + r.code + "\""), std::string::npos) << r.query << "\n" << body;
        EXPECT_EQ(Count(body, "<Swap "), 0u) << r.query;
    }
}
