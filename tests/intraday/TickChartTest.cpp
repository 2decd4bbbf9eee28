// The tick chart over a tick store filled as the history library fills it:
// the window arithmetic (capacity, paging, zoom, the ends of the data, the
// right blank near the start of the day), a live tick, the scales and grid
// levels, the layout blob, the strip drag, and the picture.
#include "../widgets/WidgetTestUtil.h"
#include "core/UserUsageHabit.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "intraday/TickWnd.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "platform/KDataInterface.h"
#include "support/FormulaSpec.h"
#include "support/TestSupport.h"
#include "platform/TextRes.h"
#include "widgets/VirtualScreen.h"
#include "win/GdiImpl.h"

#include <gtest/gtest.h>

#include <QDir>

#include <cmath>
#include <cstring>

using widgettest::Pixel;

namespace {

constexpr DWORD kCode = 0x313031; // "101"
constexpr DWORD kOther = 0x323031; // "102"
constexpr uint32_t kStart = 1797926400; // 2026-12-22 08:00 UTC

tagKDictRecord Record(const char16_t* symbol, int kind)
{
    tagKDictRecord r{};
    std::memcpy(r.szSymbol, symbol, std::char_traits<char16_t>::length(symbol) * 2);
    std::memcpy(r.szNameGB, symbol, std::char_traits<char16_t>::length(symbol) * 2);
    std::memcpy(r.szNameEn, symbol, std::char_traits<char16_t>::length(symbol) * 2);
    r.cls[0] = 1;
    r.cls[1] = 3;
    r.cls[2] = uint8_t(kind);
    r.nDigits = 2;
    return r;
}

// Ticks with indices from..to (inclusive), one every three seconds, prices
// from the function, as a history batch.
template <class F> void SaveTicks(DWORD code, uint32_t from, uint32_t to, F price)
{
    std::vector<uint8_t> block(sizeof(tagKTickBatchHead) + (to - from + 1) * sizeof(tagKTickBatchTick));
    auto* head = reinterpret_cast<tagKTickBatchHead*>(block.data());
    head->nCodeId = code;
    head->nCount = to - from + 1;
    head->nValue = int32_t(to);
    auto* t = reinterpret_cast<tagKTickBatchTick*>(head + 1);
    for (uint32_t i = from; i <= to; ++i, ++t)
        *t = tagKTickBatchTick{kStart + i * 3, price(i), float(1 + i % 5), 0, i};
    CData::GetInstance()->m_detail.SaveTicks(code, head);
}

float Saw(uint32_t i) { return 2000.0f + 0.01f * float(i % 40); }

class TickChart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        CTickWnd::ResetLastLayoutForTest();
        data = CData::GetInstance();
        data->Clear();
        data->m_detail.Clear();
        data->m_dict.SaveDictItem(kCode, Record(u"XAUUSD", 2));
        data->m_dict.SaveDictItem(kOther, Record(u"XAGUSD", 2));
        CConfig* cfg = CConfig::GetInstance();
        savedAxisRight = cfg->m_options[kOptionPriceAxisRight];
        savedLabels = cfg->m_options[kOptionChartAxisLabels];
        cfg->m_options[kOptionPriceAxisRight] = 0; // axis left,
        cfg->m_options[kOptionChartAxisLabels] = 1; // labels beside it
    }
    void TearDown() override
    {
        CConfig* cfg = CConfig::GetInstance();
        cfg->m_options[kOptionPriceAxisRight] = savedAxisRight;
        cfg->m_options[kOptionChartAxisLabels] = savedLabels;
        data->m_detail.Clear();
        data->Clear();
        CTickWnd::ResetLastLayoutForTest();
    }
    void Start(int width = 866, int height = 500)
    {
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, width, height), u"", true));
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, width, height));
        chart.SetActive(TRUE);
    }
    int Seq(int i) const { return chart.SequenceOf(i); }
    int FirstSeq() const { return Seq(chart.FirstShown()); }
    int LastSeq() const { return Seq(chart.LastShown()); }
    // The shown ticks are the store's, one after the other.
    bool Continuous() const
    {
        for (int i = chart.FirstShown() + 1; i <= chart.LastShown(); ++i)
            if (Seq(i) != Seq(i - 1) + 1) return false;
        return true;
    }
    QImage Render()
    {
        host.InvalidateLayerRect(0, CRect(0, 0, 4000, 4000));
        return widgettest::Grab(host.GetWidget());
    }
    // A day of 2,000 ticks in a sawtooth, in an 866 x 500 chart with two
    // indicator panes under the price.
    void ShowSawDayInThreePanes()
    {
        SaveTicks(kCode, 1, 2000, Saw);
        Start(866, 500);
        chart.SetSymbol(kCode, FALSE);
        chart.SetVisiblePaneCount(3);
    }
    // The same day in a chart with one sub-pane, which shows AVG: a moving
    // average of N ticks (5).
    void ShowSawDayWithAnAverage()
    {
        SaveTicks(kCode, 1, 2000, Saw);
        data->m_kline.ReplaceFormula(testsupport::Formula(u"AVG", u"A:MA(CLOSE,N);", false, {{u"N", 5}}));
        Start(866, 500);
        chart.SetSymbol(kCode, FALSE);
        chart.SetVisiblePaneCount(2);
        chart.m_nSelectedSubPane = 1;
        chart.SetIndicator(u"AVG");
    }
    // A copy of the chart's own layer after the pending repaints (the window
    // shows it only where it was repainted).
    QImage ChartLayer()
    {
        host.PaintLayers();
        const tagLayerBits bits = host.GetLayerBits(0);
        return QImage(static_cast<const uchar*>(bits.pBits), bits.nWidth, bits.nHeight, bits.nWidth * 4,
                      QImage::Format_RGB32)
            .copy();
    }

    testsupport::TempAppFolder folder;
    CData* data = nullptr;
    int savedAxisRight = 0, savedLabels = 0;
    CVirtualScreen host;
    CTickWnd chart;
};

} // namespace

TEST_F(TickChart, CapacityAndRequestedCountFollowWidthStepAndAxis)
{
    Start(866, 500);
    CConfig* cfg = CConfig::GetInstance();
    struct Case
    {
        int width;
        double step;
        int axisRight, labelsOnSide;
        int capacity;
    } cases[] = {
        {866, 1.0, 0, 1, 800}, {866, 2.0, 0, 1, 400}, {866, 0.125, 0, 1, 6400}, {866, 3.0, 1, 1, 266},
        {60, 1.0, 0, 1, 1},    {67, 4.0, 0, 1, 1},    {1986, 0.125, 0, 1, 15360},
    };
    for (const Case& c : cases) {
        chart.m_nWidth = c.width;
        chart.m_dTickStep = c.step;
        cfg->m_options[kOptionPriceAxisRight] = c.axisRight;
        cfg->m_options[kOptionChartAxisLabels] = c.labelsOnSide;
        EXPECT_EQ(chart.GetPlotTickCapacity(), c.capacity) << c.width << " px at " << c.step;
    }
    // Labels right of a left axis stand in the plot: their room holds no ticks.
    cfg->m_options[kOptionPriceAxisRight] = 0;
    cfg->m_options[kOptionChartAxisLabels] = 0;
    chart.m_nWidth = 866;
    chart.m_dTickStep = 1.0;
    EXPECT_EQ(chart.GetPlotTickCapacity(), 800 - chart.m_nPriceTextWidth);
    EXPECT_GT(chart.m_nPriceTextWidth, 0);
    cfg->m_options[kOptionChartAxisLabels] = 1;
    chart.m_nBlank = 20;
    chart.m_bExclude = 0;
    EXPECT_EQ(chart.RequestedTickCount(), 780);
    chart.m_bExclude = 1;
    EXPECT_EQ(chart.RequestedTickCount(), 781);
    chart.m_nBlank = 900;
    chart.m_bExclude = 0;
    EXPECT_EQ(chart.RequestedTickCount(), 2) << "never fewer than two";
}

TEST_F(TickChart, PagingZoomAndTheEndsOfTheData)
{
    SaveTicks(kCode, 1, 3000, Saw);
    Start(866, 500); // 800 tick places at step 1, 780 after the right blank
    chart.SetSymbol(kCode, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    EXPECT_TRUE(chart.IsFollowing());
    EXPECT_EQ(chart.m_nShown, 780);
    EXPECT_EQ(LastSeq(), 3000);
    EXPECT_TRUE(Continuous());

    chart.PageBack();
    EXPECT_FALSE(chart.IsFollowing());
    EXPECT_EQ(chart.m_nShown, 780);
    EXPECT_EQ(LastSeq(), 3000 - 780) << "the page before ends just before the old first tick";
    EXPECT_TRUE(Continuous());

    // Zoom keeps the last shown tick at the right end.
    const int last = LastSeq();
    chart.ZoomIn();
    EXPECT_DOUBLE_EQ(chart.m_dTickStep, 2.0);
    EXPECT_EQ(LastSeq(), last);
    EXPECT_EQ(chart.m_nShown, 400 - 20);
    chart.ZoomOut();
    chart.ZoomOut();
    EXPECT_DOUBLE_EQ(chart.m_dTickStep, 0.5);
    EXPECT_EQ(LastSeq(), last);
    EXPECT_EQ(chart.m_nShown, 1600 - 20);
    chart.ZoomIn();

    // Back to the start: the last page runs into the oldest tick and comes
    // back whole from the other end.
    for (int k = 0; k < 5; ++k) chart.PageBack();
    EXPECT_EQ(FirstSeq(), 1);
    EXPECT_EQ(chart.m_nShown, 780);
    EXPECT_TRUE(Continuous());
    // Forward to the end: the newest full window, which then follows.
    for (int k = 0; k < 5; ++k) chart.PageForward();
    EXPECT_TRUE(chart.IsFollowing());
    EXPECT_EQ(LastSeq(), 3000);
    EXPECT_EQ(chart.m_nShown, 780);
    const int loads = chart.m_nLoads;
    chart.PageForward();
    EXPECT_EQ(chart.m_nLoads, loads) << "paging forward while following does nothing";

    // Following stays following through a zoom.
    chart.ZoomIn();
    EXPECT_TRUE(chart.IsFollowing());
    EXPECT_EQ(LastSeq(), 3000);
}

TEST_F(TickChart, ZoomLimitsAndAOneTickWindowWithTheExcludeFlag)
{
    SaveTicks(kCode, 1, 40000, Saw);
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    // In: refused once 30 or fewer places remain after the right blank.
    for (int k = 0; k < 10; ++k) chart.ZoomIn();
    EXPECT_DOUBLE_EQ(chart.m_dTickStep, 16.0) << "800/16 - 20 = 30 places: no further";
    EXPECT_LE(chart.GetPlotTickCapacity() - chart.m_nBlank, 30);
    // Out: refused with 8000 or more places.
    for (int k = 0; k < 12; ++k) chart.ZoomOut();
    EXPECT_DOUBLE_EQ(chart.m_dTickStep, 0.0625);
    EXPECT_GE(chart.GetPlotTickCapacity() - chart.m_nBlank, 8000);
    EXPECT_EQ(chart.m_nShown, 12800 - 20);
    EXPECT_TRUE(Continuous());

    // A window of exactly one tick that excludes it shows nothing.
    SaveTicks(kOther, 7, 7, Saw);
    chart.SetSymbol(kOther, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    EXPECT_EQ(chart.m_nShown, 1);
    EXPECT_FALSE(chart.SetAnchor(-1, 0, 0)) << "unchanged values load nothing";
    // The page before the only tick is empty: the load comes back from the
    // other end with that tick, and follows it.
    EXPECT_TRUE(chart.SetAnchor(7, 1, 0));
    EXPECT_EQ(chart.m_nShown, 1);
    EXPECT_TRUE(chart.IsFollowing());
    chart.SetActive(FALSE);
    EXPECT_FALSE(chart.LoadData(TRUE, FALSE)) << "an inactive chart never loads";
    EXPECT_EQ(chart.m_nShown, -1);
}

TEST_F(TickChart, RightBlankNearTheStartOfTheDay)
{
    SaveTicks(kCode, 1, 50, Saw); // fewer ticks than the plot holds
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    EXPECT_EQ(chart.m_nShown, 50);
    EXPECT_EQ(chart.m_nBlank, 20);
    // Off: the window starts 20 places before the first shown tick, which
    // lies before the first tick of the day: it starts at the oldest one.
    chart.SetRightBlank(0);
    EXPECT_EQ(chart.m_nBlank, 0);
    ASSERT_TRUE(chart.HasTicks());
    EXPECT_EQ(FirstSeq(), 1);
    EXPECT_EQ(LastSeq(), 50);
    EXPECT_TRUE(chart.IsFollowing());
    // On again: fewer ticks than the plot's places: the blank stays off.
    chart.SetRightBlank(20);
    EXPECT_EQ(chart.m_nBlank, 0);
    EXPECT_EQ(LastSeq(), 50);

    // The page's toolbar switch arrives through the layout call.
    SaveTicks(kCode, 51, 2000, Saw);
    chart.UpdateData(int(kCode), FALSE);
    ASSERT_EQ(chart.m_nShown, 800);
    chart.m_nRightBlank = 20;
    chart.RecalcLayout();
    EXPECT_EQ(chart.m_nBlank, 20);
    EXPECT_EQ(chart.m_nShown, 780);
    EXPECT_EQ(LastSeq(), 2000);
    EXPECT_TRUE(chart.IsFollowing());

    // A resize never leaves the blank as wide as the plot.
    chart.OnSize(80, 500); // 14 places
    EXPECT_EQ(chart.m_nBlank, 12);
    EXPECT_TRUE(chart.m_bReloadPending) << "a width change reloads at the next timer tick";
    chart.OnTimer(CTickWnd::kReloadTimer);
    EXPECT_FALSE(chart.m_bReloadPending);
    EXPECT_EQ(chart.m_nShown, 2);
}

TEST_F(TickChart, StripDragScrollsAndNeverReadsPastTheLoadedTicks)
{
    SaveTicks(kCode, 1, 3000, Saw);
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    const int y = chart.m_nTimeStripTop + 5;
    auto drag = [&](int from, int to) {
        chart.OnLButtonDown(CPoint(from, y));
        ASSERT_TRUE(chart.m_bStripDrag);
        chart.OnMouseMove(CPoint(to, y));
        chart.OnLButtonUp(CPoint(to, y));
        EXPECT_FALSE(chart.m_bStripDrag);
    };
    // Right with a right blank: the blank shrinks and older ticks come in.
    drag(400, 410);
    EXPECT_EQ(chart.m_nBlank, 10);
    EXPECT_TRUE(Continuous());
    // Left while following: the blank grows; the window's anchor is a tick
    // the load brought, or the newest.
    drag(400, 370);
    EXPECT_EQ(chart.m_nBlank, 40);
    EXPECT_TRUE(chart.HasTicks());
    EXPECT_TRUE(Continuous());
    for (int i = chart.FirstShown(); i <= chart.LastShown(); ++i) ASSERT_GT(Seq(i), 0) << "no empty record shown";
    // Right by more than a window with nothing blank: one window back.
    chart.SetRightBlank(0);
    ASSERT_EQ(chart.m_nBlank, 0);
    const int first = FirstSeq();
    drag(100, 100 + 805);
    EXPECT_EQ(LastSeq(), first - 1);
    // Left past the blank's limit: it stops two places short of the plot.
    chart.SetAnchor(-1, 0, 0);
    chart.m_nBlank = 5;
    drag(800, 0);
    EXPECT_EQ(chart.m_nBlank, chart.GetPlotTickCapacity() - 2);
}

TEST_F(TickChart, ALiveTickMovesTheLastPointAndAnotherProductsPageIsDropped)
{
    SaveTicks(kCode, 1, 1000, Saw);
    SaveTicks(kOther, 1, 1000, [](uint32_t) { return 30.0f; });
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    ASSERT_EQ(LastSeq(), 1000);
    tagKQuoteRecord q{};
    q.nCodeId = kCode;
    q.nTime = kStart + 4000;
    q.fPrice = 2003.25f;
    q.fCurVolume = 4;
    ASSERT_TRUE(data->m_detail.AddQuoteTick(kCode, &q));
    chart.UpdateData(int(kCode), FALSE);
    EXPECT_EQ(LastSeq(), 1001);
    EXPECT_FLOAT_EQ(chart.ShownTick(chart.LastShown()).price, 2003.25f);
    EXPECT_EQ(chart.m_nShown, 780);
    EXPECT_GE(chart.m_panes[0].dMax, 2003.25);

    // Scrolled back, a new tick does not move the window.
    chart.PageBack();
    const int last = LastSeq();
    q.nTime += 3;
    ASSERT_TRUE(data->m_detail.AddQuoteTick(kCode, &q));
    chart.UpdateData(int(kCode), FALSE);
    EXPECT_EQ(LastSeq(), last);

    // Ticks of the old product arriving after the change never show.
    chart.SetSymbol(kOther, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    SaveTicks(kCode, 1002, 1100, Saw);
    chart.UpdateData(int(kCode), FALSE);
    EXPECT_EQ(chart.m_nId, kOther);
    EXPECT_FLOAT_EQ(chart.ShownTick(chart.LastShown()).price, 30.0f);
    EXPECT_EQ(LastSeq(), 1000);
}

// A sub-pane's indicator keeps its compiled formula from one load to the
// next. Every load's values are those of a fresh compile over the same
// window, and a formula or parameter changed while the chart shows it gives
// the new values at once: at the next load, or when the chart is told.
TEST_F(TickChart, AShownIndicatorsChangedFormulaOrParameterGivesItsNewValues)
{
    ShowSawDayWithAnAverage();
    ASSERT_TRUE(chart.HasTicks());
    const tagChartIndicator& ind = *chart.m_subIndicators[0];
    ASSERT_TRUE(ind.HasLines());
    ASSERT_TRUE(ind.result.run);

    auto shownLast = [&] { return ind.result.lines[0].values[size_t(chart.LastShown())]; };
    auto meanOfLast = [&](int n) {
        double sum = 0;
        for (int i = chart.LastShown() - n + 1; i <= chart.LastShown(); ++i) sum += chart.ShownTick(i).price;
        return sum / n;
    };
    auto expectFresh = [&](const char* step) {
        auto fresh = std::make_unique<tagPaneIndicator>();
        ASSERT_TRUE(data->m_detail.ComputeFormula(u"AVG", chart.m_ticks, chart.FirstShown(), chart.LastShown() + 1,
                                                  *fresh))
            << step;
        ASSERT_EQ(ind.result.lineCount, fresh->lineCount) << step;
        const tagIndicatorLine& a = ind.result.lines[0];
        const tagIndicatorLine& b = fresh->lines[0];
        ASSERT_EQ(a.series.b, b.series.b) << step;
        ASSERT_EQ(a.series.e, b.series.e) << step;
        EXPECT_EQ(a.minValue, b.minValue) << step;
        EXPECT_EQ(a.maxValue, b.maxValue) << step;
        int differ = 0;
        for (int i = b.series.b; i <= b.series.e; ++i) differ += a.values[size_t(i)] != b.values[size_t(i)] ? 1 : 0;
        EXPECT_EQ(differ, 0) << step;
    };
    EXPECT_NEAR(shownLast(), meanOfLast(5), 1e-9);
    expectFresh("shown");
    const int before = LastSeq();
    chart.PageBack();
    ASSERT_LT(LastSeq(), before);
    EXPECT_NEAR(shownLast(), meanOfLast(5), 1e-9);
    expectFresh("a page back");
    chart.PageBack();
    expectFresh("two pages back");
    // Loads run the formula compiled when it was set.
    EXPECT_EQ(ind.result.run->compiles, 1);

    // The parameter changes and nothing tells the chart: the next load has it.
    data->m_kline.FindFormula(u"AVG")->m_block.paramDefault[0] = 10;
    chart.PageForward();
    EXPECT_NEAR(shownLast(), meanOfLast(10), 1e-9);
    expectFresh("the parameter changed");

    // The editor saves another text in the record's place and tells the chart.
    data->m_kline.ReplaceFormula(testsupport::Formula(u"AVG", u"A:CLOSE*2;", false));
    chart.OnFormulasChanged();
    ASSERT_TRUE(ind.HasLines());
    EXPECT_DOUBLE_EQ(shownLast(), 2.0 * chart.ShownTick(chart.LastShown()).price);
    expectFresh("the text changed");
    chart.PageForward();
    EXPECT_DOUBLE_EQ(shownLast(), 2.0 * chart.ShownTick(chart.LastShown()).price);
    expectFresh("a page forward");
}

TEST_F(TickChart, PriceRangeInThreesAndGridLevelsOnLowPanes)
{
    struct Case
    {
        float low, high;
        double max;
    } cases[] = {
        {2000.00f, 2000.07f, 2000.09}, // 7 units become 9
        {2000.00f, 2000.06f, 2000.06}, // 6 stay 6
        {2000.00f, 2000.00f, 2000.00}, // a flat window
    };
    Start(866, 500);
    for (const Case& c : cases) {
        data->m_detail.Clear();
        SaveTicks(kCode, 1, 100, [&](uint32_t i) { return i == 50 ? c.high : c.low; });
        chart.SetSymbol(kCode, FALSE);
        chart.m_nDigits = 2; // the trade data would say so
        chart.UpdateData(int(kCode), FALSE);
        ASSERT_TRUE(chart.HasTicks());
        EXPECT_NEAR(chart.m_panes[0].dMin, c.low, 1e-6);
        EXPECT_NEAR(chart.m_panes[0].dMax, c.max, 1e-6) << c.high;
    }
    EXPECT_DOUBLE_EQ(CTickWnd::RoundValueToDigits(2.995, 2, 1), 3.0) << "within 0.01 of the next unit";
    EXPECT_DOUBLE_EQ(CTickWnd::RoundValueToDigits(1.2349, 2, -1), 1.23);

    // Grid lines per pane: (height - 19) / 30; the low ones get none and paint.
    chart.SetVisiblePaneCount(5);
    for (int k = 0; k < kChartPaneCount; ++k)
        EXPECT_EQ(chart.m_panes[k].nGridLines, std::max(0, (chart.m_panes[k].nHeight - 19) / 30)) << k;
    chart.OnSize(866, 200);
    bool low = false;
    for (int k = 0; k < kChartPaneCount; ++k) low = low || chart.m_panes[k].nGridLines == 0;
    EXPECT_TRUE(low) << "panes of 34 px get no evenly spaced levels";
    const QImage img = Render();
    EXPECT_FALSE(img.isNull());

    // A splitter dragged down gives the price pane more room, and the time
    // strip moves with the price pane's bottom.
    chart.OnSize(866, 600);
    chart.SetVisiblePaneCount(2);
    const int strip = chart.m_nTimeStripTop, top = chart.m_panes[1].nSplitterTop;
    host.MoveWnd(&chart.m_panes[1].splitter, CRect(0, top + 20, 866, top + 21));
    chart.OnSplitterMoved(1);
    EXPECT_EQ(chart.m_nTimeStripTop, strip + 20);
    EXPECT_EQ(chart.m_nTimeStripTop, chart.GetPaneTop(0) + chart.m_panes[0].nHeight + 1);
}

TEST_F(TickChart, LayoutBlobKeepsCrossHairStepAndDrawingsAndRefusesDamage)
{
    Start(866, 500);
    // The defaults: the price pane and MACD; four names, 256 bytes plus the name.
    EXPECT_EQ(chart.m_subIndicators[0]->strName, u"MACD");
    EXPECT_EQ(chart.CalcLayoutBlobSize(FALSE), 256 + 8);
    for (auto& ind : chart.m_subIndicators) ind->strName.Empty();
    EXPECT_EQ(chart.CalcLayoutBlobSize(FALSE), 256);
    chart.m_subIndicators[0]->strName = u"MACD";

    chart.m_bCrossHair = 1;
    chart.m_dTickStep = 4.0;
    IKLineDrawingManager::tagObject o{};
    o.head.nType = 3;
    o.head.nBeginTime = kStart;
    o.head.fBeginPrice = 2001.5f;
    o.head.dEndOffset = 2.5;
    o.head.crColor = RGB(1, 2, 3);
    o.strText = u"note";
    chart.m_keptDrawings[2].push_back(o);
    o.strText.Empty();
    chart.m_keptDrawings[0].push_back(o);
    const int size = chart.CalcLayoutBlobSize(TRUE);
    EXPECT_EQ(size, 264 + 158 + 8 + 158);
    std::vector<uint8_t> blob(size_t(size), 0xCD);
    chart.WriteLayoutBlob(blob.data());

    CVirtualScreen host2;
    ASSERT_TRUE(host2.CreateWnd(nullptr, CRect(0, 0, 866, 500), u"", true));
    for (int layer : {0, 1, 2}) host2.AddLayer(layer);
    CTickWnd other;
    host2.AddWnd(&other, nullptr, TRUE, CRect(0, 0, 866, 500));
    other.m_bCrossHair = 0;
    other.SetVisiblePaneCount(4);
    ASSERT_TRUE(other.ApplyLayoutBlob(blob.data(), blob.size()));
    EXPECT_EQ(other.m_bCrossHair, 1);
    EXPECT_DOUBLE_EQ(other.m_dTickStep, 4.0);
    EXPECT_EQ(other.GetVisiblePaneCount(), 2) << "pane records bring the default set";
    EXPECT_EQ(other.m_subIndicators[0]->strName, u"MACD");
    ASSERT_EQ(other.m_keptDrawings[2].size(), 1u);
    EXPECT_EQ(other.m_keptDrawings[2][0].strText, u"note");
    EXPECT_EQ(other.m_keptDrawings[2][0].head.crColor, RGB(1, 2, 3));
    EXPECT_DOUBLE_EQ(other.m_keptDrawings[2][0].head.dEndOffset, 2.5);
    ASSERT_EQ(other.m_keptDrawings[0].size(), 1u);
    EXPECT_TRUE(other.m_keptDrawings[0][0].strText.IsEmpty());

    // A step the zoom cannot reach comes back as 1.0.
    for (double bad : {std::nan(""), 1e-9, 0.0, -2.0, 1e6}) {
        std::vector<uint8_t> b = blob;
        std::memcpy(b.data() + 12 + 8, &bad, 8);
        ASSERT_TRUE(other.ApplyLayoutBlob(b.data(), b.size()));
        EXPECT_DOUBLE_EQ(other.m_dTickStep, 1.0) << bad;
    }
    // Damaged blobs are refused whole: the defaults apply.
    auto refused = [&](std::vector<uint8_t> b) {
        other.m_bCrossHair = 1;
        other.m_dTickStep = 8.0;
        const bool ok = other.ApplyLayoutBlob(b.data(), b.size());
        return !ok && other.m_bCrossHair == 0 && other.m_dTickStep == 1.0;
    };
    std::vector<uint8_t> cut(blob.begin(), blob.end() - 3);
    EXPECT_TRUE(refused(cut)) << "cut short";
    std::vector<uint8_t> tag = blob;
    const int32_t nine = 9;
    std::memcpy(tag.data() + 8, &nine, 4);
    EXPECT_TRUE(refused(tag)) << "unknown tag";
    std::vector<uint8_t> longer = blob;
    const int32_t huge = 1 << 30;
    std::memcpy(longer.data(), &huge, 4);
    EXPECT_TRUE(refused(longer)) << "a record beyond the blob";
    std::vector<uint8_t> pane = blob;
    const int32_t seven = 7;
    std::memcpy(pane.data() + size_t(size - 158 - 158 - 8) + 12 + 132, &seven, 4);
    EXPECT_TRUE(refused(pane)) << "a drawn object's pane outside 0-4";
    std::vector<uint8_t> text = blob;
    const int32_t odd = 1001;
    std::memcpy(text.data() + size_t(264) + 12 + 4, &odd, 4);
    EXPECT_TRUE(refused(text)) << "a text length beyond its record";

    // A new chart starts from the last layout any tick chart stored.
    chart.m_dTickStep = 2.0;
    chart.m_bCrossHair = 1;
    chart.WriteLayoutBlob(nullptr);
    CTickWnd third;
    host2.AddWnd(&third, nullptr, TRUE, CRect(0, 0, 866, 500));
    EXPECT_DOUBLE_EQ(third.m_dTickStep, 2.0);
    EXPECT_EQ(third.m_bCrossHair, 1);
}

// The time strip's labels are copied glyph by glyph over the background:
// the picture is the one the general text drawing gives (the text cache off
// lays every text out afresh), pixel for pixel.
TEST_F(TickChart, TheTimeStripFromGlyphsMatchesTextsLaidOutAfresh)
{
    SaveTicks(kCode, 1, 2000, Saw);
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    const QImage glyphs = Render();
    gdi::SetTextCacheEnabled(false);
    const QImage laidOut = Render();
    gdi::SetTextCacheEnabled(true);
    ASSERT_EQ(glyphs.size(), laidOut.size());
    int differ = 0, inked = 0;
    const int top = chart.m_nTimeStripTop;
    for (int y = 0; y < glyphs.height(); ++y)
        for (int x = 0; x < glyphs.width(); ++x) {
            differ += glyphs.pixel(x, y) != laidOut.pixel(x, y) ? 1 : 0;
            if (y > top && y < top + CTickWnd::kTimeStrip && x > kAxisColumn && x < glyphs.width() - kAxisColumn)
                inked += Pixel(glyphs, x, y) != chart.Colours().background ? 1 : 0;
        }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 100) << "the strip holds labels";
}

// The axis labels of a whole repaint stand on the plain ground and are
// copied from pictures of their digits; a repaint of several rectangles
// draws them through the painter, unclipped. Both give the same picture, on
// either side, for the price pane and a sub-pane.
TEST_F(TickChart, AxisLabelsFromGlyphsMatchThoseDrawnThroughThePainter)
{
    ShowSawDayWithAnAverage();
    ASSERT_TRUE(chart.HasTicks());
    ASSERT_TRUE(chart.m_subIndicators[0]->HasLines());
    // Two rectangles that cover all but the last pixel.
    const CRect a(0, 0, 866, 250), b(0, 250, 865, 500);
    CConfig* cfg = CConfig::GetInstance();
    for (int axisRight : {0, 1}) {
        SCOPED_TRACE(axisRight ? "axis right" : "axis left");
        cfg->m_options[kOptionPriceAxisRight] = axisRight;
        chart.RecalcLayout();
        host.InvalidateLayerRect(0, CRect(0, 0, 866, 500));
        const QImage whole = ChartLayer();
        host.InvalidateLayerRect(0, CRect(0, 0, 866, 500));
        ChartLayer();
        host.InvalidateLayerRect(0, a);
        host.InvalidateLayerRect(0, b);
        const QImage parts = ChartLayer();
        const int axisLeft = axisRight ? 866 - kAxisColumn + 1 : 0;
        const COLORREF ground = chart.Colours().background;
        int differ = 0, inked[2] = {0, 0};
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 866; ++x) {
                if (!a.PtInRect(CPoint(x, y)) && !b.PtInRect(CPoint(x, y))) continue;
                differ += parts.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
                // Inside the axis column, away from its border line.
                if (x >= axisLeft && x < axisLeft + kAxisColumn - 1)
                    for (int pane : {0, 1})
                        if (y > chart.GetPanePlotTop(pane) && y < chart.GetPanePlotBottom(pane))
                            inked[pane] += Pixel(whole, x, y) != ground ? 1 : 0;
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(inked[0], 100) << "the price axis holds labels";
        EXPECT_GT(inked[1], 30) << "the sub-pane's axis holds labels";
    }
}

// The background is filled straight into the layer when the repaint is one
// rectangle: in either skin the chart's layer is then the painter's (a
// repaint of two rectangles, where the painter fills), and a repaint of two
// rectangles leaves the background between them as it was.
TEST_F(TickChart, TheBackgroundFillKeepsToTheAreaBeingRepainted)
{
    SaveTicks(kCode, 1, 2000, Saw);
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    ASSERT_LT(chart.m_dTickStep, 3.0) << "the lines are written straight into the layer";
    CColorManager* cm = CColorManager::GetInstance();
    struct SkinBack
    {
        CColorManager* cm;
        int skin;
        ~SkinBack() { CUserUsageHabit::GetInstance()->SetTheme(skin); }
    } back{cm, CUserUsageHabit::GetInstance()->GetTheme()};
    const CRect a(0, 0, 300, 200), b(500, 300, 866, 500);
    auto inside = [&](int x, int y) { return a.PtInRect(CPoint(x, y)) || b.PtInRect(CPoint(x, y)); };
    const CRect all(0, 0, 866, 500);
    for (int skin : {0, 1}) {
        CUserUsageHabit::GetInstance()->SetTheme(1 - skin);
        host.InvalidateLayerRect(0, all);
        const QImage before = ChartLayer();
        CUserUsageHabit::GetInstance()->SetTheme(skin);
        host.InvalidateLayerRect(0, all);
        const QImage whole = ChartLayer(); // one rectangle: filled straight
        CUserUsageHabit::GetInstance()->SetTheme(1 - skin);
        host.InvalidateLayerRect(0, all);
        ChartLayer();
        CUserUsageHabit::GetInstance()->SetTheme(skin);
        host.InvalidateLayerRect(0, a);
        host.InvalidateLayerRect(0, b);
        const QImage parts = ChartLayer();
        // Outside, the pixels that are ground in both skins' pictures.
        const COLORREF groundBefore = Pixel(before, 2, 2), groundNow = Pixel(whole, 2, 2);
        ASSERT_NE(groundBefore, groundNow) << "the skins' grounds differ";
        ASSERT_EQ(groundNow, chart.Colours().background);
        // Nothing outside changes: neither the ground nor the lines, dots and
        // minute lines written straight into the pixels (the box around the
        // two rectangles is not the area being repainted).
        int wrongInside = 0, touchedOutside = 0;
        for (int y = 0; y < parts.height(); ++y)
            for (int x = 0; x < parts.width(); ++x) {
                if (inside(x, y))
                    wrongInside += parts.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
                else
                    touchedOutside += parts.pixel(x, y) != before.pixel(x, y) ? 1 : 0;
            }
        EXPECT_EQ(wrongInside, 0) << "skin " << skin;
        EXPECT_EQ(touchedOutside, 0) << "skin " << skin;
    }
}

// A repaint of the whole chart writes the minute lines with the ground, row
// by row; a repaint of several rectangles writes them column by column after
// it. Both give the same picture, minute lines through every pane included.
TEST_F(TickChart, MinuteLinesWrittenWithTheGroundMatchThoseDrawnAfterIt)
{
    ShowSawDayInThreePanes();
    ASSERT_TRUE(chart.HasTicks());
    ASSERT_LT(chart.m_dTickStep, 3.0) << "the lines are written straight into the layer";
    host.InvalidateLayerRect(0, CRect(0, 0, 866, 500));
    const QImage whole = ChartLayer();
    // Every pixel but the bottom right one, as two rectangles, over a layer
    // wiped first: a pixel the second repaint misses shows.
    const tagLayerBits bits = host.GetLayerBits(0);
    std::memset(bits.pBits, 0, size_t(bits.nWidth) * size_t(bits.nHeight) * 4);
    host.InvalidateLayerRect(0, CRect(0, 0, 866, 499));
    host.InvalidateLayerRect(0, CRect(0, 499, 865, 500));
    const QImage parts = ChartLayer();
    int differ = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x)
            differ += (x != 865 || y != 499) && whole.pixel(x, y) != parts.pixel(x, y) ? 1 : 0;
    EXPECT_EQ(differ, 0);
    // One rectangle inside the chart: the lines with the ground, cut to it.
    std::memset(bits.pBits, 0, size_t(bits.nWidth) * size_t(bits.nHeight) * 4);
    const CRect part(100, 50, 500, 450);
    host.InvalidateLayerRect(0, part);
    const QImage inPart = ChartLayer();
    int wrongInside = 0, touchedOutside = 0;
    for (int y = 0; y < whole.height(); ++y)
        for (int x = 0; x < whole.width(); ++x) {
            if (part.PtInRect(CPoint(x, y)))
                wrongInside += inPart.pixel(x, y) != whole.pixel(x, y) ? 1 : 0;
            else
                touchedOutside += (inPart.pixel(x, y) & 0xFFFFFFu) != 0 ? 1 : 0;
        }
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(touchedOutside, 0);
    // The lines stand in the sub-panes too, above and below the strip.
    const COLORREF grid = chart.Colours().grid;
    int columns = 0;
    const int below = chart.GetPanePlotTop(2) + 5, above = chart.m_nTimeStripTop - 1;
    for (int x = chart.GetLeftAxisWidth(); x < chart.GetPlotRight(); ++x)
        columns += Pixel(whole, x, below) == grid && Pixel(whole, x, above) == grid ? 1 : 0;
    EXPECT_GE(columns, 5) << "minute lines down the chart";
}

// The lines written into the layer are worked out from each column's ticks
// (first, lowest, highest, last): at every tick step, several ticks to a
// column or one tick over several, each tick's own pixel is the line's, in
// the price pane and in an indicator pane.
TEST_F(TickChart, EveryTickLightsItsPixelAtAnyTickStep)
{
    SaveTicks(kCode, 1, 6000, [](uint32_t i) { return 2000.0f + float(std::sin(i * 0.05) * 3 + (i % 7) * 0.01); });
    data->m_kline.ReplaceFormula(testsupport::Formula(
        u"KDJ", u"RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;",
        false, {{u"N", 9}, {u"M1", 3}, {u"M2", 3}}));
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    chart.SetVisiblePaneCount(2);
    chart.m_nSelectedSubPane = 1;
    chart.SetIndicator(u"KDJ");
    for (const double step : {0.25, 1.0, 1.9}) {
        chart.m_dTickStep = step;
        chart.LoadTicks(0, FALSE);
        ASSERT_TRUE(chart.HasTicks());
        const QImage img = Render();
        const tagChartIndicator& ind = *chart.m_subIndicators[0];
        ASSERT_TRUE(ind.HasLines()) << step;
        // The last line of the pane lies over the others.
        const tagIndicatorLine& line = ind.result.lines[ind.result.lineCount - 1];
        int missed = 0, lineMissed = 0, lineChecked = 0;
        for (int i = chart.FirstShown(); i <= chart.LastShown(); ++i) {
            const int x = SnapFloatToIntStrict(chart.IndexToX(i));
            missed += Pixel(img, x, SnapFloatToIntStrict(chart.PriceToY(chart.ShownTick(i).price, 0))) !=
                    chart.Colours().priceLine
                ? 1
                : 0;
            if (i < line.series.b || i > line.series.e || !std::isfinite(line.values[size_t(i)])) continue;
            ++lineChecked;
            lineMissed += Pixel(img, x, SnapFloatToIntStrict(chart.PriceToY(line.values[size_t(i)], 1))) !=
                    COLORREF(line.color)
                ? 1
                : 0;
        }
        EXPECT_EQ(missed, 0) << "step " << step;
        EXPECT_GT(lineChecked, 100) << "step " << step;
        EXPECT_EQ(lineMissed, 0) << "step " << step;
    }
}

// The layer of what follows the mouse holds only the sub-panes' titles while
// the mouse is away: the window shows the chart's layer elsewhere, the
// cross-hair while the mouse is over the plot, and none once it is off the plot.
TEST_F(TickChart, TheWindowShowsTheTitlesAndTheCrossHairOverTheChartsLayer)
{
    ShowSawDayInThreePanes();
    ASSERT_TRUE(chart.HasTicks());
    const QImage before = Render();
    const QImage layer = ChartLayer();
    std::vector<CRect> titles;
    for (int k = 1; k < kChartPaneCount; ++k)
        if (chart.m_panes[k].nVisible)
            titles.emplace_back(chart.GetLeftAxisWidth(), chart.GetPaneTop(k), chart.GetPlotRight(),
                                chart.GetPaneTop(k) + 13);
    ASSERT_EQ(titles.size(), 2u);
    int titlePixels = 0, otherDiffer = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            bool inTitle = false;
            for (const CRect& t : titles) inTitle = inTitle || t.PtInRect(CPoint(x, y));
            if (inTitle)
                titlePixels += Pixel(before, x, y) != Pixel(layer, x, y) ? 1 : 0;
            else
                otherDiffer += Pixel(before, x, y) != Pixel(layer, x, y) ? 1 : 0;
        }
    EXPECT_GT(titlePixels, 0) << "the titles show";
    EXPECT_EQ(otherDiffer, 0) << "elsewhere the chart's layer shows";

    chart.m_bCrossHair = 1;
    const CPoint p(SnapFloatToIntStrict(chart.IndexToX(chart.FirstShown() + 100)), chart.GetPanePlotTop(0) + 40);
    chart.OnMouseEnter();
    chart.OnMouseMove(p);
    const int y = chart.GetPanePlotTop(0) + 120;
    QImage img = widgettest::Grab(host.GetWidget());
    EXPECT_EQ(Pixel(img, p.x, y), chart.Colours().crossHair);
    chart.OnMouseMove(CPoint(2, p.y)); // over the axis, out of the plot
    img = widgettest::Grab(host.GetWidget());
    EXPECT_EQ(Pixel(img, p.x, y), Pixel(before, p.x, y));
    EXPECT_EQ(Pixel(img, p.x + 40, p.y), Pixel(before, p.x + 40, p.y));
}

TEST_F(TickChart, TheTimeStripIsFramedInTheKLineChartsStripColour)
{
    SaveTicks(kCode, 1, 2000, Saw);
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    const QImage img = Render();
    const COLORREF frame = CConfig::GetInstance()->m_curColors[4];
    ASSERT_NE(frame, chart.Colours().background);
    const int top = chart.m_nTimeStripTop, x = chart.GetLeftAxisWidth() + 3;
    EXPECT_EQ(Pixel(img, x, top), frame) << "upper border";
    EXPECT_EQ(Pixel(img, x, top + CTickWnd::kTimeStrip), frame) << "lower border";
}

TEST_F(TickChart, ThePictureEndsAtTheLastPriceAndTheCrossHairShowsTheTick)
{
    SaveTicks(kCode, 1, 2000, Saw);
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    const QImage img = Render();
    const int last = chart.LastShown();
    const int x = SnapFloatToIntStrict(chart.IndexToX(last));
    const int y = SnapFloatToIntStrict(chart.PriceToY(chart.ShownTick(last).price, 0));
    const COLORREF line = chart.Colours().priceLine;
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 0; ++dx) found = found || Pixel(img, x + dx, y + dy) == line;
    EXPECT_TRUE(found) << "the last point at " << x << "," << y;
    EXPECT_NE(Pixel(img, x + 5, y), line) << "nothing right of the last tick";
    QDir().mkpath(RAVN5_TEST_OUTPUT_DIR);
    img.save(QString(RAVN5_TEST_OUTPUT_DIR) + "/tick-chart.png");

    // The cross-hair on a tick: the information box names it.
    chart.m_bCrossHair = 1;
    const int i = chart.FirstShown() + 100;
    const CPoint p(SnapFloatToIntStrict(chart.IndexToX(i)), chart.GetPanePlotTop(0) + 40);
    chart.OnMouseEnter();
    chart.OnMouseMove(p);
    EXPECT_EQ(chart.XToIndex(chart.m_dCrossX), i);
    ASSERT_EQ(chart.m_infoBox.size(), 14u) << "kind 2 shows the volume lines";
    CString price;
    FormatFloatPrice(price, chart.m_nDigits, chart.ShownTick(i).price, false);
    EXPECT_EQ(chart.m_infoBox[5].strText, price);
    EXPECT_EQ(chart.m_infoBox[0].strText, LoadLangText(6108));
    EXPECT_EQ(chart.XToIndex(chart.GetLeftAxisWidth() + 2.995 * chart.m_dTickStep), chart.FirstShown() + 3);

    // Market kinds 4 and 8 have no volume: ten lines, and a volume pane of 0 to 0.
    constexpr DWORD kForex = 0x333031;
    data->m_dict.SaveDictItem(kForex, Record(u"EURUSD", 8));
    SaveTicks(kForex, 1, 500, Saw);
    chart.SetSymbol(kForex, FALSE);
    chart.m_subIndicators[1]->strName = u"VOL";
    chart.ShowPane(2, TRUE);
    ASSERT_TRUE(chart.HasTicks());
    EXPECT_EQ(chart.m_panes[2].dMax, 0.0);
    chart.OnMouseMove(CPoint(p.x + 1, p.y));
    EXPECT_EQ(chart.m_infoBox.size(), 10u);
    chart.SetSymbol(kCode, FALSE);
    chart.OnMouseMove(p);
    ASSERT_EQ(chart.XToIndex(chart.m_dCrossX), i);

    // Keys step the cross-hair; at the first tick with no older data, Left does nothing.
    chart.OnKeyDown(VK_RIGHT);
    EXPECT_EQ(chart.XToIndex(chart.m_dCrossX), i + 1);
    chart.OnKeyDown(VK_LEFT);
    chart.OnKeyDown(VK_LEFT);
    EXPECT_EQ(chart.XToIndex(chart.m_dCrossX), i - 1);
}

// The sub-pane title's hot spots: the mouse lights the one under it (and no
// other), a click on a line's switches that line off and on again.
TEST_F(TickChart, TitleHotSpotsLightUnderTheMouseAndSwitchTheirLine)
{
    SaveTicks(kCode, 1, 2000, Saw);
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    chart.SetVisiblePaneCount(2);
    ASSERT_TRUE(chart.HasTicks());
    // The title's spots as a two-line indicator has them: its name, then its lines.
    std::vector<tagPaneHotSpot>& spots = chart.m_panes[1].hotSpots;
    spots.clear();
    const int top = chart.GetPaneTop(1), left = chart.GetLeftAxisWidth();
    for (int i = 0; i < 3; ++i) {
        tagPaneHotSpot s;
        s.rect = {left + 60 * i, top, left + 60 * i + 50, top + 13};
        s.bNameEntry = i == 0 ? 1 : 0;
        spots.push_back(s);
    }
    const CRect line(spots[1].rect);
    const CPoint on(line.left + 5, (line.top + line.bottom) / 2);
    chart.OnMouseEnter();
    chart.OnMouseMove(on);
    EXPECT_TRUE(spots[1].bHover);
    EXPECT_FALSE(spots[0].bHover);
    chart.OnLButtonDown(on);
    chart.OnLButtonUp(on);
    EXPECT_FALSE(spots[1].bShown);
    chart.OnLButtonDown(on);
    chart.OnLButtonUp(on);
    EXPECT_TRUE(spots[1].bShown);
    EXPECT_TRUE(spots[2].bShown) << "only the line clicked";
    chart.OnMouseMove(CPoint(on.x, chart.GetPanePlotBottom(0) - 5));
    EXPECT_FALSE(spots[1].bHover) << "the mouse left it";
}

// The cross-hair's information box stands at the plot's left until the
// cursor comes near it, then at the right, and is painted where it stands:
// below the title line, whose date and values stay readable.
TEST_F(TickChart, TheInfoBoxChangesSidesAwayFromTheCursor)
{
    SaveTicks(kCode, 1, 2000, Saw);
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    chart.m_bCrossHair = 1;
    chart.OnMouseEnter();
    const int y = chart.GetPanePlotTop(0) + 60;
    const int left = chart.GetLeftAxisWidth(), right = chart.GetPlotRight() - 65;
    const COLORREF fill = chart.Colours().infoFill;
    const int top = chart.GetPanePlotTop(0), title = chart.GetPaneTop(0);
    chart.OnMouseMove(CPoint(left + 30, y));
    ASSERT_FALSE(chart.m_infoBox.empty());
    QImage img = Render();
    EXPECT_FALSE(chart.m_bInfoBoxLeft);
    EXPECT_EQ(Pixel(img, right + 2, top + 2), fill) << "near the left the box stands right";
    EXPECT_NE(Pixel(img, left + 2, top + 2), fill);
    chart.OnMouseMove(CPoint(right + 10, y));
    img = Render();
    EXPECT_TRUE(chart.m_bInfoBoxLeft);
    EXPECT_EQ(Pixel(img, left + 2, top + 2), fill) << "near the right the box stands left";
    EXPECT_NE(Pixel(img, right + 2, top + 2), fill);
    for (int yy = title; yy < top; ++yy)
        EXPECT_NE(Pixel(img, left + 2, yy), fill) << "the box covers the title line at row " << yy;
}

// When the last, buying and selling prices lie close together, their labels
// on the price axis stand apart: none covers part of another, wherever the
// axis and its labels stand.
TEST_F(TickChart, PriceLabelsOfCloseQuotesDoNotCoverEachOther)
{
    SaveTicks(kCode, 1, 2000, Saw);
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    ASSERT_TRUE(chart.HasTicks());
    CConfig* cfg = CConfig::GetInstance();
    const float last = 2000.2f; // mid-range of the saw: room above and below
    chart.m_quote.nFilled = 1;
    for (const int axisRight : {0, 1})
        for (const int labelsBeside : {0, 1})
            for (const float spread : {0.0f, 0.01f, 0.03f}) {
                cfg->m_options[kOptionPriceAxisRight] = axisRight;
                cfg->m_options[kOptionChartAxisLabels] = labelsBeside;
                chart.m_quote.SetF(5, last);
                chart.m_quote.SetF(10, last);
                chart.m_quote.SetF(11, last + spread);
                Render();
                const std::vector<CRect>& labels = chart.m_quoteLabels;
                const int drawn = axisRight && labelsBeside ? 3 : 2; // the selling price only in that place
                ASSERT_EQ(int(labels.size()), drawn) << "axis " << axisRight << ", labels " << labelsBeside;
                for (size_t i = 0; i < labels.size(); ++i)
                    for (size_t j = i + 1; j < labels.size(); ++j) {
                        CRect overlap;
                        EXPECT_FALSE(overlap.IntersectRect(labels[i], labels[j]))
                            << "labels " << i << " and " << j << " overlap; axis " << axisRight << ", labels "
                            << labelsBeside << ", spread " << spread << ": (" << labels[i].left << ","
                            << labels[i].top << "," << labels[i].right << "," << labels[i].bottom << ") and ("
                            << labels[j].left << "," << labels[j].top << "," << labels[j].right << ","
                            << labels[j].bottom << ")";
                    }
                for (const CRect& rc : labels) {
                    EXPECT_GE(rc.top, chart.GetPanePlotTop(0));
                    EXPECT_LE(rc.bottom, chart.GetPanePlotBottom(0));
                }
            }
}

// With the cross-hair on, a sub-pane's title shows the values at the tick
// under it: its line entries (hot spots) are measured at that tick, so that
// a longer value pushes the next entry along instead of running into it.
TEST_F(TickChart, TitleEntriesFollowTheTickTheCrossHairShows)
{
    // Two lines about the sawtooth's middle: their values change sign, and
    // the width of their texts with it.
    SaveTicks(kCode, 1, 2000, Saw);
    data->m_kline.ReplaceFormula(testsupport::Formula(u"TWO", u"A:CLOSE-2000.2;B:2000.2-CLOSE;", false));
    Start(866, 500);
    chart.SetSymbol(kCode, FALSE);
    chart.SetVisiblePaneCount(2);
    chart.m_nSelectedSubPane = 1;
    chart.SetIndicator(u"TWO");
    ASSERT_TRUE(chart.HasTicks());
    chart.m_bCrossHair = 1;
    chart.OnMouseEnter();
    Render();
    auto spots = [&] {
        std::vector<CRect> rects;
        for (const tagPaneHotSpot& s : chart.m_panes[1].hotSpots) rects.push_back(s.rect);
        return rects;
    };
    const std::vector<CRect> atLast = spots();
    ASSERT_GT(atLast.size(), 2u) << "the title has its name and at least two lines";
    bool moved = false;
    const int y = chart.GetPanePlotTop(0) + 60;
    for (int x = chart.GetLeftAxisWidth() + 5; x < chart.GetPlotRight() - 5 && !moved; x += 7) {
        chart.OnMouseMove(CPoint(x, y));
        Render();
        moved = spots() != atLast;
    }
    EXPECT_TRUE(moved) << "the entries stayed where the last tick's values put them";
}

// A new tick changes the values the title shows at the newest tick, and the
// width of their texts with them: the title's entries are measured again, so
// that a value grown longer (a chart restored before its ticks came showed
// "a:0") pushes the next entry along instead of running under its check box.
// They stand where a chart opened on the same ticks puts them.
TEST_F(TickChart, TitleEntriesFollowTheValuesANewTickBrings)
{
    SaveTicks(kCode, 1, 1000, Saw); // the last at 2000.00
    data->m_kline.ReplaceFormula(testsupport::Formula(u"WIDE", u"A:(CLOSE-2000)*1000;B:CLOSE;", false));
    const auto titled = [](CVirtualScreen& screen, CTickWnd& c) {
        c.SetSymbol(kCode, FALSE);
        c.SetVisiblePaneCount(2);
        c.m_nSelectedSubPane = 1;
        c.SetIndicator(u"WIDE");
        screen.InvalidateLayerRect(0, CRect(0, 0, 4000, 4000));
        widgettest::Grab(screen.GetWidget());
    };
    // Each entry's left and right edges.
    const auto spots = [](const CTickWnd& c) {
        std::vector<std::pair<int, int>> edges;
        for (const tagPaneHotSpot& s : c.m_panes[1].hotSpots) edges.emplace_back(s.rect.left, s.rect.right);
        return edges;
    };
    Start(866, 500);
    titled(host, chart);
    // The store's notice of those ticks: the chart's first data.
    chart.UpdateData(int(kCode), FALSE);
    Render();
    ASSERT_TRUE(chart.HasTicks());
    const auto atZero = spots(chart);
    ASSERT_EQ(atZero.size(), 3u) << "the name and two lines";

    tagKQuoteRecord q{};
    q.nCodeId = kCode;
    q.nTime = kStart + 4000;
    q.fPrice = 2003.25f; // a:3250.00
    q.fCurVolume = 4;
    ASSERT_TRUE(data->m_detail.AddQuoteTick(kCode, &q));
    chart.UpdateData(int(kCode), FALSE);
    Render();

    CVirtualScreen freshHost;
    CTickWnd fresh;
    ASSERT_TRUE(freshHost.CreateWnd(nullptr, CRect(0, 0, 866, 500), u"", true));
    for (int layer : {0, 1, 2}) freshHost.AddLayer(layer);
    freshHost.AddWnd(&fresh, nullptr, TRUE, CRect(0, 0, 866, 500));
    fresh.SetActive(TRUE);
    titled(freshHost, fresh);
    ASSERT_EQ(fresh.ShownTick(fresh.LastShown()).price, 2003.25f);
    ASSERT_NE(spots(fresh), atZero) << "the longer value needs a wider entry";
    EXPECT_EQ(spots(chart), spots(fresh)) << "the entries stayed where the value 0 put them";
}

// Another formula put on a pane (from the switch bar or a menu) titles the
// pane with its own lines at once and after the next load, not with those of
// the formula it replaced.
TEST_F(TickChart, AnotherIndicatorOnAPaneTakesItsOwnLineNames)
{
    SaveTicks(kCode, 1, 600, Saw);
    using testsupport::Formula;
    data->m_kline.ReplaceFormula(Formula(u"MACD", u"DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2;",
                                         false, {}));
    data->m_kline.ReplaceFormula(Formula(
        u"KDJ", u"RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;",
        false, {{u"N", 9}, {u"M1", 3}, {u"M2", 3}}));
    Start();
    chart.SetSymbol(kCode, FALSE);
    chart.SetVisiblePaneCount(2);
    chart.m_nSelectedSubPane = 1;
    const auto names = [&] {
        std::vector<CString> out;
        const tagPaneIndicator& r = chart.m_subIndicators[0]->result;
        for (int l = 0; l < r.lineCount; ++l) out.push_back(r.lines[l].name);
        return out;
    };
    chart.SetIndicator(u"MACD");
    ASSERT_TRUE(chart.HasTicks());
    ASSERT_EQ(names(), (std::vector<CString>{u"dif", u"dea", u"macd"}));
    chart.SetIndicator(u"KDJ");
    EXPECT_EQ(names(), (std::vector<CString>{u"k", u"d", u"j"}));
    chart.LoadTicks(0, FALSE);
    EXPECT_EQ(names(), (std::vector<CString>{u"k", u"d", u"j"}));
}
