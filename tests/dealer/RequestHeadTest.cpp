// The web port's reader of request heads: what it takes, what it refuses, and
// the head it passes on to the routes.
#include "dealer/RequestHead.h"

#include <gtest/gtest.h>

#include <string>

using namespace dealer;

TEST(RequestHead, TakesTheBodyLengthAndRefusesWhatTheRoutesWouldReadOtherwise)
{
    const std::string post = "POST /loginApi HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    struct Case
    {
        std::string in;
        int status;
        size_t body;
    } cases[] = {
        {post + "Content-Length: 2\r\n\r\n{}", 0, 2},
        {post + "content-length:  2 \r\nCONTENT-LENGTH: 2\r\n\r\n{}", 0, 2},
        {post + "\r\n", 0, 0},
        {post + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{}x", 400, 0},
        {post + "Content-Length: +2\r\n\r\n{}", 400, 0},
        {post + "Content-Length: 1025\r\n\r\n", 413, 0},
        {post + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 411, 0},
        // The routes end a line at a bare LF, and the head at an empty line
        // after one: here they would find a Transfer-Encoding, or a body
        // where this reader found header lines.
        {post + "X: a\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n", 400, 0},
        {post + "X: a\n\r\nbody\r\n\r\n", 400, 0},
        {"GET / HTTP/1.1\n\r\n\r\n", 400, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        RequestHead head;
        ASSERT_TRUE(ReadRequestHead(c.in, 1024, head));
        EXPECT_EQ(head.status, c.status);
        if (c.status == 0) {
            EXPECT_EQ(head.bodyLength, c.body);
            EXPECT_EQ(head.headEnd + head.bodyLength, c.in.size());
        }
    }
}

TEST(RequestHead, AnswersExpectItselfAndWaitsForTheWholeHead)
{
    const std::string in = "POST /x HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 4\r\n\r\nbody";
    RequestHead head;
    ASSERT_TRUE(ReadRequestHead(in, 1024, head));
    EXPECT_EQ(head.status, 0);
    EXPECT_TRUE(head.expectContinue);
    EXPECT_EQ(head.head, "POST /x HTTP/1.1\r\nContent-Length: 4\r\n\r\n") << "the routes never see the Expect";

    EXPECT_FALSE(ReadRequestHead(in.substr(0, head.headEnd - 1), 1024, head));
    EXPECT_FALSE(ReadRequestHead(std::string(kMaxRequestHeadBytes, 'a'), 1024, head));
    ASSERT_TRUE(ReadRequestHead(std::string(kMaxRequestHeadBytes + 1, 'a'), 1024, head));
    EXPECT_EQ(head.status, 431);
}
