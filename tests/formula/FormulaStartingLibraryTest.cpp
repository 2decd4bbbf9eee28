// The starting library "DATA/Formular" that comes with the program.
#include "formula/FormulaLibrary.h"
#include "FormulaTestUtil.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace formulatest;

namespace {

// Seed 11 makes the walk repeatable, so a failing formula fails again on the same bars. MakeBars
// supplies the times, opens and amounts; highs, lows and volumes are then replaced, while amount
// and wholeVolume keep what MakeBars derived from its own volume.
std::vector<tagKLineBar> RandomBars(int n)
{
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<double> closes;
    double p = 1800;
    for (int i = 0; i < n; ++i) {
        // A step is at most 20 up or down, and the floor of 5 keeps the closes positive however
        // far the walk falls.
        p = std::max(5.0, p + (u(rng) - 0.5) * 40);
        closes.push_back(p);
    }
    auto bars = MakeBars(closes);
    for (auto& b : bars) {
        // High and low are measured outward from the body, so each bar still encloses its own open
        // and close.
        b.high = std::max(b.open, b.close) + static_cast<float>(u(rng) * 10);
        b.low = std::min(b.open, b.close) - static_cast<float>(u(rng) * 10);
        b.volume = static_cast<float>(500 + u(rng) * 5000);
    }
    return bars;
}

class StartingLibrary : public ::testing::Test
{
protected:
    // The temporary folder is a member and exists before this runs. The shared library state is
    // cleared before the folder name is set and the library loaded; a load that does not return 1
    // stops the test body from running.
    void SetUp() override
    {
        ResetFormulaLibraryStateForTest();
        SetFormulaUserFolderName(u"nobody");
        ASSERT_EQ(SerializeFormularLibrary(1, m_store), 1);
    }
    // The library state lives outside the fixture, so it is cleared again for whatever test
    // follows.
    void TearDown() override { ResetFormulaLibraryStateForTest(); }

    testsupport::TempAppFolder m_home;
    CFormulaList m_store;
};

const char16_t* const kChartNames[] = {
    u"MA",       u"BOLL",     u"MIKE",     u"BBI",    u"VOL",     u"MACD",     u"RSI",      u"KD",       u"KDJ",
    u"W&R",      u"LW&R",     u"ARBR",     u"BIAS",   u"OBV",     u"CCI",      u"ENV",      u"PBX",      u"SAR",
    u"BBIBOLL",  u"CDP",      u"DKX",      u"EXPMA",  u"RAIL",    u"DMA",      u"DMI",      u"MTM",      u"PRICEOSC",
    u"TRIX",     u"DDI",      u"VMACD",    u"STD",    u"ZIG",     u"DBCD",     u"DPO",      u"ROC",      u"SI",
    u"SLOWKD",   u"SRDM",     u"VROC",     u"VRSI",   u"B3612",   u"CR",       u"PSY",      u"VR",       u"ASI",
    u"PVT",      u"SOBV",     u"WVAD",     u"AMOUNT", u"OI",      u"ADTM",     u"MFI",      u"AD",       u"ATR",
    u"MI",       u"MICD",     u"RC",       u"RCCD",   u"SRMI",    u"ZDZB",     u"QSS",      u"QHLSR",    u"LONG",
    u"SHORT",    u"波段看盘", u"波段预警", u"ZVOL",   u"ZAMOUNT", u"股市黑洞", u"Lumo彩虹", u"Lumo飞龙", u"Lumo江龙",
    u"Lumo魔王", u"BDDTQ"};

} // namespace

TEST_F(StartingLibrary, IsTheOneBuiltFromTheSources)
{
    const std::string committed = testsupport::ReadFile(m_home.file("DATA/Formular"));
    const std::string built = testsupport::ReadFile(RAVN5_BUILT_FORMULA_LIBRARY);
    // Two empty strings would compare equal, so the built file has to have content before the
    // comparison means anything.
    ASSERT_FALSE(built.empty());
    // Comparing inside EXPECT_TRUE prints the hint alone on a mismatch; EXPECT_EQ would dump both
    // libraries.
    EXPECT_TRUE(committed == built) << "runtime/DATA/Formular is stale: build the target formula_library";
}

TEST_F(StartingLibrary, HoldsEveryNameTheChartUses)
{
    // Pins the length of the table: adding or dropping a name above means changing 74 too.
    EXPECT_EQ(sizeof(kChartNames) / sizeof(kChartNames[0]), 74u);
    // A missing name does not stop the loop, so one run reports the whole list of them.
    for (const char16_t* name : kChartNames) EXPECT_NE(m_store.FindFormula(name), nullptr) << CString(name).ToUtf8();
    ASSERT_NE(m_store.FindFormula(u"MACD"), nullptr);
    EXPECT_EQ(m_store.FindFormula(u"MACD")->m_block.mainChart, 0);
    EXPECT_EQ(m_store.FindFormula(u"MA")->m_block.mainChart, 1);
    for (const char16_t* name :
         {u"VOL", u"MACD", u"KD", u"KDJ", u"OBV", u"RSI", u"W&R", u"LW&R", u"PSY", u"ASI", u"ROC", u"B3612", u"BIAS"}) {
        const CFormularContent* f = m_store.FindFormula(name);
        ASSERT_NE(f, nullptr) << CString(name).ToUtf8();
        EXPECT_EQ(f->m_block.commonFlag, 1) << CString(name).ToUtf8();
        EXPECT_EQ(f->m_block.systemFlag, 1);
    }
}

TEST_F(StartingLibrary, EveryFormulaRunsAndGivesFiniteLines)
{
    const auto bars = RandomBars(600);
    for (CFormularContent* f : m_store.GetFormulas()) {
        CFormularCompute* e = nullptr;
        FormulaRequest req;
        req.lastBar = 599;
        req.bars = bars.data();
        req.record = f;
        req.formulaName = f->m_name;
        req.period = 5;
        ASSERT_EQ(RunFormula(e, req), 0) << f->m_name.ToUtf8();
        // RunFormula hands the engine back through the pointer reference, and the test owns it
        // from here.
        std::unique_ptr<CFormularCompute> engine(e);
        for (int i = 0; i < engine->m_lineCount; ++i) {
            const ARRAY_BE& l = engine->m_lines[i];
            // Both ends are inclusive, so b <= e demands at least one value from each line over
            // 600 bars.
            ASSERT_LE(l.b, l.e) << f->m_name.ToUtf8();
            for (int j = l.b; j <= l.e; ++j)
                ASSERT_TRUE(std::isfinite(l.line[j])) << f->m_name.ToUtf8() << " line " << i << " at " << j;
        }
    }
}

// Computing a repeated sub-expression once must not change a single bit of
// any formula's lines; KDJ and BOLL are where it pays, so they must share.
TEST_F(StartingLibrary, SharingRepeatsKeepsEveryLineToTheBit)
{
    const auto bars = RandomBars(600);
    for (CFormularContent* f : m_store.GetFormulas()) {
        int sharedCode = 0, plainCode = 0;
        auto shared = RunRecord(*f, bars, true, sharedCode);
        auto plain = RunRecord(*f, bars, false, plainCode);
        EXPECT_TRUE(SameRuns(*shared, sharedCode, *plain, plainCode)) << f->m_name.ToUtf8();
        const bool repeats = f->m_name == u"KDJ" || f->m_name == u"BOLL";
        if (repeats) {
            // Equal lines alone would also pass if nothing were ever shared; the shorter program
            // shows that sharing took place.
            EXPECT_LT(shared->m_program.size(), plain->m_program.size()) << f->m_name.ToUtf8();
        }
    }
}

TEST_F(StartingLibrary, StandardDefinitions)
{
    const auto bars = RandomBars(300);
    // Like Exec, but with a record of the library. Result::record stays empty because the store
    // owns that record; the Result owns just the engine.
    auto run = [&](const char16_t* name) {
        Result r;
        CFormularCompute* e = nullptr;
        FormulaRequest req;
        req.lastBar = 299;
        req.bars = bars.data();
        req.record = m_store.FindFormula(name);
        req.period = 5;
        r.code = RunFormula(e, req);
        r.engine.reset(e);
        return r;
    };
    auto macd = run(u"MACD");
    ASSERT_EQ(macd.code, 0);
    // Line names are the lower-cased text of the source.
    ASSERT_NE(macd.Line(u"dif"), nullptr);
    const ARRAY_BE *dif = macd.Line(u"dif"), *dea = macd.Line(u"dea"), *bar = macd.Line(u"macd");
    EXPECT_EQ(macd.engine->m_lineStyle[2], 6); // colorstick
    // The bar is twice the gap of the two lines: dif 3 and dea 1 give 4.
    for (int i = bar->b; i <= bar->e; ++i) EXPECT_NEAR(bar->line[i], 2 * (dif->line[i] - dea->line[i]), 1e-9);

    auto kdj = run(u"KDJ");
    ASSERT_EQ(kdj.code, 0);
    const ARRAY_BE *k = kdj.Line(u"k"), *d = kdj.Line(u"d"), *j = kdj.Line(u"j");
    // J overshoots K by twice its distance from D: K 60 and D 50 give 80.
    for (int i = j->b; i <= j->e; ++i) EXPECT_NEAR(j->line[i], 3 * k->line[i] - 2 * d->line[i], 1e-9);
    EXPECT_EQ(k->b, 2); // hhv/llv start at the first bar, SMA(RSV,3,1) at its third value

    auto boll = run(u"BOLL");
    ASSERT_EQ(boll.code, 0);
    const ARRAY_BE *mid = boll.Line(u"boll"), *ub = boll.Line(u"ub");
    // Bar 150 has a full window behind it, bars 131 to 150.
    const int i = 150;
    double s = 0, s2 = 0;
    for (int t = i - 19; t <= i; ++t) s += bars[static_cast<size_t>(t)].close;
    const double mean = s / 20;
    for (int t = i - 19; t <= i; ++t)
        s2 += (bars[static_cast<size_t>(t)].close - mean) * (bars[static_cast<size_t>(t)].close - mean);
    EXPECT_NEAR(mid->line[i], mean, 1e-9);
    // The divisor is 19, not 20: the band uses the sample deviation. A squared sum of 76 gives a
    // deviation of 2 and a band 4 above the mean; dividing by 20 would put it lower.
    EXPECT_NEAR(ub->line[i], mean + 2 * std::sqrt(s2 / 19), 1e-9);

    auto vol = run(u"VOL");
    ASSERT_EQ(vol.code, 0);
    EXPECT_EQ(vol.engine->m_lineNames[0], u"VOL");
    EXPECT_EQ(vol.engine->m_lineStyle[0], 1); // volstick
}
