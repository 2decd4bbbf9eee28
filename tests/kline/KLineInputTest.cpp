// Zoom, scroll by the time strip, paging keys, the cross-hair and its
// information box, selection and what goes to the view, and the pane model
// behind them.
#include "KLineTestUtil.h"

#include "../widgets/WidgetTestUtil.h"
#include "core/Config.h"

using namespace klinetest;
using namespace widgettest;

namespace {

// Middle of the time strip at x.
CPoint StripPoint(const CKLineWnd& chart, int x) { return CPoint(x, chart.m_nStripTop + 7); }

} // namespace

TEST_F(ChartTest, TheWheelAndTheArrowKeysZoomWithinTheLimits)
{
    // Real wheel events reach the chart through its host.
    host.SetDefaultFocus(&chart);
    Wheel(host.GetWidget(), QPoint(100, 100), 120);
    EXPECT_EQ(chart.m_nBarWidth, 7);
    EXPECT_EQ(chart.m_nBarGap, 3);
    Wheel(host.GetWidget(), QPoint(100, 100), -120);
    EXPECT_EQ(chart.m_nBarWidth, 5);
    chart.OnKeyDown(VK_UP);
    EXPECT_EQ(chart.m_nBarWidth, 7);
    // More bars fit after zooming out: the window is refetched keeping the newest bar.
    chart.OnKeyDown(VK_DOWN);
    chart.OnKeyDown(VK_DOWN);
    EXPECT_EQ(chart.m_nBarWidth, 3);
    EXPECT_EQ(chart.m_bars.nWindowCount, (768 - 61 + 1) / 4 - 20);
    EXPECT_TRUE(chart.m_bars.bAtNewest);
    struct Case
    {
        int width;
        int chartWidth;
        short delta;
        int want;
    };
    const Case cases[] = {
        {65, 768, 120, 65}, // widest already
        {1, 768, -120, 1}, // narrowest already
        {5, 61 + 70, 120, 5}, // ten slots: no zoom in
        {5, 61 + 77, 120, 7}, // eleven slots
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        chart.m_nBarWidth = c.width;
        chart.m_nBarGap = c.width / 2;
        chart.OnSize(c.chartWidth, 600);
        chart.OnMouseWheel(c.delta);
        EXPECT_EQ(chart.m_nBarWidth, c.want);
    }
}

TEST_F(ChartTest, DraggingTheStripScrollsWholeBars)
{
    chart.SetRightBlankBars(0);
    const int pitch = chart.GetBarPitch();
    const int lastBefore = SeriesIndex(Last().time);
    chart.OnLButtonDown(StripPoint(chart, 300));
    ASSERT_TRUE(chart.m_bStripDrag);
    EXPECT_TRUE(chart.OnSetCursor(StripPoint(chart, 300)));
    // 3.5 pitches to the right: three bars back.
    chart.OnMouseMove(StripPoint(chart, 300 + pitch * 7 / 2));
    EXPECT_EQ(SeriesIndex(Last().time), lastBefore - 3);
    // Within the same pitch: nothing.
    const size_t fetches = source.fetches.size();
    chart.OnMouseMove(StripPoint(chart, 300 + pitch * 7 / 2 + 2));
    EXPECT_EQ(source.fetches.size(), fetches);
    EXPECT_EQ(SeriesIndex(Last().time), lastBefore - 3);
    // Back to the left: later bars come in again.
    chart.OnMouseMove(StripPoint(chart, 300 - pitch / 2));
    EXPECT_EQ(SeriesIndex(Last().time), lastBefore);
    chart.OnLButtonUp(StripPoint(chart, 300));
    EXPECT_FALSE(chart.m_bStripDrag);
}

TEST_F(ChartTest, DraggingLeftAtTheNewestBarOpensBlankSlotsButNeverAll)
{
    chart.SetRightBlankBars(0);
    const int slots = chart.GetBarSlotCount();
    chart.OnLButtonDown(StripPoint(chart, 700));
    chart.OnMouseMove(StripPoint(chart, 700 - 10 * chart.GetBarPitch()));
    EXPECT_EQ(chart.m_nRightBlank, 10);
    EXPECT_EQ(chart.m_bars.nWindowCount, slots - 10);
    EXPECT_TRUE(chart.m_bars.bAtNewest);
    chart.OnMouseMove(StripPoint(chart, 1)); // far beyond the slot count
    chart.OnMouseMove(StripPoint(chart, -2000));
    EXPECT_EQ(chart.m_nRightBlank, slots - 1);
    EXPECT_LT(chart.m_nRightBlank, slots);
}

TEST_F(ChartTest, ArrowKeysMoveTheCrossHairAndScrollAtTheEdges)
{
    // The first left arrow switches the cross-hair on at the last visible bar.
    ASSERT_EQ(chart.m_bCrossHair, 0);
    chart.OnKeyDown(VK_LEFT);
    EXPECT_EQ(chart.m_bCrossHair, 1);
    const int last = chart.m_bars.nWindowStart + chart.m_bars.nWindowCount - 1;
    EXPECT_EQ(chart.XToIndex(chart.m_nCursorX), last);
    EXPECT_EQ(chart.m_nCursorX, chart.IndexToX(last) + chart.m_nBarWidth / 2);
    EXPECT_NEAR(chart.m_dCursorY, chart.ScaleToY(Last().close, 0), 1e-9);
    EXPECT_FALSE(chart.m_infoLines.empty());
    // Right at the newest bar of the newest data: nothing.
    const size_t fetches = source.fetches.size();
    chart.OnKeyDown(VK_RIGHT);
    EXPECT_EQ(chart.XToIndex(chart.m_nCursorX), last);
    EXPECT_EQ(source.fetches.size(), fetches);
    // Left steps one bar back.
    chart.OnKeyDown(VK_LEFT);
    EXPECT_EQ(chart.XToIndex(chart.m_nCursorX), last - 1);
    // At the first visible bar the window moves one bar back.
    chart.m_nCursorX = chart.IndexToX(chart.m_bars.nWindowStart) + 1;
    const int firstBefore = SeriesIndex(First().time);
    chart.OnKeyDown(VK_LEFT);
    EXPECT_EQ(SeriesIndex(First().time), firstBefore - 1);
    EXPECT_EQ(chart.XToIndex(chart.m_nCursorX), chart.m_bars.nWindowStart);
    // Enter, Page Up and Page Down go to the view.
    chart.OnKeyDown(VK_RETURN);
    chart.OnKeyDown(VK_PRIOR);
    chart.OnKeyDown(VK_NEXT);
    EXPECT_EQ(owner.cycles, 1);
    EXPECT_EQ(owner.steps, (std::vector<int>{0, 1}));
    // Esc takes the cross-hair and its data box away first; only the next
    // one asks the view to leave the chart mode.
    chart.OnKeyDown(VK_ESCAPE);
    EXPECT_EQ(chart.m_bCrossHair, 0);
    EXPECT_TRUE(chart.m_infoLines.empty());
    EXPECT_EQ(owner.leaves, 0);
    chart.OnKeyDown(VK_ESCAPE);
    EXPECT_EQ(owner.leaves, 1);
}

TEST_F(ChartTest, TheCrossHairInformationBoxShowsTheBarUnderIt)
{
    chart.m_bCrossHair = 1;
    const int i = chart.m_bars.nWindowStart + 10;
    const CPoint pt(chart.IndexToX(i) + 2, chart.GetPanePlotTop(0) + 40);
    chart.OnMouseMove(pt);
    EXPECT_EQ(chart.m_nCursorX, pt.x);
    // Kind 4: date, open, high, low, close, change, percent, range; no volume.
    ASSERT_EQ(chart.m_infoLines.size(), 1u + 2 * 7);
    const tagKLineBar& bar = chart.m_bars.buffer[size_t(i)];
    const tagKLineBar& prev = chart.m_bars.buffer[size_t(i - 1)];
    CString close;
    close.Format(u"%.2f", double(bar.close));
    EXPECT_EQ(chart.m_infoLines[8].first, close);
    CString pct;
    pct.Format(u"%.2f%%", (double(bar.close) - prev.close) * 100.0 / prev.close);
    EXPECT_EQ(chart.m_infoLines[12].first, pct);
    // Kinds with volume add two label and value pairs; 8 has none.
    for (const auto& [kind, lines] : std::vector<std::pair<int, size_t>>{{1, 19}, {2, 19}, {8, 15}}) {
        chart.m_bars.nClassKey = DWORD(kind) << 16;
        chart.BuildInfoBox();
        EXPECT_EQ(chart.m_infoLines.size(), lines) << kind;
    }
    // Off the plot or with the cross-hair off: an empty box.
    chart.m_bCrossHair = 0;
    chart.BuildInfoBox();
    EXPECT_TRUE(chart.m_infoLines.empty());
}

TEST_F(ChartTest, DoubleClicksToggleTheCrossHairAndSelectIndicators)
{
    // An empty plot area only toggles the cross-hair.
    const CPoint empty(chart.IndexToX(chart.m_bars.nWindowStart + 3), chart.GetPanePlotBottom(0) - 2);
    chart.OnMouseMove(empty);
    chart.OnLButtonDblClk(empty);
    EXPECT_EQ(chart.m_bCrossHair, 1);
    EXPECT_EQ(chart.m_pSelectedIndicator, nullptr);
    EXPECT_TRUE(owner.commands.empty());
    chart.OnLButtonDblClk(empty);
    EXPECT_EQ(chart.m_bCrossHair, 0);
    // The sub-pane's title name box selects its indicator and asks for its parameters.
    const CRect box = chart.GetSubTitleNameBox(1);
    ASSERT_GT(box.Width(), 10);
    const CPoint title(box.left + 3, box.top + 5);
    chart.OnMouseMove(title);
    chart.OnLButtonDblClk(title);
    EXPECT_EQ(chart.m_pSelectedIndicator, chart.m_subIndicators[0].get());
    EXPECT_EQ(chart.m_nSelectedPane, 1);
    EXPECT_EQ(owner.commands, (std::vector<UINT>{ID_KLINE_INDICATOR_PARAMS}));
    EXPECT_EQ(chart.m_nCurrentSubPane, 1);
    // Delete asks the view to delete it; the right button outside clears it.
    chart.OnKeyDown(VK_DELETE);
    EXPECT_EQ(owner.commands.back(), ID_KLINE_DELETE_INDICATOR);
    chart.OnMouseMove(empty);
    chart.OnRButtonDown(empty);
    EXPECT_EQ(chart.m_pSelectedIndicator, nullptr);
    chart.OnRButtonUp(empty);
    EXPECT_EQ(owner.menus, 1);
}

TEST_F(ChartTest, ClickingALineSelectsItsIndicator)
{
    chart.SetIndicator(u"MA");
    ASSERT_EQ(chart.m_mainIndicators.size(), 1u);
    const tagChartIndicator& ma = *chart.m_mainIndicators[0];
    ASSERT_GT(ma.result.lineCount, 0);
    const int k = chart.m_bars.nWindowStart + 40;
    const double y = chart.ScaleToY(float(ma.result.lines[0].values[size_t(k)]), 0);
    const CPoint on(chart.IndexToX(k) + chart.m_nBarWidth / 2, int(std::lround(y)));
    chart.OnMouseMove(on);
    chart.OnRButtonDown(on);
    EXPECT_EQ(chart.m_pSelectedIndicator, &ma);
    EXPECT_EQ(chart.m_nSelectedPane, 0);
    // Its title name box, measured in the title font, holds its name and
    // parameters; a point past the box is no hit.
    const CRect box = chart.GetMainTitleNameBox(0);
    EXPECT_EQ(chart.GetIndicatorTitleName(u"MA"), u"MA(5,10)");
    chart.OnMouseMove(CPoint(box.right + 2, box.top + 5));
    chart.OnRButtonDown(CPoint(box.right + 2, box.top + 5));
    EXPECT_EQ(chart.m_pSelectedIndicator, nullptr);
    chart.OnMouseMove(CPoint(box.left + 1, box.top + 5));
    chart.OnRButtonDown(CPoint(box.left + 1, box.top + 5));
    EXPECT_EQ(chart.m_pSelectedIndicator, &ma);
    chart.DeleteSelectedIndicator();
    EXPECT_TRUE(chart.m_mainIndicators.empty());
    EXPECT_EQ(chart.m_pSelectedIndicator, nullptr);
}

TEST_F(ChartTest, PaneCountsIndicatorsAndSettings)
{
    chart.SetVisiblePaneCount(5);
    std::vector<CString> names;
    for (const auto& ind : chart.m_subIndicators) names.push_back(ind->strName);
    // New panes take the sub-chart formulas not shown yet, in list order.
    EXPECT_EQ(names, (std::vector<CString>{u"MACD", u"KDJ", u"RSI", u""}));
    EXPECT_EQ(chart.GetVisiblePaneCount(), 5);
    EXPECT_GT(chart.m_subIndicators[1]->result.lineCount, 0);
    chart.SetVisiblePaneCount(2);
    EXPECT_EQ(chart.Pane(1).nVisible, 1);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(chart.Pane(i).nVisible, 0) << i;
    // Overlaid main indicators: turning the flag off keeps the first.
    chart.SetIndicatorOverlay(TRUE);
    chart.SetIndicator(u"MA");
    chart.SetIndicator(u"BOLL");
    chart.SetIndicator(u"MA"); // already shown
    EXPECT_EQ(chart.GetMainIndicatorNames(), (std::vector<CString>{u"MA", u"BOLL"}));
    chart.SetIndicatorOverlay(FALSE);
    EXPECT_EQ(chart.GetMainIndicatorNames(), (std::vector<CString>{u"MA"}));
    // Hiding the current sub-pane moves the current one to the first visible.
    chart.SetVisiblePaneCount(3);
    chart.m_nCurrentSubPane = 2;
    chart.SetPaneVisible(2, FALSE);
    EXPECT_EQ(chart.m_nCurrentSubPane, 1);
    // The same period again changes nothing, a custom one is applied again.
    const size_t fetches = source.fetches.size();
    chart.SetPeriod(KP_DAY, FALSE);
    EXPECT_EQ(source.fetches.size(), fetches);
    chart.SetPeriod(KP_NMIN, TRUE);
    CConfig::GetInstance()->m_nCustomPeriod[0] = 13;
    chart.SetPeriod(KP_NMIN, TRUE);
    EXPECT_EQ(chart.m_nCustomMinutes, 13);
    EXPECT_EQ(source.fetches.back().period, KP_NMIN);
    CConfig::GetInstance()->m_nCustomPeriod[0] = 8;
}
