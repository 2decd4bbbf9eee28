// The ticket's arithmetic: lots, price bands, stops in points, the records it
// sends and the remembered defaults, each as a table of cases.
#include "orders/OrderDefaults.h"
#include "orders/OrderRules.h"
#include "platform/TradeProtocol.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A gold-like product: 2 digits, lots 0.01 .. 3 in steps of 0.01 unless a
// case says otherwise, stops at least 50 points (0.50) and at most 5000.
tagOddProductParams Gold()
{
    tagOddProductParams p;
    p.strSymbol = "XAUUSD";
    p.bHasSymbol = true;
    p.bEnable = 1;
    p.nDigits = 2;
    p.dMinLots = 0.01;
    p.dMaxLots = 3;
    p.dLotStep = 0.01;
    p.nPipsRatio = 1;
    p.dPipSize = 0.01;
    p.dPointSize = 0.01;
    p.dStopPips = 50;
    p.dMaxStopPips = 5000;
    p.nRange = 30;
    p.nRangeRaw = 30;
    return p;
}

} // namespace

TEST(OrderRulesTest, LotsChecksMinimumStepAndMaximumForEveryValue)
{
    struct Case
    {
        double lots, min, max, step;
        ELotsCheck expected;
    } cases[] = {
        {0.15, 0.1, 10, 0.1, LOTS_NOT_STEP}, // quotient 1.5
        {0.2, 0.1, 10, 0.1, LOTS_OK},
        {0.0, 0.01, 10, 0.01, LOTS_OUT_OF_RANGE},
        {0.00001, 0.01, 10, 0.00001, LOTS_OUT_OF_RANGE}, // below 0.0001
        {0.05, 0.1, 10, 0.05, LOTS_OUT_OF_RANGE}, // below the minimum
        {11, 0.1, 10, 0.1, LOTS_OUT_OF_RANGE},
        {2.55, 0.1, 2.55, 0.1, LOTS_OK}, // the maximum passes although off the step
        // The opening default (0.1) is no exception to the minimum and step.
        {0.1, 0.5, 10, 0.5, LOTS_NOT_STEP},
        {0.1, 0.5, 10, 0.1, LOTS_OUT_OF_RANGE},
        {1.0, 0.01, 10, 0, LOTS_OK}, // a step of 0 never divides: only the bounds count
    };
    for (const Case& c : cases) {
        tagOddProductParams p = Gold();
        p.dMinLots = c.min;
        p.dMaxLots = c.max;
        p.dLotStep = c.step;
        EXPECT_EQ(CheckLotsValue(c.lots, p, nullptr), c.expected) << c.lots << " step " << c.step;
    }
}

TEST(OrderRulesTest, PriceBandsAtTheProductsDigitsAndStopLevel)
{
    const tagOddProductParams p = Gold();
    struct Case
    {
        int kind;
        double reference, value;
        bool points, outside;
    } cases[] = {
        {BAND_BELOW | BAND_PREFIX, 2350.00, 2349.50, false, false}, // buy limit exactly at ask - 0.50
        {BAND_BELOW | BAND_PREFIX, 2350.00, 2349.51, false, true}, // one point closer
        {BAND_BELOW | BAND_PREFIX, 2350.00, 2351.00, false, true}, // buy limit above the ask
        {BAND_ABOVE | BAND_PREFIX, 2350.00, 2349.00, false, true}, // sell limit below the bid
        {BAND_ABOVE | BAND_PREFIX, 2350.00, 2360.00, false, false},
        {BAND_ABOVE, 2350.00, 2400.01, false, true}, // farther than the maximum (50.00)
        {BAND_ABOVE, 2350.00, 60, true, false}, // 60 pips above in points mode
        {BAND_ABOVE, 2350.00, 40, true, true}, // 40 pips: inside the stop level
    };
    for (const Case& c : cases) {
        CString text;
        EXPECT_EQ(CheckPriceRange(p, c.kind, c.reference, c.value, c.points, &text), c.outside)
            << c.kind << " " << c.value;
        // The band is shown at the product's digits.
        EXPECT_GE(text.Find(c.kind & BAND_ABOVE ? u"(2350.50 - 2400.00)" : u"(2300.00 - 2349.50)"), 0)
            << text.ToUtf8();
    }
    // No symbol record: nothing to check against.
    tagOddProductParams none;
    EXPECT_FALSE(CheckPriceRange(none, BAND_ABOVE, 1, 0, false, nullptr));
    // No maximum stop distance: only the near end binds.
    tagOddProductParams open = p;
    open.dMaxStopPips = 0;
    EXPECT_FALSE(CheckPriceRange(open, BAND_ABOVE, 2350, 9000, false, nullptr));
    EXPECT_TRUE(CheckPriceRange(open, BAND_ABOVE, 2350, 2350.2, false, nullptr));
}

TEST(OrderRulesTest, StopsInPointsBecomePricesAndOneDistanceUnitForMarketAndPending)
{
    tagOddProductParams p = Gold();
    p.nDigits = 4;
    p.dPipSize = 0.0001;
    p.nPipsRatio = 1;
    tagOddFormValues f;
    f.bBuy = true;
    f.dLots = 1;
    f.dAsk = 1.2000;
    f.dBid = 1.1998;
    f.bPointsMode = true;
    f.bStopLoss = true;
    f.dStopLoss = 30;
    tagOddSender s{7, 50001, 9, 0};
    RAVN5_DATA_ORDER m = BuildMarketOrder(p, f, s);
    EXPECT_NEAR(m.sl, 1.1970, 1e-9);
    EXPECT_EQ(m.tp, 0);
    EXPECT_EQ(m.losspoint, 30);
    EXPECT_EQ(m.winpoint, 0);
    EXPECT_EQ(m.Type, tradeproto::kOrderMarket);
    EXPECT_EQ(m.Status, 1);
    EXPECT_EQ(m.usedip, 0);
    EXPECT_EQ(m.validity, 1);
    EXPECT_EQ(m.pos, 0u);
    EXPECT_EQ(m.id, 0u);
    EXPECT_EQ(m.GroupID, 9u);
    EXPECT_EQ(m.range, 30);
    EXPECT_NEAR(m.price, 1.2000, 1e-9);

    // With a pip ratio of 10 a pip is ten points: the market and the pending
    // order carry the same distance in the same unit.
    p.nPipsRatio = 10;
    p.dPipSize = 0.001;
    f.dStopLoss = 3;
    f.nOrderType = 0; // buy limit
    f.dPrice = 1.1990;
    m = BuildMarketOrder(p, f, s);
    const RAVN5_DATA_ORDER pend = BuildPendingOrder(p, f, s);
    EXPECT_EQ(m.losspoint, 30);
    EXPECT_EQ(pend.losspoint, 30);
    EXPECT_NEAR(pend.sl, 1.1960, 1e-9);
    EXPECT_EQ(pend.Type, tradeproto::kOrderLimit);
    EXPECT_EQ(pend.dr, 1);
    EXPECT_EQ(pend.range, 0);

    // A sell stop: the stop-loss lies above the price.
    f.nOrderType = 3;
    const RAVN5_DATA_ORDER sellStop = BuildPendingOrder(p, f, s);
    EXPECT_EQ(sellStop.Type, tradeproto::kOrderStop);
    EXPECT_EQ(sellStop.dr, 2);
    EXPECT_NEAR(sellStop.sl, 1.2020, 1e-9);
}

TEST(OrderRulesTest, ModifyKeepsTheOrderAndDetectsNothingChanged)
{
    const tagOddProductParams p = Gold();
    RAVN5_DATA_ORDER original;
    original.id = 1234;
    original.dr = 2;
    original.Type = tradeproto::kOrderStop;
    original.Symbol = u"XAUUSD";
    original.volume = 0.5;
    original.price = 2300.00;
    original.sl = 2310.00;
    original.validity = 1;
    tagOddFormValues f;
    f.dPrice = 2300.00;
    f.bStopLoss = true;
    f.dStopLoss = 2310.00;
    f.dLots = 7; // the lots of a pending order cannot change
    const tagOddSender s{7, 50001, 9, 0};
    RAVN5_DATA_ORDER o = BuildModifyOrder(p, f, s, original);
    EXPECT_EQ(o.id, 1234u);
    EXPECT_EQ(o.OrderRef, 1234u);
    EXPECT_EQ(o.Type, tradeproto::kOrderStop);
    EXPECT_EQ(o.dr, 2);
    EXPECT_EQ(o.validity, 1);
    EXPECT_DOUBLE_EQ(o.volume, 0.5);
    EXPECT_TRUE(IsModifyUnchanged(p, o, original));
    f.dPrice = 2299.99; // one point
    o = BuildModifyOrder(p, f, s, original);
    EXPECT_FALSE(IsModifyUnchanged(p, o, original));
}

TEST(OrderRulesTest, RemembersAreClampedToTheProduct)
{
    tagOddProductParams p = Gold();
    p.fLotPreset[0] = 0.5f;
    p.fLotPreset[1] = 0.1f;
    p.fLotPreset[2] = 1;
    p.fLotPreset[3] = 2;
    p.fLotPreset[4] = 10;
    p.nLotPresetCount = 5;
    struct Case
    {
        const char16_t* band;
        const char16_t* hands;
        const char16_t* expectedRange;
        double expectedLots;
    } cases[] = {
        {u"0", u"0", u"30", 0.1}, // first order: maximum range, smallest preset
        {u"50", u"5", u"30", 3.0}, // above the maximum range and lots
        {u"-5", u"0.001", u"30", 0.01}, // negative range, below the minimum lots
        {u"12", u"1.5", u"12", 1.5},
    };
    for (const Case& c : cases) {
        tagOddDefaults d;
        d.strPriceOrRange = c.band;
        d.strLots = c.hands;
        const tagOddAppliedDefaults a = ApplyOrderDefaults(p, false, d);
        EXPECT_EQ(a.strPriceOrRange, CString(c.expectedRange)) << CString(c.band).ToUtf8();
        EXPECT_NEAR(a.dLots, c.expectedLots, 1e-6) << CString(c.hands).ToUtf8();
    }
    // Fewer than five presets: an empty slot counts as 0, so the minimum.
    p.nLotPresetCount = 2;
    p.fLotPreset[2] = p.fLotPreset[3] = p.fLotPreset[4] = 0;
    tagOddDefaults d;
    d.strPriceOrRange = d.strLots = u"0";
    EXPECT_NEAR(ApplyOrderDefaults(p, false, d).dLots, 0.01, 1e-6);
    // Pending: a stored price of "0" is never remembered.
    EXPECT_EQ(ApplyOrderDefaults(p, true, d).strPriceOrRange, CString(u"30"));
}

// A stop box's text: only a whole number above 0 is a level; nothing, the
// not-set marker and zero are no level; anything else is refused, never read
// as "no level" (which would send without the stop asked for).
TEST(OrderRulesTest, AStopBoxHoldsALevelNothingOrTextThatIsRefused)
{
    const CString notSet(u"没有设置");
    const struct
    {
        const char16_t* text;
        EStopText read;
        double level;
    } cases[] = {
        {u"2400", STOP_TEXT_LEVEL, 2400},
        {u" 2400.55 ", STOP_TEXT_LEVEL, 2400.55},
        {u"", STOP_TEXT_NONE, 0},
        {u"   ", STOP_TEXT_NONE, 0},
        {u"没有设置", STOP_TEXT_NONE, 0},
        {u"0", STOP_TEXT_NONE, 0},
        {u"0.0000", STOP_TEXT_NONE, 0},
        {u"abc", STOP_TEXT_BAD, 0},
        {u"2400x", STOP_TEXT_BAD, 0},
        {u"24 00", STOP_TEXT_BAD, 0},
        {u"2400,5", STOP_TEXT_BAD, 0},
        {u"-5", STOP_TEXT_BAD, 0},
        {u"inf", STOP_TEXT_BAD, 0},
        {u"nan", STOP_TEXT_BAD, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        double level = -1;
        EXPECT_EQ(ReadStopText(CString(c.text), notSet, level), c.read);
        EXPECT_DOUBLE_EQ(level, c.level);
    }
}
