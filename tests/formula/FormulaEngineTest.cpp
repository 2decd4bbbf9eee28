// The lexer, compiler, evaluator and the operators and basic functions.
#include "FormulaTestUtil.h"
#include "formula/FormulaText.h"
#include "win/Utf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace formulatest;

namespace {

// The length check pins the end of the range as well as the start: `want` must hold one value for
// each index from `b` on. The tolerance is relative for values above 1 and absolute below, so at
// 1e-9 an expected 5100 may be off by 5.1e-6 and an expected 0.5 by 1e-9.
void ExpectSeries(const ARRAY_BE* line, int b, const std::vector<double>& want, double tol = 1e-9)
{
    // A failed ASSERT leaves only this helper, not the test that called it; it stops here because
    // the next lines dereference the pointer.
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->b, b);
    const std::vector<double> got = Values(*line);
    // Must stop on a mismatch, since the loop below indexes `got` by the size of `want`.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol * std::max(1.0, std::fabs(want[i]))) << "at " << i;
}

// Reads the closes back from the bars rather than from the input list, so the expected values
// carry the same rounding as the stored ones.
std::vector<double> Closes(const std::vector<tagKLineBar>& bars, int from = 0)
{
    std::vector<double> v;
    for (size_t i = static_cast<size_t>(from); i < bars.size(); ++i) v.push_back(bars[i].close);
    return v;
}

} // namespace

TEST(FormulaAverages, MaEmaSmaOnTheSampleCloses)
{
    const auto bars = MakeBars(SampleCloses());
    auto r = Exec(u"m1:ma(close,5);e1:ema(close,5);s1:sma(close,5,1)", bars);
    ASSERT_EQ(r.code, 0);
    // The closes are stored as floats, hence the float tolerance.
    ExpectSeries(r.Line(u"m1"), 4, {32.822, 32.398, 32.976}, 1e-6);
    // Each step weighs the new close 2 against 4 for the previous value, over 6. With a close of
    // 33 on bar 5: (2*33 + 4*32.16) / 6 = 32.44.
    ExpectSeries(r.Line(u"e1"), 4, {32.16, 32.44, 33.126667}, 1e-6);
    // The first value is the plain mean, the same 32.822 as the first value of m1. After that the
    // new close has weight 1 of 5: (33 + 4*32.822) / 5 = 32.8576.
    ExpectSeries(r.Line(u"s1"), 4, {32.822, 32.8576, 33.18608}, 1e-6);
}

// One formula and the whole series expected from its first output line. `b` is the first index
// with a value, so a function that needs a full window starts later than bar 0.
struct SeriesCase
{
    const char16_t* text;
    int b;
    std::vector<double> values; // from b to the last bar
};

// GoogleTest finds this by the argument's type and prints the formula for a failing case instead
// of the raw bytes of the struct. It has to stay in the same namespace as the struct.
void PrintTo(const SeriesCase& c, std::ostream* os) { *os << CString(c.text).ToUtf8(); }

class FormulaSeriesTable : public ::testing::TestWithParam<SeriesCase>
{};

TEST_P(FormulaSeriesTable, GivesTheExactSeries)
{
    // closes 10, 12, 11, 15, 14; opens alternate -0.5 / +0.5; highs +1.
    const auto bars = MakeBars({10, 12, 11, 15, 14});
    auto r = Exec(GetParam().text, bars);
    ASSERT_EQ(r.code, 0) << r.engine->m_errorText.ToUtf8();
    ASSERT_GE(r.engine->m_lineCount, 1);
    ExpectSeries(&r.engine->m_lines[0], GetParam().b, GetParam().values);
}

// The volumes are 1000, 1010, 1020, 1030, 1040. A length of 0 means all bars so far, hence 1000,
// 2010, 3030 for sum(vol,0). sum(vol,3) waits for a full window and starts at bar 2, whereas
// hhv(high,3) starts at bar 0 with the bars it has. sumbars counts the steps back: at bar 1, 1010
// + 1000 reaches 2000 after one step, giving 1. In close/(close-close) there is no earlier
// quotient to repeat, so the series is 0 throughout. A condition of 0.5 selects the last argument
// of `if`.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaSeriesTable,
    ::testing::Values(
        SeriesCase{u"a:1-2-3", 0, {-4, -4, -4, -4, -4}}, SeriesCase{u"a:2*3+4", 0, {10, 10, 10, 10, 10}},
        SeriesCase{u"a:-close", 0, {-10, -12, -11, -15, -14}}, SeriesCase{u"a:close*-1", 0, {-10, -12, -11, -15, -14}},
        SeriesCase{u"a:close/-2", 0, {-5, -6, -5.5, -7.5, -7}}, SeriesCase{u"a:ref(close,1)", 1, {10, 12, 11, 15}},
        SeriesCase{u"a:hhv(high,0)", 0, {11, 13, 13, 16, 16}}, SeriesCase{u"a:hhv(high,3)", 0, {11, 13, 13, 16, 16}},
        SeriesCase{u"a:llv(low,2)", 0, {9, 9, 10, 10, 13}},
        SeriesCase{u"a:sum(vol,0)", 0, {1000, 2010, 3030, 4060, 5100}},
        SeriesCase{u"a:sum(vol,3)", 2, {3030, 3060, 3090}}, SeriesCase{u"a:if(close>open,1,-1)", 0, {1, -1, 1, -1, 1}},
        SeriesCase{u"a:if(0.5,1,-1)", 0, {-1, -1, -1, -1, -1}}, SeriesCase{u"a:mod(7,3)", 0, {1, 1, 1, 1, 1}},
        SeriesCase{u"a:mod(close,4)", 0, {2, 0, 3, 3, 2}}, SeriesCase{u"a:mod(close,0)", 0, {0, 0, 0, 0, 0}},
        SeriesCase{u"a:mod(close,0.5)", 0, {0, 0, 0, 0, 0}}, SeriesCase{u"a:count(close>11,0)", 0, {0, 1, 1, 2, 3}},
        SeriesCase{u"a:count(close>11,2)", 1, {1, 1, 1, 2}}, SeriesCase{u"a:cross(close,12)", 1, {0, 0, 1, 0}},
        SeriesCase{u"a:max(close,12)+min(close,12)", 0, {22, 24, 23, 27, 26}},
        SeriesCase{u"a:abs(10-close)", 0, {0, 2, 1, 5, 4}},
        SeriesCase{u"a:not(close-10)+sgn(10-close)", 0, {1, -1, -1, -1, -1}},
        SeriesCase{u"a:reverse(close)", 0, {-10, -12, -11, -15, -14}}, SeriesCase{u"a:pow(2,3)", 0, {8, 8, 8, 8, 8}},
        SeriesCase{u"a:stdp(close,1)", 0, {0, 0, 0, 0, 0}}, SeriesCase{u"a:varp(close,1)", 0, {0, 0, 0, 0, 0}},
        SeriesCase{u"a:var(close,2)", 1, {2, 0.5, 8, 0.5}}, SeriesCase{u"a:devsq(close,2)", 1, {2, 0.5, 8, 0.5}},
        SeriesCase{u"a:avedev(close,2)", 1, {1, 0.5, 2, 0.5}}, SeriesCase{u"a:ema(close,1)", 0, {10, 12, 11, 15, 14}},
        SeriesCase{u"a:sumbars(vol,2000)", 0, {0, 1, 1, 1, 1}}, SeriesCase{u"a:sumbars(vol,1000)", 0, {0, 0, 0, 0, 0}},
        SeriesCase{u"a:isup+isdown*2", 0, {1, 2, 1, 2, 1}},
        SeriesCase{u"a:(close>11 and close<15) or close=10", 0, {1, 1, 0, 0, 1}},
        SeriesCase{u"a:close<>12", 0, {1, 0, 1, 1, 1}}, SeriesCase{u"vu:volunit", 0, {100, 100, 100, 100, 100}},
        SeriesCase{u"a:close/(close-close)", 0, {0, 0, 0, 0, 0}},
        SeriesCase{u"x:=close*2;a:x+1", 0, {21, 25, 23, 31, 29}}, SeriesCase{u"a:=1 {note} ;b:a", 0, {1, 1, 1, 1, 1}}));

// Works on ARRAY_BE directly, with `line` pointing at local arrays and `b` and `e` as inclusive
// bounds. Divide repeats the last quotient where the divisor is near zero, and assignment copies
// the range, kind and text along with the values.
TEST(FormulaSeries, CopyAndDivideFollowTheSeriesRules)
{
    // Only the first divisor is usable: 5/2 gives 2.5, and the two zeros after it repeat that
    // quotient. The -1 fill shows that every slot was written.
    double lv[3] = {5, 6, 7}, rv[3] = {2, 0, 0}, out[3] = {-1, -1, -1};
    ARRAY_BE l, r, res;
    l.line = lv;
    r.line = rv;
    res.line = out;
    l.b = r.b = 0;
    l.e = r.e = 2;
    res.Divide(l, r);
    EXPECT_EQ(out[0], 2.5);
    EXPECT_EQ(out[1], 2.5);
    EXPECT_EQ(out[2], 2.5);
    // A near-zero divisor at the first index of a range that starts late gives
    // 0, never the value before the range.
    rv[1] = 0;
    l.b = r.b = 1;
    // A marker just before the range. Repeating the previous slot without looking at the start of
    // the range would put 99 into out[1].
    out[0] = 99;
    res.Divide(l, r);
    EXPECT_EQ(res.b, 1);
    EXPECT_EQ(out[1], 0);
    // Copying a series whose range starts at -1 copies no values.
    ARRAY_BE src, dst;
    double sv[3] = {1, 2, 3}, dv[3] = {0, 0, 0};
    src.line = sv;
    dst.line = dv;
    src.b = -1;
    src.e = 2;
    src.kind = 5;
    src.text = u"t";
    dst = src;
    EXPECT_EQ(dst.b, -1);
    EXPECT_EQ(dst.kind, 5);
    EXPECT_EQ(dst.text, u"t");
    // The last slot is the telling one: a copy of the values would have left 3 here.
    EXPECT_EQ(dv[2], 0);
}

// Separates two outcomes that set the same message. A window longer than the data is a warning:
// the run returns 0 and the line is empty, which shows as `b` greater than `e`. A bad argument or
// a value outside a function's domain stops the run with that function's own code.
TEST(FormulaRun, StepFailuresAndWarnings)
{
    const auto bars = MakeBars(std::vector<double>(100, 20.0));
    {
        // 1000 bars back from any of the 100 bars lies before the data, so there is no index left
        // to fill.
        auto r = Exec(u"a:ref(close,1000)", bars);
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.engine->m_errorCode, kTextRunFailed);
        EXPECT_GT(r.Line(u"a")->b, r.Line(u"a")->e);
    }
    {
        auto r = Exec(u"a:ln(close-close)", bars);
        EXPECT_EQ(r.code, 8);
        EXPECT_EQ(r.engine->m_errorCode, kTextRunFailed);
        EXPECT_GT(r.Line(u"a")->b, r.Line(u"a")->e);
    }
    // All closes are 20, so close-40 is -20 for sqrt and close-20 is 0 for log. The limits differ
    // by function: std and var refuse a length of 1, while stdp and varp accept 1 and refuse 0;
    // count, sum and hhv accept 0 and refuse a negative length, written here as 0-1. sma refuses a
    // weight equal to its length.
    const struct
    {
        const char16_t* text;
        int code;
    } failures[] = {
        {u"a:ma(close,0)", 40},        {u"a:ref(close,0)", 39},    {u"a:sqrt(close-40)", 12},
        {u"a:log(close-20)", 11},      {u"a:std(close,1)", 41},    {u"a:var(close,1)", 45},
        {u"a:sma(close,5,5)", 46},     {u"a:ema(close,0)", 34},    {u"a:sar(10,0.05,20)", 37},
        {u"a:sarturn(10,0.5,20)", 38}, {u"a:sarturn(10,2,5)", 38}, {u"a:avedev(close,0)", 30},
        {u"a:count(close,0-1)", 31},   {u"a:devsq(close,0)", 33},  {u"a:stdp(close,0)", 42},
        {u"a:varp(close,0)", 44},      {u"a:sum(close,0-1)", 43},  {u"a:hhv(close,0-1)", 35},
        {u"a:llv(close,0-1)", 36},
    };
    for (const auto& f : failures) {
        auto r = Exec(f.text, bars);
        EXPECT_EQ(r.code, f.code) << CString(f.text).ToUtf8();
        EXPECT_EQ(r.engine->m_errorCode, kTextRunFailed);
    }
    EXPECT_EQ(Exec(u"a:sar(10,2,20)", bars).code, 0);
    EXPECT_EQ(Exec(u"a:sarturn(10,2,20)", bars).code, 0);
    // sqrt of a value that turns negative later repeats the previous value.
    auto s = Exec(u"a:sqrt(if(close>11,close,0-4))", MakeBars({16, 9, 12}));
    ASSERT_EQ(s.code, 0);
    // 9 is not above 11, so bar 1 takes the root of -4 and repeats the 4 of bar 0. The same
    // negative value on the first bar would have nothing to repeat and fails with code 12, as in
    // the table above.
    ExpectSeries(s.Line(u"a"), 0, {4, 4, std::sqrt(12.0)});
}

// Repeated sub-expressions are computed once; the lines stay the same to
// the bit whatever surrounds the repeat.
TEST(FormulaRun, RepeatedSubExpressionsGiveTheSameLines)
{
    // A fixed seed keeps the walk the same from run to run, and the lower bound of 1 keeps the
    // closes positive.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-3, 3);
    std::vector<double> closes;
    double p = 50;
    for (int i = 0; i < 200; ++i) closes.push_back(p = std::max(1.0, p + u(rng)));
    // With closes of exactly 40, x/(close-40) meets zero divisors and close-ref(close,1) becomes
    // 0, so the shared program has to reproduce the repeat-previous rule too.
    for (int i = 120; i < 140; ++i) closes[static_cast<size_t>(i)] = 40; // flat: zero deviations, zero divisors
    const auto bars = MakeBars(closes);
    const struct
    {
        const char16_t* text;
        // Whether the program is expected to become shorter. The results have to agree in both
        // cases.
        bool shares;
    } cases[] = {
        // The same window by another spelling of its length; a repeat inside a repeat.
        {u"s1:2*std(close,5);s2:2*std(close,5.0);s3:std(close,5)", true},
        // A repeat whose first run is empty (longer than the bars) still warns.
        {u"s1:ma(close,500);s2:ma(close,500)+1", true},
        // Unnamed statements become lines l0, l1.
        {u"ma(close,3);ma(close,3)", true},
        // Through a variable; a near-zero divisor repeats the previous quotient.
        {u"x:=close-ref(close,1);s1:sma(max(x,0),6,1)/sma(abs(x),6,1)*100;s2:sma(max(x,0),6,1);s3:x/(close-40)",
         true},
        // Extended functions are never shared, but their operands are.
        {u"s1:backset(close>ma(close,3),2);s2:backset(close>ma(close,3),2);s3:ma(close,3)", true},
        {u"s1:barslast(cross(close,ma(close,5)));s2:cross(close,ma(close,5))", true},
        // Nothing repeats: the program is left as it is.
        {u"s1:ma(close,5);s2:ma(close,6);s3:ma(open,5)", false},
    };
    for (const auto& c : cases) {
        CFormularContent record;
        record.m_name = u"T";
        record.m_source = c.text;
        int sharedCode = 0, plainCode = 0;
        // The same record is run twice, with sharing on and then off, and the unshared run serves
        // as the reference.
        auto shared = RunRecord(record, bars, true, sharedCode);
        auto plain = RunRecord(record, bars, false, plainCode);
        const std::string text = CString(c.text).ToUtf8();
        EXPECT_EQ(plain->m_errorPos, -1) << text;
        EXPECT_TRUE(SameRuns(*shared, sharedCode, *plain, plainCode)) << text;
        // Every case has at least two output lines; otherwise there would be nothing for a second
        // line to reuse.
        EXPECT_GT(plain->m_lineCount, 1) << text;
        // Only a shorter program is required, not a given length. Where nothing repeats, the two
        // programs must be identical.
        if (c.shares)
            EXPECT_LT(shared->m_program.size(), plain->m_program.size()) << text;
        else
            EXPECT_EQ(shared->m_program, plain->m_program) << text;
    }
}

// An engine runs once. A further Run returns -100 and replaces the message, so a caller who needs
// fresh values has to build a new engine.
TEST(FormulaRun, SecondRunComputesNothing)
{
    const auto bars = MakeBars(SampleCloses());
    auto r = Exec(u"a:close", bars);
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(r.engine->Run(), -100);
    EXPECT_EQ(r.engine->m_errorCode, kTextAlreadyRun);
    // Greater than 0 means the marker is present and has other text in front of it.
    EXPECT_TRUE(r.engine->m_errorText.Find(u"--SETNEW") > 0);
}

TEST(FormulaRun, CalendarWordsAndTexts)
{
    // The zone is set through a free function and not on an engine, so it stays in force for later
    // runs. It has to be set before Exec, which computes the calendar words.
    SetFormulaTimeZone(0);
    auto bars = MakeBars({1, 2});
    bars[1].time = 1709596800u + 9 * 3600 + 30 * 60 + 15; // 2024-03-05 09:30:15 UTC
    auto r = Exec(u"d:date;t:time;w:weekday;s:'abc'", bars);
    ASSERT_EQ(r.code, 0);
    // The date is (year - 1900) * 10000 + month * 100 + day: 124 * 10000 + 305 = 1240305.
    ExpectSeries(r.Line(u"d"), 0, {1240305, 1240305});
    // The time is hour * 10000 + minute * 100 + second, so 09:30:15 becomes 93015, with no leading
    // zero. Bar 0 falls on midnight and gives 0.
    ExpectSeries(r.Line(u"t"), 0, {0, 93015});
    // 5 March 2024 is a Tuesday, which counts as 2.
    ExpectSeries(r.Line(u"w"), 0, {2, 2});
    EXPECT_EQ(r.Line(u"s")->kind, 5);
    EXPECT_EQ(r.Line(u"s")->text, u"abc");
    // A zone outside -15..15 leaves the calendar words empty, not unfilled.
    SetFormulaTimeZone(20);
    auto z = Exec(u"d:date", bars);
    // Set back as soon as the run is over and before the check, since the zone outlasts this test.
    SetFormulaTimeZone(8);
    EXPECT_GT(z.Line(u"d")->b, z.Line(u"d")->e);
}

// A word with no data behind it is not an error: the run returns 0 and the line exists with `b`
// greater than `e`. Callers therefore have to check the range before they read any value.
TEST(FormulaRun, WordsAndFunctionsWithoutDataGiveEmptySeries)
{
    const auto bars = MakeBars(SampleCloses());
    for (const char16_t* text :
         {u"a:capital", u"a:buyvol", u"a:sellvol", u"a:isbuyorder", u"a:activebuyvol", u"a:advance", u"a:decline",
          u"a:bidprice(close)", u"a:askvol(close)", u"a:finance(1)", u"a:dynainfo(3)", u"a:winner(close)",
          u"a:cost(10)", u"a:zig2(close,5)", u"a:extdata(1)", u"a:sin2(close)", u"a:floatpercent(1)"}) {
        auto r = Exec(text, bars);
        EXPECT_EQ(r.code, 0) << CString(text).ToUtf8();
        const ARRAY_BE* a = r.Line(u"a");
        ASSERT_NE(a, nullptr);
        EXPECT_GT(a->b, a->e) << CString(text).ToUtf8();
    }
    // An expression over an empty word is empty too, with the warning.
    auto r = Exec(u"a:capital+1;b:close", bars);
    // The empty operand empties only the line that uses it. The run goes on, and `b` still gets
    // all its values, although the message reports the warning.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.engine->m_errorCode, kTextRunFailed);
    EXPECT_GT(r.Line(u"a")->b, r.Line(u"a")->e);
    ExpectSeries(r.Line(u"b"), 0, Closes(bars));
    // Index words: zeros with a period, empty without.
    ExpectSeries(Exec(u"x:indexc", bars, 5).Line(u"x"), 0, std::vector<double>(7, 0.0));
    auto np = Exec(u"x:indexc", bars, -1);
    EXPECT_GT(np.Line(u"x")->b, np.Line(u"x")->e);
}

// Bar 1 would open 0.5 above its close and count as down. Setting its open equal to its close
// makes it equal instead, and so no bar is down.
TEST(FormulaRun, IsEqualComparesOpenAndClose)
{
    auto bars = MakeBars({10, 11, 12});
    bars[1].open = bars[1].close;
    auto r = Exec(u"a:isequal;b:isdown", bars);
    ExpectSeries(r.Line(u"a"), 0, {0, 1, 0});
    ExpectSeries(r.Line(u"b"), 0, {0, 0, 0});
}

TEST(FormulaRun, LastLineFillsFromTheFirstBarOfTheRun)
{
    const auto bars = MakeBars(SampleCloses());
    auto rec = std::make_unique<CFormularContent>();
    rec->m_name = u"T";
    rec->m_source = u"a:close";
    // The first two arguments are the first and last bar of the run. The line keeps the bar
    // numbers as indices, so its range starts at 3 and not at 0. The engine is declared after the
    // record it points to and is therefore destroyed first.
    CFormularCompute engine(3, 6, bars.data(), rec.get(), u"T", nullptr, nullptr, 5);
    ASSERT_EQ(engine.Run(), 0);
    ExpectSeries(&engine.m_lines[0], 3, Closes(bars, 3));
}

// First runs a record whose window length comes from a parameter default and copies the line into
// a buffer owned by the caller; then fills the parameter table of a second engine to its limit.
TEST(FormulaRun, ParametersAndLineReadOut)
{
    const auto bars = MakeBars(SampleCloses());
    auto rec = std::make_unique<CFormularContent>();
    rec->m_name = u"P";
    rec->m_source = u"a:ma(close,n)";
    rec->m_block.paramCount = 1;
    rec->m_paramNames[0] = u"N";
    rec->m_block.paramDefault[0] = 5;
    // RunFormula fills this pointer in, and the unique_ptr below takes over the engine.
    CFormularCompute* e = nullptr;
    FormulaRequest req;
    req.lastBar = 6;
    req.bars = bars.data();
    req.record = rec.get();
    req.period = 5;
    ASSERT_EQ(RunFormula(e, req), 0);
    std::unique_ptr<CFormularCompute> engine(e);
    // The source refers to `n` while the record declares `N`. The caller's record itself is
    // changed, so code that displays the names afterwards sees the lower-case form.
    EXPECT_EQ(rec->m_paramNames[0], u"n"); // lower-cased in place
    // One slot per bar, because GetLine writes values at their bar index: the first one lands in
    // buf[4].
    double buf[7] = {};
    ARRAY_BE out;
    out.line = buf;
    CString name;
    int index = 0;
    ASSERT_EQ(engine->GetLine(index, out, name), 0);
    EXPECT_EQ(name, u"a");
    EXPECT_EQ(out.b, 4);
    EXPECT_NEAR(buf[4], 32.822, 1e-5);
    index = 1;
    // There is one output line, so index 1 is past the end and the call returns 1 instead of 0.
    EXPECT_EQ(engine->GetLine(index, out, name), 1);

    CFormularCompute p(0, 6, bars.data(), nullptr, u"", nullptr, nullptr, 5);
    // 2 means the name is taken, either by a built-in word such as `close` or by an earlier
    // parameter.
    EXPECT_EQ(p.AddParameter(u"close", 1), 2);
    EXPECT_EQ(p.AddParameter(u"p1", 1), 0);
    EXPECT_EQ(p.AddParameter(u"p1", 1), 2);
    for (int i = 2; i <= 8; ++i) EXPECT_EQ(p.AddParameter(CString(FormatW(u"p%d", i)), 1), 0);
    // p1 to p8 fill the table. The ninth name is new, yet it is refused with 1 because there is no
    // room.
    EXPECT_EQ(p.AddParameter(u"p9", 1), 1);
}

TEST(FormulaCompile, DrawAttributesAndNames)
{
    const auto bars = MakeBars(SampleCloses());
    auto r = Exec(u"close,colorred,linethick2", bars, 5, u"MYF");
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.engine->m_lineCount, 1);
    EXPECT_EQ(r.engine->m_lineNames[0], u"MYF");
    // Red is in the lowest byte, so colorred is 255; color0000ff in the table below gives the same
    // number.
    EXPECT_EQ(r.engine->m_lineColor[0], 255);
    EXPECT_EQ(r.engine->m_lineThick[0], 2);
    EXPECT_EQ(r.engine->m_lineStyle[0], 0);

    // The order of attributes matters. linedot adds 100 to the thickness reached so far: alone it
    // turns the default 1 into 101, and after linethick2 it gives 102. linethick2 after linedot
    // overwrites the sum and leaves 2. A colour of -1 means none was set. colorcyan is 16776960,
    // or 0xFFFF00, with blue and green in the upper bytes.
    const struct
    {
        const char16_t* text;
        int style, colour, thick;
    } attrs[] = {
        {u"a:close,linedot", 0, -1, 101},      {u"a:vol,volstick", 1, -1, 1},
        {u"a:c,buycase", 107, -1, 1},          {u"a:c,color0000ff", 0, 255, 1},
        {u"a:c,linedot,linethick2", 0, -1, 2}, {u"a:c,linethick2,linedot,colorcyan", 0, 16776960, 102},
        {u"a:c,colorstick", 6, -1, 1},
    };
    for (const auto& a : attrs) {
        auto x = Exec(a.text, bars);
        ASSERT_EQ(x.code, 0) << CString(a.text).ToUtf8();
        EXPECT_EQ(x.engine->m_lineStyle[0], a.style) << CString(a.text).ToUtf8();
        EXPECT_EQ(x.engine->m_lineColor[0], a.colour) << CString(a.text).ToUtf8();
        EXPECT_EQ(x.engine->m_lineThick[0], a.thick) << CString(a.text).ToUtf8();
    }
    // A one-character text is one output line named after the formula.
    auto c = Exec(u"c", bars, 5, u"CL");
    ASSERT_EQ(c.code, 0);
    EXPECT_EQ(c.engine->m_lineNames[0], u"CL");
    // Without a record the unnamed lines are "l" + number.
    CFormularComputeParent ed(u"c;o", bars.data());
    ed.Compile();
    EXPECT_EQ(ed.m_errorPos, -1);
    // Numbering starts at 0, so the second statement is l1.
    EXPECT_EQ(ed.m_lineNames[1], u"l1");
}

TEST(FormulaCompile, DeployFlag)
{
    CFormularContent rec;
    rec.m_source = u"x:=deployref(1,2,3,4)";
    EXPECT_EQ(rec.CheckDeployUse(), 0);
    // The same record is checked again after its source is replaced: the answer follows the
    // current text, and the value returned is also kept in the record's block.
    rec.m_source = u"DEPLOYREF(1,2,3,4)";
    EXPECT_EQ(rec.CheckDeployUse(), 1);
    EXPECT_EQ(rec.m_block.usesDeploy, 1);
}

// A source that must not compile, with the expected message number and position. The text is an
// owned string because several cases are built at start-up. -2 stands for any position, since -1
// already means that no error was found.
struct ErrorCase
{
    std::u16string text;
    int error;
    int pos; // -2: any
};

// Cut to 60 characters because the generated sources run to hundreds or thousands.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << CString(c.text.substr(0, 60)).ToUtf8(); }

class FormulaErrorTable : public ::testing::TestWithParam<ErrorCase>
{};

// Only compiles and never runs. The message text is compared as well, so the number and the text
// shown to the user cannot drift apart.
TEST_P(FormulaErrorTable, ReportsTheTextAndPosition)
{
    const auto bars = MakeBars(SampleCloses());
    CFormularComputeParent e(GetParam().text, bars.data());
    e.Compile();
    EXPECT_EQ(e.m_errorCode, GetParam().error);
    if (GetParam().pos != -2) {
        EXPECT_EQ(e.m_errorPos, GetParam().pos);
    }
    EXPECT_EQ(e.m_errorText, FormulaText(GetParam().error));
}

// Joins `n` copies of `part` with `sep`, replacing each '#' by the copy's number: Repeat(u"v#:1",
// 3, u";") gives "v0:1;v1:1;v2:1". The numbers keep names and constants distinct; a repeated name
// would raise 5090 before the limit under test is reached. The inner loop ends because a number
// contains no '#'.
std::u16string Repeat(const std::u16string& part, int n, const std::u16string& sep)
{
    std::u16string s;
    for (int i = 0; i < n; ++i) {
        if (i) s += sep;
        std::u16string p = part;
        const std::u16string num = Utf8ToUtf16(std::to_string(i));
        for (size_t at; (at = p.find(u'#')) != std::u16string::npos;) p.replace(at, 1, num);
        s += p;
    }
    return s;
}

// Positions count from 0 over the whole text, not per statement. In "a:=1;a:=2" the second `a` is
// at 5. A bracket left open is reported at the end of the text: "a:close;b:(close" has 16
// characters, hence 16. A wrong argument count points at the function's name, not at its
// arguments. A brace or semicolon inside quotes points at the opening quote.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaErrorTable,
    ::testing::Values(
        ErrorCase{u"a:=1 {note", 5082, 5}, ErrorCase{u";a:close", 5082, 0}, ErrorCase{u"a:close;;b:open", 5082, 8},
        ErrorCase{u"a:close}", 5082, 7}, ErrorCase{u"a:\"x}\"", 5082, 2},
        ErrorCase{u"a:" + Repeat(u"#.5", 300, u"+"), 5083, -2}, ErrorCase{u"a:" + Repeat(u"#", 300, u"+"), 5084, -2},
        ErrorCase{u"abcdefghijabcdefghijabcdefghijabcdefg:1", 5085, 0}, ErrorCase{u"abc:", 5086, 0},
        ErrorCase{Repeat(u"v#:=1", 100, u";"), 5087, -2}, ErrorCase{Repeat(u"v#:1", 65, u";"), 5088, -2},
        ErrorCase{u"a:foo", 5089, 2}, ErrorCase{u"a:color00ff", 5089, 2}, ErrorCase{u"a:=1;a:=2", 5090, 5},
        ErrorCase{u"a:1!", 5091, 3}, ErrorCase{u"a:!1", 5091, 2}, ErrorCase{u"a:1==1", 5092, 3},
        ErrorCase{u"a:1<<2", 5092, 3}, ErrorCase{u"close:1", 5093, 5}, ErrorCase{u"1:close", 5094, 1},
        ErrorCase{u"a:\"abc", 5095, 2}, ErrorCase{u"a:'x;y'", 5096, 2}, ErrorCase{u"a:close+", 5097, -2},
        ErrorCase{u"a:+", 5097, -2}, ErrorCase{u"a:close<>-1", 5097, -2}, ErrorCase{u"a:close open", 5098, 8},
        ErrorCase{u"a:max(close,(1 2))", 5098, -2}, ErrorCase{u"a:close)", 5100, 7},
        ErrorCase{u"a:close;b:(close", 5101, 16}, ErrorCase{u"a:\"other.x\"", 5102, 2},
        ErrorCase{u"a:123456789012345678901", 5103, 2}, ErrorCase{u"a:'" + std::u16string(1100, u'x') + u"'", 5103, 2},
        ErrorCase{u"a:ma close", 5104, 2}, ErrorCase{u"a:max(close)", 5105, 2},
        ErrorCase{u"a:partline(close,1,2,3)", 5105, 2}, ErrorCase{u"day:close", 5093, 3},
        ErrorCase{u"week:close", 5106, 0}, ErrorCase{u"m:close", 5106, 0}));

// Forms close to the rejected ones: a name that merely begins with a function's name, a blank
// before `:=`, a number with two points, and partline with five arguments where the error table
// refuses four.
TEST(FormulaCompile, AcceptedForms)
{
    const auto bars = MakeBars(SampleCloses());
    for (const char16_t* text :
         {u"mi5:close", u"x :=close;a:x", u"ma5:ma(close,5)", u"a:.5+1.2.3",
          u"a:partline(close,close>open,rgb(255,0,0),close<=open,rgb(0,255,0))", u"a:close>open and close>1"}) {
        CFormularComputeParent e(text, bars.data());
        e.Compile();
        EXPECT_EQ(e.m_errorPos, -1) << CString(text).ToUtf8() << " " << e.m_errorText.ToUtf8();
    }
}

TEST(FormulaCompile, BoundsHoldForLongStatements)
{
    const auto bars = MakeBars(SampleCloses());
    // More tokens than a statement may hold, more result slots than there
    // are, deep nesting: each ends in an error, never in memory corruption.
    auto tooLong = Exec(u"a:" + Repeat(u"c", 1200, u"+"), bars);
    EXPECT_EQ(tooLong.code, -100);
    EXPECT_EQ(tooLong.engine->m_errorCode, kTextTooLong);
    // Each level leaves one result pending while its left side is computed.
    std::u16string nested = u"c";
    // (Each level adds its own number: a repeated level would be computed once.)
    for (int i = 0; i < 210; ++i) nested = u"(" + nested + u")+(c+" + Utf8ToUtf16(std::to_string(i)) + u")";
    auto deep = Exec(u"a:" + nested, bars);
    EXPECT_EQ(deep.code, -100);
    std::u16string colours = u"a:c";
    for (int i = 0; i < 90; ++i) colours += u",color0000ff";
    EXPECT_EQ(Exec(colours, bars).engine->m_errorCode, kTextTooLong);
    // Text constants have a limit of their own: 25 short ones fail, although the statement has far
    // fewer tokens than the first case.
    EXPECT_EQ(Exec(u"a:" + Repeat(u"'t'", 25, u"+"), bars).engine->m_errorCode, kTextTooLong);
    // Window lengths beyond every bar (and beyond 32 bits) give empty results.
    for (const char16_t* text :
         {u"a:ma(c,99999999999)", u"a:ref(c,2147483647)", u"a:ema(c,2147483647)", u"a:std(c,2147483647)",
          u"a:count(c,2147483647)", u"a:sma(c,2147483647,1)", u"a:sar(2147483647,2,20)", u"a:sum(c,2147483647)"}) {
        auto r = Exec(text, bars);
        EXPECT_EQ(r.code, 0) << CString(text).ToUtf8();
        EXPECT_GT(r.Line(u"a")->b, r.Line(u"a")->e) << CString(text).ToUtf8();
    }
    // These three return code 800 for a length beyond the bars, unlike the functions above, which
    // return 0 with an empty line.
    for (const char16_t* text : {u"a:forcast(c,188888888888888)", u"a:hhvbars(c,2147483647)", u"a:slope(c,2147483647)"})
        EXPECT_EQ(Exec(text, bars).code, 800) << CString(text).ToUtf8();
}

// The running forms of the window functions agree with direct sums.
TEST(FormulaWindows, RunningFormsMatchDirectSums)
{
    // A walk around 3000 makes the squares large compared with the variance, which is where
    // running sums lose digits. The reference is therefore summed afresh in long double for each
    // window checked.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> step(-1, 1);
    std::vector<double> closes(5000);
    double p = 3000;
    for (double& c : closes) {
        p += step(rng) * 5;
        c = p;
    }
    const auto bars = MakeBars(closes);
    auto r = Exec(u"ma1:ma(c,20);sd1:std(c,20);va1:var(c,20);hh1:hhv(h,20);ll1:llv(l,20);sm1:sum(v,20);"
                  u"dq1:devsq(c,20);fc1:forcast(c,14);sl1:slope(c,14);sb1:sumbars(c-ref(c,1),15)",
                  bars);
    ASSERT_EQ(r.code, 0);
    const int N = 20;
    // Starts at the first full window of 20 and then samples every 37th bar, because each check
    // costs a whole window.
    for (int i = 19; i < 5000; i += 37) {
        long double s1 = 0, s2 = 0, hi = -1e30, lo = 1e30, vs = 0;
        for (int j = i - N + 1; j <= i; ++j) {
            s1 += bars[static_cast<size_t>(j)].close;
            s2 += static_cast<long double>(bars[static_cast<size_t>(j)].close) * bars[static_cast<size_t>(j)].close;
            hi = std::max<long double>(hi, bars[static_cast<size_t>(j)].high);
            lo = std::min<long double>(lo, bars[static_cast<size_t>(j)].low);
            vs += bars[static_cast<size_t>(j)].volume;
        }
        const long double mean = s1 / N;
        long double dev = 0;
        for (int j = i - N + 1; j <= i; ++j)
            dev += (bars[static_cast<size_t>(j)].close - mean) * (bars[static_cast<size_t>(j)].close - mean);
        // Relative error for expected values above 1 in size, absolute below, so that results near
        // zero do not blow up the quotient.
        auto rel = [](double got, long double want) {
            return std::fabs(got - static_cast<double>(want)) /
                std::max<double>(1.0, std::fabs(static_cast<double>(want)));
        };
        EXPECT_LT(rel(r.Line(u"ma1")->line[i], mean), 1e-9);
        EXPECT_LT(rel(r.Line(u"va1")->line[i], dev / (N - 1)), 1e-9);
        EXPECT_LT(rel(r.Line(u"sd1")->line[i], std::sqrt(dev / (N - 1))), 1e-9);
        EXPECT_LT(rel(r.Line(u"dq1")->line[i], dev), 1e-9);
        // Compared exactly: the highest and lowest are picked from the inputs, not calculated, so
        // there is no rounding to allow for.
        EXPECT_EQ(r.Line(u"hh1")->line[i], static_cast<double>(hi));
        EXPECT_EQ(r.Line(u"ll1")->line[i], static_cast<double>(lo));
        EXPECT_LT(rel(r.Line(u"sm1")->line[i], vs), 1e-9);
        if (i >= 1) {
            // sumbars over values of both signs: bars stepped back until the sum reaches 15.
            double sum = 0;
            int found = -1;
            for (int j = i; j >= 1; --j) {
                sum += static_cast<double>(bars[static_cast<size_t>(j)].close) - bars[static_cast<size_t>(j) - 1].close;
                if (sum >= 15) {
                    // The count is steps back, so 0 means that the bar's own value already reaches
                    // 15.
                    found = i - j;
                    break;
                }
            }
            // The differences start at bar 1. When the sum never reaches 15, the result is the
            // distance back to that first value: 18 at bar 19.
            EXPECT_EQ(r.Line(u"sb1")->line[i], found >= 0 ? found : i - 1) << i;
        }
        if (i >= 13) {
            const int w = 14;
            long double sx = 0, sy = 0;
            for (int m = 0; m < w; ++m) {
                sx += i - m;
                sy += bars[static_cast<size_t>(i - m)].close;
            }
            const long double mx = sx / w, my = sy / w;
            long double sxy = 0, sxx = 0;
            for (int m = 0; m < w; ++m) {
                sxy += (bars[static_cast<size_t>(i - m)].close - my) * (i - m - mx);
                sxx += (i - m - mx) * (i - m - mx);
            }
            // Least-squares slope with the bar number as x. The forecast below is the fitted line
            // read at bar i itself, not at the bar after it.
            const long double slope = sxy / sxx;
            EXPECT_LT(rel(r.Line(u"sl1")->line[i], slope), 1e-9);
            EXPECT_LT(rel(r.Line(u"fc1")->line[i], my + slope * (i - mx)), 1e-9);
        }
    }
}

// hhv and llv against a direct scan at every bar: lengths below, at and
// beyond the block sizes, a series that starts after the first bar, ties
// (the later of equal values is the result, which tells -0 from +0).
TEST(FormulaWindows, HighestAndLowestMatchADirectScan)
{
    std::mt19937 rng(9);
    std::uniform_int_distribution<int> step(-2, 2);
    std::vector<double> closes(300);
    double p = 50;
    // Whole numbers this small are stored exactly as floats, so equal closes stay equal. The lower
    // bound of 1 also keeps every close positive, which the signed zeros below depend on.
    for (double& c : closes) c = p = std::max(1.0, p + step(rng)); // whole numbers: many ties
    const auto bars = MakeBars(closes);
    // x: +0 and -0 by the bar's direction; y: the closes from bar 3 on.
    const std::u16string lets = u"x:=if(close>open,0*close,0*(0-close));y:=ref(close,3);";
    // 299, 300 and 1000 lie just below, at and beyond the 300 bars. Even the longest still gives a
    // value on every bar, from the bars available.
    for (int n : {1, 2, 3, 5, 8, 64, 299, 300, 1000}) {
        const std::u16string len = Utf8ToUtf16(std::to_string(n));
        auto r = Exec(lets + u"hc:hhv(close," + len + u");lc:llv(close," + len + u");hx:hhv(x," + len + u");lx:llv(x," +
                          len + u");hy:hhv(y," + len + u");ly:llv(y," + len + u")",
                      bars);
        ASSERT_EQ(r.code, 0) << n;
        for (const char16_t* name : {u"hc", u"lc", u"hx", u"lx", u"hy", u"ly"}) {
            // The line names steer the check: the first letter chooses highest or lowest, the
            // second the input series c, x or y.
            const bool high = name[0] == u'h';
            const int from = name[1] == u'y' ? 3 : 0;
            const ARRAY_BE* line = r.Line(name);
            ASSERT_NE(line, nullptr);
            ASSERT_EQ(line->b, from);
            ASSERT_EQ(line->e, 299);
            for (int i = from; i < 300; ++i) {
                auto at = [&](int j) {
                    const auto& b = bars[static_cast<size_t>(j)];
                    if (name[1] == u'c') return static_cast<double>(b.close);
                    if (name[1] == u'y') return static_cast<double>(bars[static_cast<size_t>(j) - 3].close);
                    return b.close > b.open ? 0.0 : -0.0;
                };
                double want = at(std::max(from, i - n + 1));
                // Keeps the current value only if it is strictly better, so an equal later one
                // replaces it. Writing this as a plain `at(j) > want` would keep the earlier of
                // two equal values and reverse the rule for ties.
                for (int j = std::max(from, i - n + 1) + 1; j <= i; ++j)
                    if (!(high ? want > at(j) : want < at(j))) want = at(j);
                const double got = line->line[i];
                // == alone treats +0 and -0 as the same, so the sign bit is compared too.
                ASSERT_TRUE(got == want && std::signbit(got) == std::signbit(want))
                    << CString(name).ToUtf8() << " n=" << n << " at " << i << ": " << got << " vs " << want;
            }
        }
    }
}

// Over a long series the windowed statistics keep to the direct two-pass sums
// relative to their own size: flat stretches after large moves give exactly 0
// and near-flat ones keep their small value (a formula dividing by a deviation
// would otherwise jump by orders of magnitude).
TEST(FormulaWindows, StatisticsStayRelativeToTheDirectSumsOverAMillionBars)
{
    const int count = 1000000, N = 20;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> step(-1, 1);
    std::vector<double> closes(static_cast<size_t>(count));
    double p = 3000;
    // Each cycle of 5000 bars has 4000 large moves, 500 flat bars and 500 with tiny moves.
    // Anything left over in a running sum from the large moves would show in the quiet bars that
    // follow.
    for (int i = 0; i < count; ++i) {
        const int phase = i % 5000;
        if (phase < 4000)
            p += step(rng) * 25; // large moves
        else if (phase < 4500)
            ; // a flat stretch
        else
            p += step(rng) * 0.01; // near flat
        closes[size_t(i)] = p;
    }
    const auto bars = MakeBars(closes);
    auto r = Exec(u"sd1:std(c,20);sd2:stdp(c,20);va1:var(c,20);va2:varp(c,20);dq1:devsq(c,20)", bars);
    ASSERT_EQ(r.code, 0);
    const ARRAY_BE* sd = r.Line(u"sd1");
    const ARRAY_BE* sdp = r.Line(u"sd2");
    const ARRAY_BE* var = r.Line(u"va1");
    const ARRAY_BE* varp = r.Line(u"va2");
    const ARRAY_BE* dq = r.Line(u"dq1");
    ASSERT_TRUE(sd && sdp && var && varp && dq);
    // The loop below reads each index in this range without a further check, so both ends are
    // fixed first.
    ASSERT_EQ(dq->b, N - 1);
    ASSERT_EQ(dq->e, count - 1);
    int flats = 0, worst = -1;
    double worstRel = 0;
    for (int i = N - 1; i < count; ++i) {
        long double s1 = 0;
        for (int j = i - N + 1; j <= i; ++j) s1 += bars[size_t(j)].close;
        const long double mean = s1 / N;
        long double m2 = 0;
        for (int j = i - N + 1; j <= i; ++j) m2 += (bars[size_t(j)].close - mean) * (bars[size_t(j)].close - mean);
        // Twenty equal floats add up exactly, so their mean is the value itself and the deviations
        // are exactly 0. These windows are checked apart because a relative error would divide by
        // zero.
        if (m2 == 0) {
            ++flats;
            ASSERT_EQ(dq->line[i], 0.0) << i;
            ASSERT_EQ(sd->line[i], 0.0) << i;
            ASSERT_EQ(sdp->line[i], 0.0) << i;
            ASSERT_EQ(var->line[i], 0.0) << i;
            ASSERT_EQ(varp->line[i], 0.0) << i;
            continue;
        }
        const std::pair<const ARRAY_BE*, long double> checks[] = {
            {dq, m2},
            {var, m2 / (N - 1)},
            {varp, m2 / N},
            {sd, std::sqrt(m2 / (N - 1))},
            {sdp, std::sqrt(m2 / N)},
        };
        for (const auto& [line, want] : checks) {
            // No floor of 1 in the divisor here: a deviation of 0.001 has to be right to nine
            // digits of its own size, not merely within 1e-9.
            const double rel = std::fabs(line->line[i] - double(want)) / double(want);
            if (rel > worstRel) {
                // Only the largest error and its bar are kept, so a failure gives one message and
                // not one for each of a million bars.
                worstRel = rel;
                worst = i;
            }
        }
    }
    // Makes sure that the exact-zero branch was really taken: a flat stretch of 500 bars holds
    // some 480 full windows, and there are 200 such stretches.
    EXPECT_GT(flats, 1000);
    EXPECT_LT(worstRel, 1e-9) << "at bar " << worst;
}
