// An indicator kept with its formula run: when only the newest bars change,
// the rerun computes from the first changed bar on and must give exactly the
// values of a full computation; formulas whose earlier values could depend
// on later bars (or that use operations the rerun does not know) always run
// in full.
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
