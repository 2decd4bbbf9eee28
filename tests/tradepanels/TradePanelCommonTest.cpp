// The shared rules of the trade panels: money rounding, the near-stop test,
// the account figures and margin level, the margin warning and deal texts.
#include "core/UserUsageHabit.h"
#include "platform/TradeRecords.h"
#include "support/TestSupport.h"
#include "tradepanels/TradePanelCommon.h"
#include "tradesession/TradeStartParam.h"

#include <gtest/gtest.h>

namespace {

TEST(TradePanelCommonTest, MoneyRoundsHalfAwayFromZeroWithTheExtraThousandth)
{
    struct Case
    {
        double value;
        const char16_t* text;
    };
    for (const Case& c : {Case{-0.005, u"-0.01"}, Case{0.004, u"0.00"}, Case{0.005, u"0.01"}, Case{12.344, u"12.34"},
                          Case{-0.004, u"0.00"}, Case{1234.5, u"1234.50"}})
        EXPECT_EQ(FormatMoney(c.value), CString(c.text)) << c.value;
}

TEST(TradePanelCommonTest, StopsWithinTwentyPointsAreNearAndAZeroPipRatioNeverIs)
{
    // Two digits, ratio 1: 100 points per unit.
    EXPECT_TRUE(IsNearStopLevel(2, 1, 2000.00, 1999.80)); // exactly 20 points
    EXPECT_TRUE(IsNearStopLevel(2, 1, 2000.00, 2000.10));
    EXPECT_FALSE(IsNearStopLevel(2, 1, 2000.00, 1999.79)); // 21 points
    // Five digits, ratio 10: 10,000 points per unit.
    EXPECT_TRUE(IsNearStopLevel(5, 10, 1.10000, 1.09800));
    EXPECT_FALSE(IsNearStopLevel(5, 10, 1.10000, 1.09790));
    // A symbol without a pip ratio has no point size: nothing is marked and
    // nothing is divided by zero.
    EXPECT_FALSE(IsNearStopLevel(2, 0, 2000.00, 2000.00));
}

TEST(TradePanelCommonTest, AccountFiguresFollowTheirRules)
{
    tagAccountFigures f;
    ComputeAccountFigures(f, u"7(USD)", 10000, -250.004, 1200, 0, 500, true);
    EXPECT_EQ(f.strValue[0], CString(u"7(USD)"));
    EXPECT_EQ(f.strValue[1], CString(u"10000.00"));
    EXPECT_EQ(f.strValue[2], CString(u"9750.00"));
    EXPECT_EQ(f.strValue[3], CString(u"500.00"));
    EXPECT_EQ(f.strValue[4], CString(u"1200.00"));
    EXPECT_EQ(f.strValue[5], CString(u"8550.00"));
    EXPECT_EQ(f.strValue[6], CString(u"-250.00"));
    EXPECT_EQ(f.strValue[7], CString(u"812.50%"));
    EXPECT_EQ(f.clrProfit, GetTradeFallColor());

    // A stop-out margin of 0 reads "---" even while live; no margin gives no
    // level; not live, only the account is shown.
    ComputeAccountFigures(f, u"a", 100, 0, 0, 0, 0, true);
    EXPECT_EQ(f.strValue[3], CString(u"---"));
    EXPECT_EQ(f.strValue[4], CString(u"0.00"));
    EXPECT_EQ(f.strValue[7], CString(u"---"));
    ComputeAccountFigures(f, u"a", 100, 5, 10, 0, 1, false);
    EXPECT_EQ(f.strValue[0], CString(u"a"));
    for (int i = 1; i < 8; ++i) EXPECT_EQ(f.strValue[i], CString(u"---")) << i;
}

TEST(TradePanelCommonTest, MarginLevelIsRoundedTheSameWayEverywhere)
{
    EXPECT_EQ(FormatMarginLevel(100, 0, 1e-6), CString(u"---"));
    // A margin that rounds to 0.00 gives a level of 0.
    EXPECT_EQ(FormatMarginLevel(100, 0, 0.00001), CString(u"0.00%"));
    // Equity and margin are rounded to cents before dividing.
    EXPECT_EQ(FormatMarginLevel(1000, 0.004, 333.333), CString(u"300.00%"));
    EXPECT_EQ(FormatMarginLevel(1000, 0.006, 250), CString(u"400.00%"));
}

TEST(TradePanelCommonTest, MarginWarningSoundsOncePerCrossingForEveryWindow)
{
    testsupport::TempAppFolder app;
    ResetMarginWarningForTest();
    std::vector<CString> played;
    SetTradeSoundPlayer([&](const CString& path) { played.push_back(path); });
    GetTradeStartParam()->nSoundSwitch = 1;
    // Equity equal to the stop-out margin sounds ("at least").
    EXPECT_TRUE(RunMarginWarning(500, 500));
    // The second window computing the same figures does not sound again.
    EXPECT_FALSE(RunMarginWarning(500, 400));
    ASSERT_EQ(played.size(), 1u);
    EXPECT_TRUE(played[0].Find(u"sound/margin_warn.wav") >= 0);
    // Re-armed above the stop-out margin, sounds at the next crossing.
    EXPECT_FALSE(RunMarginWarning(500, 501));
    EXPECT_TRUE(RunMarginWarning(500, 499));
    EXPECT_EQ(played.size(), 2u);
    // Sound switch off: no sound, but the id is set and the flag too.
    ResetMarginWarningForTest();
    GetTradeStartParam()->nSoundSwitch = 0;
    GetTradeStartParam()->nCurrentSound = -1;
    EXPECT_TRUE(RunMarginWarning(500, 0));
    EXPECT_EQ(played.size(), 2u);
    EXPECT_EQ(GetTradeStartParam()->nCurrentSound, 4);
    EXPECT_TRUE(IsMarginWarned());
    GetTradeStartParam()->nSoundSwitch = 1;
    SetTradeSoundPlayer(nullptr);
    ResetMarginWarningForTest();
}

TEST(TradePanelCommonTest, EveryDealReasonHasItsTexts)
{
    struct Case
    {
        int reason;
        UINT kind;
        UINT openClose;
        bool opposite;
        bool system;
    };
    for (const Case& c : {Case{1, 15093, 7600, false, false}, Case{2, 8821, 7600, false, false},
                          Case{4, 8818, 7600, false, false}, Case{8, 15093, kTextCloseMark, true, false},
                          Case{128, 15093, kTextCloseMark, true, false}, Case{16, 29279, kTextCloseMark, true, false},
                          Case{32, 29282, kTextCloseMark, true, false}, Case{64, 15093, kTextCloseMark, true, true},
                          Case{160, 15093, kTextCloseMark, true, true}, Case{99, 0, kTextCloseMark, true, false}}) {
        const tagDealReasonTexts t = GetDealReasonTexts(c.reason);
        EXPECT_EQ(t.nKindText, c.kind) << c.reason;
        EXPECT_EQ(t.nOpenCloseText, c.openClose) << c.reason;
        EXPECT_EQ(t.bOppositeDirection, c.opposite) << c.reason;
        EXPECT_EQ(t.bSystemComment, c.system) << c.reason;
    }
}

TEST(TradePanelCommonTest, PendingOrderStopsAndValidityFollowTheOrdersOwnFields)
{
    struct Case
    {
        BYTE usedip;
        double level;
        int points;
        const char16_t* shown;
    };
    for (const Case& c : {Case{0, 0, 0, u""}, Case{1, 0, 0, u""}, Case{1, 1.2, 0, u"1"}, Case{1, 1.2, 15, u"15"},
                          Case{1, 0, 15, u"15"}, Case{0, 1.2, 15, u"1.20"}, Case{0, 1801.5, 0, u"1801.50"}}) {
        RAVN5_DATA_ORDER o;
        o.usedip = c.usedip;
        EXPECT_EQ(CString(c.shown), FormatPendingStop(o, c.level, c.points, 2))
            << int(c.usedip) << " " << c.level << " " << c.points;
    }
    RAVN5_DATA_ORDER o;
    for (auto [validity, text] : {std::pair{0, 13090u}, std::pair{1, 13072u}, std::pair{2, 13090u}}) {
        o.validity = static_cast<BYTE>(validity);
        EXPECT_EQ(text, GetPendingValidityText(o)) << validity;
    }
}

} // namespace
