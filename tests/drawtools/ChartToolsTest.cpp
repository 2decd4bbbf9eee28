// The chart side toolbar's line switches: what each command turns on and
// off, and what it stores in the user's settings.
#include "drawtools/ChartToolsView.h"

#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class ChartToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saved = CConfig::GetInstance()->m_strUserName;
        CConfig::GetInstance()->m_strUserName = u"toolsbar";
        for (const char16_t* key : {u"AskPrice", u"BidPrice", u"DealLine", u"DealAverageLine", u"ConsignLine"})
            SetUserSettingInt(u"ChartParas", key, key[0] == u'A' || key[0] == u'B' ? 1 : 0);
    }
    void TearDown() override { CConfig::GetInstance()->m_strUserName = saved; }
    static int Stored(const char16_t* key) { return GetUserSettingInt(u"ChartParas", key, -1); }
    testsupport::TempAppFolder folder;
    CString saved;
};

} // namespace

TEST_F(ChartToolsTest, TradeAndAverageLinesExcludeEachOtherAndEverySwitchIsStored)
{
    CToolsWnd bar;
    EXPECT_EQ(bar.m_switches.nAsk, 1);
    EXPECT_EQ(bar.m_switches.nDeal, 0);
    bar.RunCode(104); // trade line on: pending orders with it, average off
    EXPECT_EQ(bar.m_switches.nDeal, 1);
    EXPECT_EQ(bar.m_switches.nConsign, 1);
    EXPECT_EQ(Stored(u"DealLine"), 1);
    EXPECT_EQ(Stored(u"ConsignLine"), 1);
    EXPECT_EQ(Stored(u"DealAverageLine"), 0);
    bar.RunCode(111); // average on: trade line and pending orders off
    EXPECT_EQ(bar.m_switches.nAverage, 1);
    EXPECT_EQ(bar.m_switches.nDeal, 0);
    EXPECT_EQ(Stored(u"DealLine"), 0);
    EXPECT_EQ(Stored(u"ConsignLine"), 0);
    bar.RunCode(104);
    bar.RunCode(109);
    EXPECT_EQ(Stored(u"AskPrice"), 0);
    bar.RunCode(109);
    bar.RunCode(106); // no such button
    bar.RunCode(99);
    EXPECT_EQ(Stored(u"AskPrice"), 1);
    // All lines off: all five stored as 0, the trade line's too.
    bar.RunCode(113);
    for (const char16_t* key : {u"AskPrice", u"BidPrice", u"DealLine", u"DealAverageLine", u"ConsignLine"})
        EXPECT_EQ(Stored(key), 0) << CString(key).ToUtf8();
    EXPECT_EQ(LoadLineSwitches().nDeal, 0);
    // A new toolbar starts from what was stored.
    bar.RunCode(112);
    CToolsWnd again;
    EXPECT_EQ(again.m_switches.nConsign, 1);
    EXPECT_EQ(again.m_switches.nAsk, 0);
    // The right-space toggle is inverted and not stored.
    EXPECT_EQ(again.m_bRightSpace, 1);
    again.RunCode(105);
    EXPECT_EQ(again.m_bRightSpace, 0);
}

TEST(ChartToolsLayout, ButtonsSitInTheirRowAndTheRightSizeButtonAtTheEnd)
{
    EXPECT_EQ(CToolsWnd::ButtonRect(101, 500), CRect(1, 0, 23, 22));
    EXPECT_EQ(CToolsWnd::ButtonRect(108, 500), CRect(200, 0, 222, 22));
    EXPECT_EQ(CToolsWnd::ButtonRect(102, 500), CRect(477, 1, 499, 23));
    EXPECT_TRUE(CToolsWnd::ButtonRect(106, 500).IsRectEmpty());
}
