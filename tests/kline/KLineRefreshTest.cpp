// The refresh pipeline: anchored fetches and their retry, request ids, the
// least invalidation on a quote, overlays, and indicators that keep their
// values when the window moves (with the fake source and the real store).
#include "KLineTestUtil.h"

#include "marketdata/Data.h"
#include "marketdata/HistoryTestSupport.h"
#include "widgets/GifPlayer.h"

using namespace klinetest;

TEST_F(ChartTest, FirstFetchTakesTheNewestBarsAndComputesThePanes)
{
    // 101 slots, 20 of them blank: the 81 newest bars.
    ASSERT_FALSE(source.fetches.empty());
    const tagFetch& f = source.fetches.back();
    EXPECT_EQ(f.position, 0u);
    EXPECT_EQ(f.count, -81);
    EXPECT_TRUE(f.newRequest);
    EXPECT_EQ(f.newId, chart.m_ids.nReqId);
    EXPECT_EQ(chart.m_bars.nWindowCount, 81);
    EXPECT_EQ(SeriesIndex(Last().time), 299);
    EXPECT_TRUE(chart.m_bars.bAtNewest);
    // MACD in pane 1 by default, computed over the visible window from the
    // first loaded bar.
    const tagChartIndicator& macd = *chart.m_subIndicators[0];
    EXPECT_EQ(macd.strName, u"MACD");
    ASSERT_EQ(macd.result.lineCount, 3);
    EXPECT_EQ(macd.result.lines[0].series.b, chart.m_bars.nWindowStart);
    EXPECT_EQ(source.computeStarts.back(), 0);
    EXPECT_NE(macd.result.lines[0].color, -1);
    EXPECT_LE(chart.Pane(1).dMin, macd.result.rangeMin);
    EXPECT_GE(chart.Pane(1).dMax, macd.result.rangeMax);
    EXPECT_LE(chart.Pane(0).dMin, chart.m_bars.fLow);
    EXPECT_GE(chart.Pane(0).dMax, chart.m_bars.fHigh);
    // A quote price outside the newest window widens it.
    source.quoteSet = true;
    source.quotePrice = chart.m_bars.fHigh + 50;
    chart.UpdateData(-1, FALSE);
    EXPECT_FLOAT_EQ(chart.m_bars.fHigh, source.quotePrice);
}

TEST_F(ChartTest, PagingAnchorsJustBeforeAndAfterTheWindow)
{
    chart.SetRightBlankBars(0);
    ASSERT_EQ(chart.m_bars.nWindowCount, 101);
    const int firstBefore = SeriesIndex(First().time);
    chart.PageBack();
    const tagFetch& back = source.fetches.back();
    EXPECT_EQ(back.count, -102); // one more for the anchor bar, dropped afterwards
    EXPECT_EQ(SeriesIndex(Last().time), firstBefore - 1);
    EXPECT_EQ(chart.m_bars.nWindowCount, 101);
    EXPECT_EQ(chart.m_nForward, 0);
    EXPECT_EQ(chart.m_nExcludeAnchor, 1);
    const int lastBefore = SeriesIndex(Last().time);
    chart.PageForward();
    EXPECT_EQ(source.fetches.back().count, 102);
    EXPECT_EQ(SeriesIndex(First().time), lastBefore + 1);
    // The same anchor again asks for nothing.
    const size_t fetches = source.fetches.size();
    EXPECT_EQ(chart.SetRequestAnchor(chart.m_nAnchorTime, chart.m_nExcludeAnchor, chart.m_nForward), 0);
    EXPECT_EQ(source.fetches.size(), fetches);
}

TEST_F(ChartTest, AWindowRunningOffTheCachedBarsRetriesTheOtherWay)
{
    chart.SetRightBlankBars(0);
    // Backward from bar 10: only 11 bars there, so the chart fetches forward
    // from the oldest bar it got and keeps the user's anchor.
    const uint32_t anchor = source.series[kCode][10].time;
    const size_t before = source.fetches.size();
    ASSERT_EQ(chart.SetRequestAnchor(anchor, 0, 0), 1);
    ASSERT_EQ(source.fetches.size(), before + 2);
    const tagFetch& retry = source.fetches.back();
    EXPECT_EQ(retry.position, source.series[kCode][0].time);
    EXPECT_EQ(retry.count, 101);
    EXPECT_FALSE(retry.newRequest);
    EXPECT_EQ(SeriesIndex(First().time), 0);
    EXPECT_EQ(chart.m_bars.nWindowCount, 101);
    EXPECT_EQ(chart.m_nAnchorTime, anchor);
    EXPECT_EQ(chart.m_nForward, 0);
}

TEST_F(ChartTest, RequestIdsAreNewForEachRequestAndCancelledWhenHidden)
{
    const int32_t first = chart.m_ids.nReqId;
    chart.ZoomIn();
    EXPECT_GT(chart.m_ids.nReqId, first);
    const int32_t current = chart.m_ids.nReqId;
    chart.SetActive(FALSE);
    ASSERT_FALSE(source.cancels.empty());
    EXPECT_EQ(source.cancels.back(), current);
    // Inactive: nothing is fetched, nothing is shown.
    EXPECT_EQ(chart.Refresh(0, TRUE, TRUE, FALSE), 0);
    EXPECT_EQ(chart.m_bars.nWindowCount, -1);
}

TEST_F(ChartTest, AQuoteInsideTheRangeRepaintsOnlyTheLastBarStrip)
{
    chart.UpdateData(kCode, FALSE); // the first bars: a full recomputation
    const int K = chart.m_bars.nWindowCount;
    auto strip = [&](int pane) {
        const int xFrom = chart.IndexToX(chart.m_bars.nWindowStart + K - 2) + chart.m_nBarWidth / 2;
        const int top = chart.GetPanePlotTop(pane);
        return CRect(xFrom + 1, top + 1, xFrom + 3, top + chart.GetPanePlotHeight(pane) - 1);
    };
    auto middle = [&](int pane) {
        const int x = chart.IndexToX(chart.m_bars.nWindowStart + K / 2);
        return CRect(x, chart.GetPanePlotTop(pane) + 5, x + 3, chart.GetPanePlotTop(pane) + 8);
    };
    // A last close inside the visible range: only the strip of each pane.
    host.PaintLayers();
    for (int p : {0, 1}) chart.Pane(p).nPaintMark = -2;
    tagKLineBar& last = source.series[kCode].back();
    last.close += 0.001f;
    chart.UpdateData(kCode, FALSE);
    for (int p : {0, 1}) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(host.IsLayerRectDirty(0, strip(p)));
        EXPECT_FALSE(host.IsLayerRectDirty(0, middle(p)));
        EXPECT_EQ(chart.Pane(p).nPaintMark, K - 2);
    }
    // A new high of the window: the whole main pane.
    host.PaintLayers();
    last.high = chart.m_bars.fHigh + 10;
    last.close = last.high;
    chart.UpdateData(kCode, FALSE);
    EXPECT_TRUE(host.IsLayerRectDirty(0, middle(0)));
    EXPECT_EQ(chart.Pane(0).nPaintMark, -1);
    // Another product's notification changes nothing.
    host.PaintLayers();
    const size_t fetches = source.fetches.size();
    chart.UpdateData(int(kOtherCode), FALSE);
    EXPECT_EQ(source.fetches.size(), fetches);
    host.InvalidateLayerRect(0, CRect(0, 0, 1, 1)); // the host reports all dirty while nothing is
    EXPECT_FALSE(host.IsLayerRectDirty(0, middle(0)));
}

TEST_F(ChartTest, AnOverlayUsesPercentAndItsNotificationRefreshesOnlyIt)
{
    source.series[kOtherCode] = MakeBars(300, 9, 50);
    chart.AddOverlay(kOtherCode);
    EXPECT_EQ(chart.CoordinateType, 1);
    ASSERT_EQ(chart.m_overlays.size(), 1u);
    EXPECT_GT(chart.m_overlays[0]->bars.nWindowCount, 0);
    // The overlay's bars cover the chart's window, ending at its last bar.
    const tagKLineBarSet& o = chart.m_overlays[0]->bars;
    EXPECT_EQ(o.buffer[size_t(o.nWindowStart + o.nWindowCount - 1)].time, Last().time);
    const int own = source.CountFetches(kCode), other = source.CountFetches(kOtherCode);
    chart.UpdateData(int(kOtherCode), FALSE);
    EXPECT_EQ(source.CountFetches(kCode), own);
    EXPECT_EQ(source.CountFetches(kOtherCode), other + 1);
    // Selecting it in the plot and removing it returns to the linear scale.
    chart.m_pSelectedOverlay = chart.m_overlays[0].get();
    chart.RemoveSelectedOverlay();
    EXPECT_TRUE(chart.m_overlays.empty());
    EXPECT_EQ(chart.CoordinateType, 0);
}

TEST_F(ChartTest, LinkedIntradayChartsFollowAndDailyOnesDoNot)
{
    source.series[kCode] = MakeBars(300); // daily times serve any period here
    CKLineWnd hourly, quarter, daily;
    for (CKLineWnd* c : {&hourly, &quarter, &daily}) {
        c->m_pSource = &source;
        host.AddWnd(c, nullptr, TRUE, CRect(0, 0, 768, 600));
        c->SetActive(TRUE);
    }
    hourly.SetPeriod(KP_HOUR, FALSE);
    quarter.SetPeriod(KP_MIN15, FALSE);
    for (CKLineWnd* c : {&hourly, &quarter, &daily}) {
        c->SetSymbol(kCode, FALSE);
        c->m_bLink = 1;
    }
    hourly.SetRightBlankBars(0);
    hourly.PageBack();
    EXPECT_EQ(quarter.m_nAnchorTime, hourly.m_bars.nFirstTime);
    EXPECT_EQ(quarter.m_nApproximate, 1);
    EXPECT_EQ(quarter.m_nForward, 1);
    EXPECT_EQ(daily.m_nAnchorTime, 0u);
    EXPECT_EQ(hourly.m_bLinkPending, 0);
}

TEST_F(ChartTest, ANoBarsChartPlaysTheLoadingAnimation)
{
    source.series.erase(kCode);
    chart.SetSymbol(kCode, FALSE);
    EXPECT_FALSE(chart.HasBars());
    EXPECT_EQ(chart.m_bars.nWindowCount, -1);
    host.PaintLayers();
    chart.OnTimer(CKLineWnd::kTimerLoading);
    host.InvalidateLayerRect(2, CRect(0, 0, 1, 1)); // the host reports all dirty while nothing is
    const CRect centre(384 - 1, 300 - 1, 384 + 1, 300 + 1);
    // Without a picture file the animation has no size, and the timer
    // marks nothing; with bars it marks nothing either.
    EXPECT_EQ(host.IsLayerRectDirty(2, centre), chart.m_pLoading && chart.m_pLoading->GetImageSize().cx > 0);
    // The animation keeps its target, the host window, placed at the
    // widget's centre (an emptied target list would show nothing).
    ASSERT_TRUE(chart.m_pLoading);
    ASSERT_EQ(chart.m_pLoading->m_targets.size(), 1u);
    EXPECT_EQ(chart.m_pLoading->m_targets[0].hWnd, host.GetSafeHwnd());
    const CSize image = chart.m_pLoading->GetImageSize();
    const RECT& r = chart.m_pLoading->m_targets[0].rect;
    EXPECT_EQ(r.right - r.left, image.cx);
    EXPECT_EQ(r.bottom - r.top, image.cy);
}

// A scrolled MACD equals the unscrolled one at the same bar, also when the
// window starts somewhere else in the store's buffer.
TEST(KLineIndicators, ScrolledIndicatorsKeepTheirValuesInTheStore)
{
    testsupport::TempAppFolder folder;
    historytest::SinkScope sinks;
    CKLineWnd::ClearLastLayoutBlob();
    CData* data = CData::GetInstance();
    historytest::AddProduct(kCode, u"QQGOLD", 4, 2);
    AddFormulas(data->m_kline);
    std::vector<tagKKLineBatchBar> rows;
    for (const tagKLineBar& b : MakeBars(1500, 5))
        rows.push_back(historytest::Bar(b.time, b.open, b.high, b.low, b.close, b.volume, b.amount));
    auto block = historytest::BarBatch(kCode, KP_DAY, rows);
    ASSERT_TRUE(data->m_kline.SaveKLine(kCode, KP_DAY, reinterpret_cast<const tagKKLineBatchHead*>(block.data())));

    CVirtualScreen host;
    ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 768, 600), u"", true));
    host.AddLayer(0);
    CKLineWnd chart; // the stores of the process
    host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, 768, 600));
    chart.SetActive(TRUE);
    chart.SetSymbol(kCode, FALSE);
    chart.SetIndicator(u"KDJ");
    chart.SetVisiblePaneCount(3);
    ASSERT_TRUE(chart.HasBars());
    ASSERT_EQ(chart.m_subIndicators[0]->strName, u"KDJ");

    auto valuesByTime = [&](const tagChartIndicator& ind) {
        std::map<uint32_t, std::vector<double>> out;
        for (int k = chart.m_bars.nWindowStart; k < chart.m_bars.nWindowStart + chart.m_bars.nWindowCount; ++k) {
            std::vector<double>& v = out[chart.m_bars.buffer[size_t(k)].time];
            for (int i = 0; i < ind.result.lineCount; ++i) v.push_back(ind.result.lines[i].values[size_t(k)]);
        }
        return out;
    };
    std::map<CString, std::map<uint32_t, std::vector<double>>> before;
    for (int p = 1; p <= 2; ++p) before[chart.m_subIndicators[size_t(p - 1)]->strName] = valuesByTime(*chart.m_subIndicators[size_t(p - 1)]);
    ASSERT_TRUE(before.count(u"MACD"));

    // Half a page back: half of the window's bars are still in it.
    chart.ScrollHalfPageBack();
    ASSERT_FALSE(chart.m_bars.bAtNewest);
    int compared = 0;
    for (int p = 1; p <= 2; ++p) {
        const tagChartIndicator& ind = *chart.m_subIndicators[size_t(p - 1)];
        for (const auto& [t, values] : valuesByTime(ind)) {
            auto it = before[ind.strName].find(t);
            if (it == before[ind.strName].end()) continue;
            ASSERT_EQ(values.size(), it->second.size());
            for (size_t i = 0; i < values.size(); ++i)
                EXPECT_NEAR(values[i], it->second[i], 1e-9 * std::max(1.0, std::fabs(it->second[i])))
                    << ind.strName.ToUtf8() << " line " << i << " at " << t;
            ++compared;
        }
    }
    EXPECT_GT(compared, 40);
}

TEST_F(ChartTest, ADeletedFormulaLeavesItsPaneOnTheDefaultIndicator)
{
    ASSERT_EQ(chart.m_subIndicators[0]->strName, u"MACD");
    chart.m_nCurrentSubPane = 1;
    chart.SetIndicator(u"KDJ");
    ASSERT_EQ(chart.m_subIndicators[0]->strName, u"KDJ");
    // The library loses the formula the pane shows: back to the default, computed.
    source.formulas.RemoveFormula(source.formulas.FindFormula(u"KDJ"));
    chart.OnIndicatorsChanged();
    EXPECT_TRUE(chart.Pane(1).nVisible);
    EXPECT_EQ(chart.m_subIndicators[0]->strName, u"MACD");
    EXPECT_EQ(chart.m_subIndicators[0]->result.lineCount, 3);
    // Without a default left in the library, the pane goes.
    source.formulas.RemoveFormula(source.formulas.FindFormula(u"MACD"));
    for (CFormularContent* f : source.formulas.GetFormulaList()) f->m_block.commonFlag = 0;
    chart.OnIndicatorsChanged();
    EXPECT_FALSE(chart.Pane(1).nVisible);
}
