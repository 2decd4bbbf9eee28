// The extended functions.
#include "FormulaTestUtil.h"
#include "formula/FormulaText.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace formulatest;

namespace {

// Runs formula texts over small hand-made price series and checks the numbers that come out. Exec
// returns the finished engine with its lines; a line holds values from index b to index e, and
// Values picks out that stretch. Functions with a plain result sit in one table of cases, while
// failures, turning points, drawing results and dates have tests of their own.
struct ExtCase
{
    const char16_t* text;
    // Index of the first bar with a value. A function that needs an earlier bar starts at 1, and
    // values then holds four entries for the five bars.
    int b;
    std::vector<double> values; // from b to the end of the line
};

// Googletest finds this by argument-dependent lookup and prints the formula when a case fails,
// instead of the raw bytes of the struct.
void PrintTo(const ExtCase& c, std::ostream* os) { *os << CString(c.text).ToUtf8(); }

class FormulaExtendedTable : public ::testing::TestWithParam<ExtCase>
{};

} // namespace

TEST_P(FormulaExtendedTable, GivesTheExactSeries)
{
    // closes 10, 12, 11, 15, 14; opens alternate -0.5 / +0.5; highs +1, lows -1.
    const auto bars = MakeBars({10, 12, 11, 15, 14});
    auto r = Exec(GetParam().text, bars);
    ASSERT_EQ(r.code, 0) << r.engine->m_errorText.ToUtf8();
    const ARRAY_BE& a = r.engine->m_lines[0];
    EXPECT_EQ(a.b, GetParam().b);
    const auto got = Values(a);
    ASSERT_EQ(got.size(), GetParam().values.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], GetParam().values[i], 1e-6) << "at " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaExtendedTable,
    ::testing::Values(
        ExtCase{u"a:dma(close,0.5)", 1, {12, 11.5, 13.25, 13.625}}, ExtCase{u"a:dma(close,2)", 1, {12, 11, 15, 14}},
        ExtCase{u"a:barssince(close>11)", 1, {0, 1, 2, 3}}, ExtCase{u"a:barssince(close>100)", 0, {0, 1, 2, 3, 4}},
        ExtCase{u"a:barslast(close>11)", 1, {0, 1, 0, 0}}, ExtCase{u"a:barscount(close>11)", 1, {1, 2, 3, 4}},
        ExtCase{u"a:backset(close>14,3)", 0, {0, 1, 1, 1, 0}}, ExtCase{u"a:backset2(close>14,1)", 2, {1, 0, 0}},
        ExtCase{u"a:filter(close>11,0)", 0, {0, 1, 0, 0, 0}}, ExtCase{u"a:filter(close>11,0.5)", 0, {0, 1, 0, 1, 1}},
        ExtCase{u"a:filter(close>11,2)", 0, {0, 1, 0, 0, 1}}, ExtCase{u"a:hhvbars(close,0)", 0, {0, 0, 1, 0, 1}},
        ExtCase{u"a:llvbars(close,2)", 1, {1, 0, 1, 0}}, ExtCase{u"a:forcast(close,1)", 0, {10, 12, 11, 15, 14}},
        ExtCase{u"a:slope(close,1)", 0, {0, 0, 0, 0, 0}}, ExtCase{u"a:slope(close,2)", 1, {2, -1, 4, -1}},
        ExtCase{u"a:forcast(close,2)", 1, {12, 11, 15, 14}}, ExtCase{u"a:upward(close,1)", 0, {0, 1, 0, 1, 0}},
        ExtCase{u"a:downward(close,1)", 0, {0, 0, 1, 0, 1}}, ExtCase{u"a:between(close,11,14)", 0, {0, 1, 1, 0, 1}},
        ExtCase{u"a:range(close,14,11)", 0, {0, 0, 0, 0, 0}},
        ExtCase{u"a:rgb(255,0,0)+rgb(0,0,255)", 0, {16711935, 16711935, 16711935, 16711935, 16711935}},
        ExtCase{u"a:intpart(close/4)", 0, {2, 3, 2, 3, 3}}, ExtCase{u"a:ceiling(close/4)", 0, {3, 3, 3, 4, 4}},
        ExtCase{u"a:floor(0-close/4)", 0, {-3, -3, -3, -4, -4}},
        ExtCase{u"a:reflast(close,1)", 0, {15, 15, 15, 15, 15}},
        ExtCase{u"a:refbegin(close,1)", 0, {12, 12, 12, 12, 12}},
        ExtCase{u"a:selfadd(1,1,1)", 0, {101, 102, 103, 104, 105}},
        ExtCase{u"a:valueaverage(close,vol,0.5)", 0, {12, 12, 12, 12, 12}},
        ExtCase{u"a:slowupcross(1,close,12)", 0, {0, 1, 0, 1, 0}}, ExtCase{u"a:towervalue(4)", 1, {1, 1, 1, 1}},
        ExtCase{u"a:towervalue(1)", 1, {12, 11, 15, 14}}));

TEST(FormulaExtended, FailuresEndTheRunWith800)
{
    const auto bars = MakeBars({10, 12, 11, 15, 14});
    // close>100 is false on all five bars, and ref(close,4) can have a value on the last bar
    // alone. barssince(close>100) in the table, by contrast, succeeds and counts from bar 0.
    for (const char16_t* text : {u"a:barslast(close>100)", u"a:barscount(close>100)", u"a:towervalue(5)",
                                 u"a:zig(3,ref(close,4))", u"a:dma(ref(close,4),0.5)"}) {
        auto r = Exec(text, bars);
        EXPECT_EQ(r.code, 800) << CString(text).ToUtf8();
        EXPECT_EQ(r.engine->m_errorCode, kTextRunFailed);
    }
}

TEST(FormulaExtended, HhvBarsPrefersTheCurrentBarThenTheOldest)
{
    EXPECT_EQ(Values(*Exec(u"a:hhvbars(close,3)", MakeBars({1, 5, 5})).Line(u"a")), std::vector<double>({0}));
    EXPECT_EQ(Values(*Exec(u"a:hhvbars(close,3)", MakeBars({1, 5, 4})).Line(u"a")), std::vector<double>({1}));
    // Bar 2 sees 5, 5, 4 and takes the older 5, two bars back; bar 3 sees 5, 4, 3, where the
    // highest is again two back.
    EXPECT_EQ(Values(*Exec(u"a:hhvbars(close,3)", MakeBars({5, 5, 4, 3})).Line(u"a")), std::vector<double>({2, 2}));
}

TEST(FormulaExtended, ZigEndsAtTheSecondToLastBarAndNeverDividesByZero)
{
    auto r = Exec(u"a:zig(3,5)", MakeBars({10, 12, 11, 15, 14, 9, 13, 14}));
    ASSERT_EQ(r.code, 0);
    const ARRAY_BE* a = r.Line(u"a");
    EXPECT_EQ(a->b, 0);
    EXPECT_EQ(a->e, 6);
    EXPECT_EQ(a->line[0], 10);
    EXPECT_EQ(a->line[3], 15); // the high pivot
    EXPECT_EQ(a->line[5], 9); // the low pivot
    // Bar 4 lies halfway on the straight line from 15 down to 9, so it is 12 and not its close of
    // 14.
    EXPECT_NEAR(a->line[4], 12, 1e-6);

    // Prices of 0: the percentage tests skip them instead of dividing by zero.
    auto z = Exec(u"a:zig(3,5);b:peak2(close,5,1);c:trough2(close,5,1)", MakeBars({0, 0, 5, 0, 5, 0, 0, 3}));
    for (int i = 0; i < z.engine->m_lineCount; ++i) {
        const ARRAY_BE& l = z.engine->m_lines[i];
        for (int j = l.b; j <= l.e; ++j) EXPECT_TRUE(std::isfinite(l.line[j])) << i << " at " << j;
    }
}

TEST(FormulaExtended, PeakFamily)
{
    const auto bars = MakeBars({10, 14, 12, 9, 13, 16, 11, 10, 15, 12});
    auto r = Exec(u"pa:peak(1,5,1);pb:peak2(high,5,1);pc:peakbars(1,5,1);pd:trough(2,5,1)", bars);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(Values(*r.Line(u"pa")), Values(*r.Line(u"pb")));
    EXPECT_EQ(r.Line(u"pa")->b, r.Line(u"pb")->b);
    EXPECT_FALSE(Values(*r.Line(u"pa")).empty());
    EXPECT_FALSE(Values(*r.Line(u"pd")).empty());
    // Too few turning points for m = 50: an empty series with the warning.
    auto none = Exec(u"a:peak(1,5,50)", bars);
    EXPECT_EQ(none.code, 0);
    // An empty series is one whose b is past its e; the code of 0 shows that the run itself did
    // not fail.
    EXPECT_GT(none.Line(u"a")->b, none.Line(u"a")->e);
}

TEST(FormulaExtended, DrawingFunctionsCarryKindTextAndPoints)
{
    const auto bars = MakeBars({10, 12, 11, 15, 14});
    // The opens are 9.5, 12.5, 10.5, 15.5 and 13.5, so the close lies above the open on bars 0, 2
    // and 4 and below it on bars 1 and 3.
    auto r = Exec(u"p:partline(close,close>open,rgb(255,0,0),close<=open,rgb(0,255,0));"
                  u"t:drawtext(close>14,high,'hi');s:stickline(close>11,high,low,0.8,1);"
                  u"i:drawicon(close>11,low,7);d:drawline(close<11,close,close>14,close,1);y:polyline(1,close)",
                  bars);
    ASSERT_EQ(r.code, 0) << r.engine->m_errorText.ToUtf8();
    const ARRAY_BE* p = r.Line(u"p");
    EXPECT_EQ(p->kind, 7);
    EXPECT_EQ(p->looseValues.size(), 8u); // two points per bar from the second bar
    ASSERT_EQ(p->kind7Values.size(), 5u);
    EXPECT_EQ(p->kind7Values[1], 65280u); // 12 <= 12.5: the second colour
    EXPECT_EQ(p->kind7Values[2], 255u);
    const ARRAY_BE* t = r.Line(u"t");
    EXPECT_EQ(t->kind, 5);
    EXPECT_EQ(t->text, u"hi");
    // Bar 3 alone closes above 14, and the text sits at its high, 15 + 1 = 16.
    ASSERT_EQ(t->looseValues.size(), 1u);
    EXPECT_EQ(t->looseValues[0].bar, 3);
    EXPECT_EQ(t->looseValues[0].value, 16);
    const ARRAY_BE* s = r.Line(u"s");
    EXPECT_EQ(s->kind, 3);
    EXPECT_EQ(s->text, u"0.80 1");
    EXPECT_EQ(s->extra1, 1);
    EXPECT_EQ(s->looseValues.size(), 3u);
    EXPECT_EQ(r.Line(u"i")->kind, 4);
    EXPECT_EQ(r.Line(u"i")->text, u"7");
    const ARRAY_BE* d = r.Line(u"d");
    EXPECT_EQ(d->kind, 1);
    ASSERT_EQ(d->looseValues.size(), 2u);
    EXPECT_EQ(d->looseValues[0].bar, 0);
    EXPECT_EQ(d->looseValues[1].bar, 3);
    EXPECT_EQ(r.Line(u"y")->looseValues.size(), 5u);
}

TEST(FormulaExtended, ValueDayFindsTheFirstBarAtOrAfterTheDate)
{
    SetFormulaTimeZone(0);
    auto bars = MakeBars({10, 12, 11, 15, 14}); // daily from 2024-03-05
    auto r = Exec(u"a:valueday(20240307,0,close)", bars, 5);
    // Put back before the ASSERT, which leaves the test on failure and would carry zone 0 into
    // later tests.
    SetFormulaTimeZone(8);
    ASSERT_EQ(r.code, 0);
    // The bars fall on 5, 6 and 7 March and on, so the date names bar 2; its close of 11 fills all
    // five places.
    EXPECT_EQ(Values(*r.Line(u"a")), std::vector<double>(5, 11.0));
}
