// The arithmetic of the close dialog and of the stop-loss/take-profit dialog:
// close prices by side, the close record, lots and band checks, the allowed
// stop intervals with their limit texts and proposals, and the expected
// profit.
#include "core/LangPublic.h"
#include "marketdata/TradeStoreLink.h"
#include "orders/CloseRules.h"
#include "platform/TradeProtocol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

tagOddProductParams CloseRulesGold(DWORD stopLevel, DWORD maxStop, DWORD largeRatio = 0, BYTE ratio = 1)
{
    RAVN5_DATA_SYMBOL s;
    s.Name = u"XAUUSD";
    s.Digits = 2;
    s.Contract = 100;
    s.VolumeStep = 0.1;
    s.MinVolume = 0.1;
    s.MaxVolume = 50;
    s.StopLevel = stopLevel;
    s.MaxStopL = maxStop;
    s.LargePipsRatio = largeRatio;
    s.PipsRatio = ratio;
    s.uRange_ = 30;
    tagOddProductParams p;
    LoadProductParams(s, p);
    return p;
}

} // namespace

TEST(CloseRulesTest, APositionClosesAtItsOwnSideAndNeverAtZero)
{
    EXPECT_DOUBLE_EQ(ClosePriceOf(true, 1234.50, 1234.90), 1234.50); // buy at the sale price
    EXPECT_DOUBLE_EQ(ClosePriceOf(false, 1234.50, 1234.90), 1234.90); // sell at the buy price
    // Only the other side known, or nothing: no price.
    EXPECT_EQ(ClosePriceOf(true, 0, 1234.90), 0.0);
    EXPECT_EQ(ClosePriceOf(false, 1234.50, 0), 0.0);
    EXPECT_EQ(ClosePriceOf(true, std::nan(""), 1), 0.0);
}

TEST(CloseRulesTest, TheCloseRecordCarriesThePositionTheOppositeSideAndTheBand)
{
    RAVN5_CHICANG_INDENT row;
    row.strID = u"4711";
    row.strSymbol = "XAUUSD";
    row.dr = 1;
    row.lots = 0.5;
    tagOddSender s;
    s.nAccountId = 9, s.nUserId = 7, s.nGroupId = 3;
    const RAVN5_DATA_ORDER o = BuildCloseOrder(row, CloseRulesGold(0, 0), 0.3, 1234.5678, 25, s);
    EXPECT_EQ(o.pos, 4711u);
    EXPECT_EQ(o.id, 4711u);
    EXPECT_EQ(o.dr, 2);
    EXPECT_EQ(o.Type, tradeproto::kOrderMarketClose);
    EXPECT_DOUBLE_EQ(o.volume, 0.3);
    EXPECT_NEAR(o.price, 1234.57, 1e-9);
    EXPECT_EQ(o.range, 25); // the band checked in the form is what goes out
    EXPECT_EQ(o.AccountID, 9u);
    row.dr = 2;
    EXPECT_EQ(BuildCloseOrder(row, CloseRulesGold(0, 0), 0.3, 1, 0, s).dr, 1);
}

TEST(CloseRulesTest, LotsAndBandChecks)
{
    struct Case
    {
        double lots, position, step;
        bool ok;
    } cases[] = {
        {0.15, 1.0, 0.1, false}, // 1.5 steps
        {0.3, 1.0, 0.1, true},   {0.0, 1.0, 0.1, false}, {1.1, 1.0, 0.1, false}, // above the position
        {0.37, 1.0, 0.0, true}, // no step
    };
    for (const Case& c : cases) EXPECT_EQ(CheckCloseLots(c.lots, c.position, c.step), c.ok) << c.lots;
    EXPECT_EQ(ParseCloseBand(u"  ", 30), -1);
    EXPECT_EQ(ParseCloseBand(u"31", 30), -2);
    EXPECT_EQ(ParseCloseBand(u"-1", 30), -2);
    EXPECT_EQ(ParseCloseBand(u"7x", 30), -2);
    EXPECT_EQ(ParseCloseBand(u"30 ", 30), 30);
    EXPECT_EQ(ParseCloseBand(u"0", 30), 0);
    const tagOddProductParams gold = CloseRulesGold(0, 0);
    EXPECT_EQ(CloseBandMaximum(&gold), 30);
    EXPECT_EQ(CloseBandMaximum(nullptr), 100);
}

TEST(CloseRulesTest, AllowedStopIntervalsLimitTextsAndProposals)
{
    struct Case
    {
        bool buy;
        const char16_t* slLimit;
        const char16_t* tpLimit;
        double slDefault, tpDefault;
        double slIn, slOut; // a stop loss inside and one just outside
    } cases[] = {
        {true, u"≤1234.06", u"≥1235.06", 1234.00, 1235.10, 1234.06, 1234.07},
        {false, u"≥1235.06", u"≤1234.06", 1235.10, 1234.00, 1235.06, 1235.05},
    };
    const tagOddProductParams p = CloseRulesGold(50, 5000);
    for (const Case& c : cases) {
        const tagStopBands b = ComputeStopBands(p, c.buy, 1234.56);
        EXPECT_EQ(StopLimitText(p, c.buy, true, b), CString(c.slLimit));
        EXPECT_EQ(StopLimitText(p, c.buy, false, b), CString(c.tpLimit));
        EXPECT_NEAR(b.dSlDefault, c.slDefault, 1e-9);
        EXPECT_NEAR(b.dTpDefault, c.tpDefault, 1e-9);
        EXPECT_FALSE(IsLevelOutOfRange(p, b, true, c.slIn, nullptr)) << c.buy;
        CString text;
        EXPECT_TRUE(IsLevelOutOfRange(p, b, true, c.slOut, &text)) << c.buy;
        EXPECT_GE(text.Find(LoadLangText(63441)), 0);
        EXPECT_GE(text.Find(u"\r\n("), 0);
    }
    // The maximum distance bounds the far side: [1184.56, 1234.06] for a buy.
    const tagStopBands b = ComputeStopBands(p, true, 1234.56);
    EXPECT_FALSE(IsLevelOutOfRange(p, b, true, 1184.56, nullptr));
    EXPECT_TRUE(IsLevelOutOfRange(p, b, true, 1184.55, nullptr));
    CString text;
    IsLevelOutOfRange(p, b, true, 1, &text);
    EXPECT_GE(text.Find(u"(1184.56 - 1234.06)"), 0) << text.ToUtf8();
}

TEST(CloseRulesTest, PipRatiosOfZeroNeverDivide)
{
    // Both ratios 0: the ratio in force is 1, the distances stay finite.
    const tagOddProductParams p = CloseRulesGold(50, 5000, 0, 0);
    const tagStopBands b = ComputeStopBands(p, true, 1234.56);
    EXPECT_TRUE(std::isfinite(b.dSlLow) && std::isfinite(b.dSlHigh) && std::isfinite(b.dTpLow));
    EXPECT_NEAR(b.dSlHigh, 1234.06, 1e-9);
    // A large ratio of 10 wins over the byte ratio.
    const tagOddProductParams q = CloseRulesGold(50, 0, 10, 1);
    EXPECT_NEAR(ComputeStopBands(q, true, 1234.56).dMinDist, 0.5, 1e-9);
}

TEST(CloseRulesTest, ExpectedProfitAtALevel)
{
    auto product = std::make_shared<tagTradeProduct>();
    product->pSymbol = std::make_shared<RAVN5_DATA_SYMBOL>();
    product->pSymbol->Digits = 2;
    product->pSymbol->Contract = 100;
    product->pSymbol->strProfitCurrency_ = u"USD";
    const tagOddProductParams p = CloseRulesGold(0, 0);
    RAVN5_CHICANG_INDENT row;
    row.openprice = 1230.00;
    row.lots = 0.5;
    struct Case
    {
        BYTE dr;
        double level, profit;
    } cases[] = {{1, 1235.00, 250.0}, {1, 1228.00, -100.0}, {2, 1228.00, 100.0}, {2, 0.0, 0.0}};
    for (const Case& c : cases) {
        row.dr = c.dr;
        EXPECT_NEAR(ExpectedProfitAt(row, p, product.get(), c.level), c.profit, 1e-6) << int(c.dr) << " " << c.level;
    }
}

TEST(CloseRulesTest, AccountNumbersAreMasked)
{
    EXPECT_EQ(MaskAccountText(u"80012345"), CString(u"*****345"));
    EXPECT_EQ(MaskAccountText(u"12"), CString(u"***"));
}
