// The swap-rate table against the demo dealer: it pages through the swap
// history of a date range, shows nothing for an empty range, drops the late
// answer of an older query, escapes the account and shows an error row for
// a damaged report.
#include "core/Config.h"
#include "core/HttpFileDownload.h"
#include "core/LangPublic.h"
#include "platform/TextRes.h"
#include "shell/MessageBoxes.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "tradepanels/DlgIntrest.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/TradeData.h"
#include "win/Profile.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

using testsupport::DealerProcess;
using testsupport::TempAppFolder;
using testsupport::WaitUntil;

namespace {

int64_t Day(int y, int m, int d)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(mktime(&tm));
}

class SwapTable : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dealer.Ready());
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        CTradeData::DestroyInstance();
        // The user record names someone else: the query asks by the trade
        // login's account.
        tagTradeUserInfo user;
        user.strTexts[0] = u"Somebody Else";
        CTradeData::GetInstance()->SetUser(user);
        g_tradeLoginInfo.strAccount = "demo01";
        const CString url = CString(("http://127.0.0.1:" + std::to_string(dealer.WebPort())).c_str());
        WritePrivateProfileStringW(u"REPORT", u"URL", url, CConfig::GetInstance()->GetEnvServerIniPath());
        table = std::make_unique<CDlgIntrest>();
        ASSERT_TRUE(table->Create(IDD_INTREST, nullptr));
    }
    void TearDown() override
    {
        table.reset();
        g_tradeLoginInfo.Reset();
        CTradeData::DestroyInstance();
    }

    // Runs a query from the button (page 1) or from the pager and waits for its end.
    void Query(int64_t begin, int64_t end, int page = 0)
    {
        table->m_dtBegin.SetTime(begin);
        table->m_dtEnd.SetTime(end);
        if (page > 0) table->m_pager.m_nCurPage = page;
        table->SendMessage(WM_INTREST_QUERY, page > 0 ? 1 : 0, 0);
        ASSERT_TRUE(WaitUntil([&] { return table->m_bQuerying == 0; }, testsupport::kEventWaitMs));
    }
    int DataRows() const { return table->m_grid.GetRowCount() - 1; }
    CString Cell(int row, int col) const { return table->m_grid.GetItemText(row, col); }

    TempAppFolder folder;
    DealerProcess dealer;
    std::unique_ptr<CDlgIntrest> table;
};

} // namespace

TEST_F(SwapTable, PagesThroughTheHistoryOfARange)
{
    // 3 days x 25 products = 75 rows: 8 pages, the last one with 5 rows.
    Query(Day(2026, 3, 2), Day(2026, 3, 4));
    EXPECT_EQ(table->m_pager.m_strInfo, LoadLangText(15072));
    EXPECT_EQ(table->m_nTotalPages, 8);
    EXPECT_EQ(table->m_pager.m_nPageCount, 8);
    ASSERT_EQ(DataRows(), kIntrestPageRows);
    // Newest day first, every field as the report has it.
    EXPECT_EQ(Cell(1, 0), CString(u"2026-03-04"));
    EXPECT_EQ(Cell(1, 1), CString(u"XAUUSD"));
    EXPECT_FALSE(Cell(1, 2).IsEmpty());
    EXPECT_FALSE(Cell(1, 4).IsEmpty());

    Query(Day(2026, 3, 2), Day(2026, 3, 4), 4);
    EXPECT_EQ(table->m_nRequestedPage, 4);
    ASSERT_EQ(DataRows(), kIntrestPageRows);
    EXPECT_EQ(Cell(1, 0), CString(u"2026-03-03")); // rows 31..40: the second day

    Query(Day(2026, 3, 2), Day(2026, 3, 4), 8);
    EXPECT_EQ(DataRows(), 5);
    EXPECT_EQ(Cell(5, 0), CString(u"2026-03-02"));

    // The query button always starts at page 1 again.
    Query(Day(2026, 3, 2), Day(2026, 3, 2));
    EXPECT_EQ(table->m_nRequestedPage, 1);
    EXPECT_EQ(table->m_nTotalPages, 3);
    // A page count below the page shown moves the pager to the last page.
    EXPECT_LE(table->m_pager.m_nCurPage, 3);
}

TEST_F(SwapTable, AnEmptyRangeShowsNoRowsAndKeepsThePageCount)
{
    Query(Day(2026, 3, 2), Day(2026, 3, 3));
    ASSERT_EQ(table->m_nTotalPages, 5);
    // A weekend has no swaps: no rows, the page count as it was.
    Query(Day(2026, 3, 7), Day(2026, 3, 8));
    EXPECT_EQ(table->m_pager.m_strInfo, LoadLangText(15072));
    EXPECT_EQ(DataRows(), 0);
    EXPECT_FALSE(table->m_bErrorRow);
    EXPECT_EQ(table->m_nTotalPages, 5);
    // Dates the wrong way round are refused before anything is sent; the
    // same day twice is a range.
    const int before = table->m_nRequestNo;
    table->m_dtBegin.SetTime(Day(2026, 3, 6));
    table->m_dtEnd.SetTime(Day(2026, 3, 5));
    static CString s_box;
    SetMessageBoxAnswerHook([](const CString& text, UINT) {
        s_box = text;
        return 1;
    });
    table->SendMessage(WM_INTREST_QUERY, 0, 0);
    SetMessageBoxAnswerHook(nullptr);
    EXPECT_EQ(s_box, LoadLangText(31024));
    EXPECT_EQ(table->m_nRequestNo, before);
    EXPECT_EQ(table->m_bQuerying, 0);
    Query(Day(2026, 3, 5), Day(2026, 3, 5));
    EXPECT_EQ(table->m_nRequestNo, before + 1);
    EXPECT_EQ(DataRows(), kIntrestPageRows);
}

TEST_F(SwapTable, TheAccountIsEscapedInTheAddress)
{
    g_tradeLoginInfo.strAccount = "demo01&page_no=9";
    const CString url = table->BuildRequestUrl(2);
    EXPECT_NE(url.Find(u"/rpt_swap.ucs?Login=demo01%26page%5Fno%3D9&page_no=2&page_count=10&"), -1) << url.ToUtf8();
    // The dealer refuses the odd account: no rows, no error row.
    Query(Day(2026, 3, 1), Day(2026, 3, 2));
    EXPECT_EQ(DataRows(), 0);
    EXPECT_FALSE(table->m_bErrorRow);
}

TEST_F(SwapTable, ALateAnswerOfAnOlderQueryIsDropped)
{
    Query(Day(2026, 3, 2), Day(2026, 3, 4));
    ASSERT_EQ(DataRows(), kIntrestPageRows);
    const int current = table->m_nRequestNo;
    // An older query's report arrives now: not shown.
    const CString stale = CDlgIntrest::ReportFileOf(current - 1);
    testsupport::WriteFile(stale.ToUtf8(), "<Result Code=\"GT_RET_OK\" TotalCount=\"1\">"
                                           "<Swap time=\"1999-01-01\" code=\"OLD\" swap_long=\"1\" swap_short=\"1\" "
                                           "interest_mode=\"x\"/></Result>");
    table->SendMessage(WM_HTTP_DOWNLOAD_DONE, 1, current - 1);
    EXPECT_EQ(DataRows(), kIntrestPageRows);
    EXPECT_EQ(Cell(1, 0), CString(u"2026-03-04"));
    EXPECT_EQ(table->m_nTotalPages, 8);
}

TEST_F(SwapTable, ADamagedReportShowsAnErrorRow)
{
    struct
    {
        const char* body;
        const char* why;
    } cases[] = {
        {"<Result Code=\"GT_RET_OK\" TotalCount=\"2\"><Swap time=\"2026-03-01\"", "cut off"},
        {"<Result Code=\"GT_RET_OK\" TotalCount=\"x2\"></Result>", "count not a number"},
        {"<Result Code=\"GT_RET_OK\" TotalCount=\"1\"><Swap time=\"2026-03-01\" code=\"XAUUSD\"/></Result>",
         "fields missing"},
        {"not xml at all", "not xml"},
    };
    for (const auto& k : cases) {
        // The download of the query in flight wrote this.
        const int request = ++table->m_nRequestNo;
        testsupport::WriteFile(CDlgIntrest::ReportFileOf(request).ToUtf8(), k.body);
        table->SendMessage(WM_HTTP_DOWNLOAD_DONE, 1, request);
        ASSERT_EQ(DataRows(), 1) << k.why;
        EXPECT_TRUE(table->m_bErrorRow) << k.why;
        EXPECT_EQ(Cell(1, 0), LoadLangText(31342)) << k.why;
    }
    // A refusal is no damage: the grid is simply empty.
    const int request = ++table->m_nRequestNo;
    testsupport::WriteFile(CDlgIntrest::ReportFileOf(request).ToUtf8(), "<Result Code=\"GT_RET_ERR\"/>");
    table->SendMessage(WM_HTTP_DOWNLOAD_DONE, 1, request);
    EXPECT_EQ(DataRows(), 0);
    EXPECT_FALSE(table->m_bErrorRow);
}
