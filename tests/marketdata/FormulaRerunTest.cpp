// An indicator kept with its formula run: when only the newest bars change,
// the rerun computes from the first changed bar on and must give exactly the
// values of a full computation; formulas whose earlier values could depend
// on later bars (or that use operations the rerun does not know) always run
// in full. A result that keeps its compiled formula runs it again over any
// other bars with the values of a fresh compile, and compiles again when the
// formula text, a parameter's name or value changes.
#include "marketdata/FormulaList.h"
#include "marketdata/KLineData.h"
#include "formula/FormulaCompute.h"
#include "support/FormulaSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using testsupport::Formula;

struct RerunCase
{
    const char16_t* name;
    const char16_t* source;
    std::initializer_list<std::pair<const char16_t*, float>> params;
    bool rerun; // whether the run may be kept and rerun
};

const RerunCase kCases[] = {
    {u"MACD", u"DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;",
     {{u"SHORT", 12}, {u"LONG", 26}, {u"MID", 9}}, true},
    {u"KDJ", u"RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;",
     {{u"N", 9}, {u"M1", 3}, {u"M2", 3}}, true},
    {u"VOL", u"MAVOL1:MA(VOL,M1);MAVOL2:MA(VOL,M2);", {{u"M1", 5}, {u"M2", 10}}, true},
    {u"RSI", u"LC:=REF(CLOSE,1);RSI1:SMA(MAX(CLOSE-LC,0),N1,1)/SMA(ABS(CLOSE-LC),N1,1)*100;", {{u"N1", 6}}, true},
    {u"CROSSING", u"X1:IF(CROSS(MA(CLOSE,5),MA(CLOSE,10)),1,0);X2:SUM(CLOSE,7)/7-MA(CLOSE,7);X3:MIN(OPEN,CLOSE);",
     {}, true},
    // Deviations are summed in blocks the rerun does not know: full runs.
    {u"BOLL", u"MID:MA(CLOSE,N);UP:MID+2*STD(CLOSE,N);", {{u"N", 20}}, false},
    // A zigzag's earlier turning points move with the newest bar.
    {u"ZIG", u"X1:ZIG(CLOSE,3);", {}, false},
};

tagKLineBar BarAt(int i, double close)
{
    tagKLineBar b{};
    b.time = uint32_t(86400 * (i + 1));
    b.open = close - 0.5 + std::sin(i * 0.3);
    b.close = close;
    b.high = std::max(b.open, b.close) + 1;
    b.low = std::min(b.open, b.close) - 1;
    b.volume = 100 + i % 17;
    return b;
}

std::vector<tagKLineBar> Walk(int n)
{
    std::vector<tagKLineBar> bars;
    double p = 1800;
    for (int i = 0; i < n; ++i) {
        p += std::sin(i * 0.37) * 2 + std::cos(i * 0.071) * 3;
        bars.push_back(BarAt(i, p));
    }
    return bars;
}

// Bit for bit: the same lines, ranges, values and attributes.
void ExpectSame(const tagPaneIndicator& kept, const tagPaneIndicator& full, const char* step)
{
    ASSERT_EQ(kept.lineCount, full.lineCount) << step;
    EXPECT_EQ(kept.rangeFlag, full.rangeFlag) << step;
    EXPECT_EQ(kept.rangeMin, full.rangeMin) << step;
    EXPECT_EQ(kept.rangeMax, full.rangeMax) << step;
    for (int l = 0; l < full.lineCount; ++l) {
        const tagIndicatorLine& a = kept.lines[l];
        const tagIndicatorLine& b = full.lines[l];
        ASSERT_EQ(a.series.b, b.series.b) << step << " line " << l;
        ASSERT_EQ(a.series.e, b.series.e) << step << " line " << l;
        EXPECT_EQ(a.style, b.style) << step;
        EXPECT_EQ(a.color, b.color) << step;
        EXPECT_EQ(a.minValue, b.minValue) << step << " line " << l;
        EXPECT_EQ(a.maxValue, b.maxValue) << step << " line " << l;
        int differ = 0, first = -1;
        for (int i = b.series.b; i <= b.series.e; ++i)
            if (std::memcmp(&a.values[size_t(i)], &b.values[size_t(i)], sizeof(double)) != 0) {
                if (first < 0) first = i;
                ++differ;
            }
        EXPECT_EQ(differ, 0) << step << " line " << l << " first at " << first;
    }
}

} // namespace

TEST(FormulaRerun, NewestBarChangesGiveTheValuesOfAFullRun)
{
    for (const RerunCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << CString(c.name).ToUtf8());
        CKLineData store;
        store.ReplaceFormula(Formula(c.name, c.source, false, c.params));
        auto kept = std::make_unique<tagPaneIndicator>();
        kept->run = std::make_shared<tagFormulaRun>();
        std::vector<tagKLineBar>& bars = kept->run->bars;
        bars = Walk(600);
        auto check = [&](int changedFrom, const char* step) {
            ASSERT_TRUE(store.ComputeFormulaKept(c.name, int(bars.size()), changedFrom, *kept)) << step;
            auto full = std::make_unique<tagPaneIndicator>();
            ASSERT_TRUE(store.ComputeFormula(c.name, bars.data(), 0, 0, int(bars.size()), 0, *full)) << step;
            ExpectSame(*kept, *full, step);
        };
        check(0, "first run");
        const CFormularCompute* engine = kept->run->engine.get();
        EXPECT_EQ(engine != nullptr, c.rerun) << "kept after the first run";

        // The newest bar moves, up and down, and through its high and low.
        for (double move : {0.7, -3.1, 25.0, -40.0, 0.0}) {
            bars.back() = BarAt(int(bars.size()) - 1, bars[bars.size() - 2].close + move);
            check(int(bars.size()) - 1, "the newest bar");
        }
        // The last few bars change (a refresh that revised some minutes).
        for (size_t i = bars.size() - 6; i < bars.size(); ++i) bars[i] = BarAt(int(i), bars[i].close * 1.001);
        check(int(bars.size()) - 6, "the last six bars");
        check(int(bars.size()), "nothing changed");
        // Kept and rerun all along: the same engine answered every step.
        EXPECT_EQ(kept->run->engine.get(), engine);
        EXPECT_EQ(kept->run->reruns, c.rerun ? 7 : 0);

        // A new bar: a full run, kept again for the next quotes.
        bars.push_back(BarAt(int(bars.size()), bars.back().close + 1));
        check(int(bars.size()) - 1, "a new bar");
        bars.back() = BarAt(int(bars.size()) - 1, bars.back().close - 2);
        check(int(bars.size()) - 1, "the new bar moves");
        EXPECT_EQ(kept->run->engine != nullptr, c.rerun);
    }
}

TEST(FormulaRerun, AChangedFormulaOrParameterRunsAfresh)
{
    CKLineData store;
    store.ReplaceFormula(Formula(u"M", u"A:MA(CLOSE,N);", false, {{u"N", 5}}));
    auto kept = std::make_unique<tagPaneIndicator>();
    kept->run = std::make_shared<tagFormulaRun>();
    kept->run->bars = Walk(200);
    ASSERT_TRUE(store.ComputeFormulaKept(u"M", 200, 0, *kept));
    const double five = kept->lines[0].values[199];
    // The user edits the parameter: the newest bar alone changed, yet the
    // old run's values would be wrong everywhere.
    store.FindFormula(u"M")->m_block.paramDefault[0] = 10;
    ASSERT_TRUE(store.ComputeFormulaKept(u"M", 200, 199, *kept));
    double sum = 0;
    for (int i = 190; i < 200; ++i) sum += kept->run->bars[size_t(i)].close;
    EXPECT_DOUBLE_EQ(kept->lines[0].values[199], sum / 10);
    EXPECT_NE(kept->lines[0].values[199], five);
    EXPECT_EQ(kept->lines[0].series.b, 9);
    // And the text.
    store.ReplaceFormula(Formula(u"M", u"A:CLOSE*2;", false));
    ASSERT_TRUE(store.ComputeFormulaKept(u"M", 200, 199, *kept));
    EXPECT_DOUBLE_EQ(kept->lines[0].values[100], kept->run->bars[100].close * 2);
    EXPECT_EQ(kept->lines[0].series.b, 0);
}

namespace {

// Beyond the table above: variables, bar words of time, extended functions
// and a text, a line without a name.
const RerunCase kMoreCases[] = {
    {u"MIXED",
     u"UPS:=CLOSE>OPEN;X:BARSLAST(UPS);Y:COUNT(UPS,N);Z:HOUR*100+MINUTE;DRAWTEXT(UPS,LOW,'UP');LLVBARS(LOW,N);",
     {{u"N", 7}}, false},
};

} // namespace

TEST(FormulaRerun, AKeptCompileRunsEveryWindowAsAFreshCompile)
{
    std::vector<RerunCase> cases(std::begin(kCases), std::end(kCases));
    cases.insert(cases.end(), std::begin(kMoreCases), std::end(kMoreCases));
    // Two walks: a window's bars may hold other values than the last one's.
    const std::vector<tagKLineBar> walks[2] = {Walk(1200), [] {
                                                   std::vector<tagKLineBar> w = Walk(1200);
                                                   for (tagKLineBar& b : w) b.close += 3 * std::sin(b.time * 1e-5);
                                                   return w;
                                               }()};
    struct Window
    {
        int walk, start, first, end; // values from start, lines from first, bars [0, end)
    };
    // Scrolls back and forward, a longer and a shorter window, one bar.
    const Window windows[] = {{0, 0, 100, 1100}, {1, 50, 600, 1150}, {0, 0, 0, 300},   {1, 200, 200, 1200},
                              {0, 0, 1199, 1200}, {0, 10, 10, 11},   {1, 0, 150, 1150}};
    for (const RerunCase& c : cases) {
        SCOPED_TRACE(testing::Message() << CString(c.name).ToUtf8());
        CKLineData store;
        store.ReplaceFormula(Formula(c.name, c.source, false, c.params));
        // Both results serve from one window to the next, as a chart's do;
        // the second compiles for each.
        auto kept = std::make_unique<tagPaneIndicator>();
        kept->run = std::make_shared<tagFormulaRun>();
        auto fresh = std::make_unique<tagPaneIndicator>();
        int step = 0;
        for (const Window& w : windows) {
            const std::string at = "window " + std::to_string(step++);
            const tagKLineBar* bars = walks[w.walk].data();
            const bool ran = store.ComputeFormula(c.name, bars, 0, w.first, w.end, w.start, *fresh);
            ASSERT_EQ(store.ComputeFormula(c.name, bars, 0, w.first, w.end, w.start, *kept), ran) << at;
            ASSERT_EQ(kept->lineCount, fresh->lineCount) << at;
            if (!ran) continue; // a zigzag needs more than one bar
            ExpectSame(*kept, *fresh, at.c_str());
            for (int l = 0; l < fresh->lineCount; ++l) EXPECT_EQ(kept->lines[l].name, fresh->lines[l].name) << at;
        }
        // Compiled once, run over every window.
        EXPECT_EQ(kept->run->compiles, 1);
    }
}

TEST(FormulaRerun, AKeptCompileCompilesAgainWhenTheFormulaOrAParameterChanges)
{
    CKLineData store;
    store.ReplaceFormula(Formula(u"M", u"A:MA(CLOSE,N);", false, {{u"N", 5}}));
    const std::vector<tagKLineBar> bars = Walk(300);
    auto kept = std::make_unique<tagPaneIndicator>();
    kept->run = std::make_shared<tagFormulaRun>();
    auto meanOfLast = [&](int n) {
        double sum = 0;
        for (int i = 300 - n; i < 300; ++i) sum += bars[size_t(i)].close;
        return sum / n;
    };
    ASSERT_TRUE(store.ComputeFormula(u"M", bars.data(), 0, 0, 300, 0, *kept));
    EXPECT_DOUBLE_EQ(kept->lines[0].values[299], meanOfLast(5));
    EXPECT_EQ(kept->run->compiles, 1);

    // A parameter's value.
    store.FindFormula(u"M")->m_block.paramDefault[0] = 10;
    ASSERT_TRUE(store.ComputeFormula(u"M", bars.data(), 0, 0, 300, 0, *kept));
    EXPECT_DOUBLE_EQ(kept->lines[0].values[299], meanOfLast(10));
    EXPECT_EQ(kept->lines[0].series.b, 9);
    EXPECT_EQ(kept->run->compiles, 2);

    // A parameter's name the text no longer knows: the formula fails to
    // compile, as it would without a kept compile.
    store.FindFormula(u"M")->m_paramNames[0] = u"P";
    auto fresh = std::make_unique<tagPaneIndicator>();
    EXPECT_FALSE(store.ComputeFormula(u"M", bars.data(), 0, 0, 300, 0, *fresh));
    EXPECT_FALSE(store.ComputeFormula(u"M", bars.data(), 0, 0, 300, 0, *kept));
    EXPECT_EQ(kept->lineCount, 0);

    // The text, in a record the editor saved in the place of the old one.
    store.ReplaceFormula(Formula(u"M", u"A:CLOSE*2;B:MA(CLOSE,P);", false, {{u"P", 3}}));
    ASSERT_TRUE(store.ComputeFormula(u"M", bars.data(), 0, 0, 300, 0, *kept));
    ASSERT_EQ(kept->lineCount, 2);
    EXPECT_DOUBLE_EQ(kept->lines[0].values[100], bars[100].close * 2);
    EXPECT_DOUBLE_EQ(kept->lines[1].values[299], meanOfLast(3));
    EXPECT_EQ(kept->lines[0].series.b, 0);
    const int compiles = kept->run->compiles;
    ASSERT_TRUE(store.ComputeFormula(u"M", bars.data(), 0, 0, 300, 0, *kept));
    EXPECT_EQ(kept->run->compiles, compiles);
}

// The time-sharing chart's kept run: a new minute (one bar more) runs the
// kept compile over all the bars, with a full run's values.
TEST(FormulaRerun, ANewBarRunsTheKeptCompileWithoutCompiling)
{
    CKLineData store;
    const RerunCase& c = kCases[1]; // KDJ
    store.ReplaceFormula(Formula(c.name, c.source, false, c.params));
    auto kept = std::make_unique<tagPaneIndicator>();
    kept->run = std::make_shared<tagFormulaRun>();
    std::vector<tagKLineBar>& bars = kept->run->bars;
    bars = Walk(400);
    ASSERT_TRUE(store.ComputeFormulaKept(c.name, 400, 0, *kept));
    for (int i = 0; i < 3; ++i) {
        bars.push_back(BarAt(int(bars.size()), bars.back().close + 1.5 - i));
        ASSERT_TRUE(store.ComputeFormulaKept(c.name, int(bars.size()), int(bars.size()) - 1, *kept));
        auto full = std::make_unique<tagPaneIndicator>();
        ASSERT_TRUE(store.ComputeFormula(c.name, bars.data(), 0, 0, int(bars.size()), 0, *full));
        ExpectSame(*kept, *full, "a new bar");
        // And the newest bar moving after it reruns from there.
        bars.back().close += 0.25;
        ASSERT_TRUE(store.ComputeFormulaKept(c.name, int(bars.size()), int(bars.size()) - 1, *kept));
        ASSERT_TRUE(store.ComputeFormula(c.name, bars.data(), 0, 0, int(bars.size()), 0, *full));
        ExpectSame(*kept, *full, "the new bar moves");
    }
    EXPECT_EQ(kept->run->compiles, 1);
    EXPECT_EQ(kept->run->reruns, 3);
}
