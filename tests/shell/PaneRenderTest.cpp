// What the panes paint: their frame, the active chart's frame colour and the
// main view's background between the panes.
#include "ShellTestSupport.h"
#include "core/UserUsageHabit.h"

#include "core/ColorManager.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

using namespace shelltest;

namespace {

QImage Grab(CWnd* w) { return w->GetWidget()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

COLORREF Pixel(const QImage& img, int x, int y)
{
    const QColor c = img.pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
}

TEST(PaneRender, FramesAndTheActiveChart)
{
    MainViewFixture f;
    PageWriter w;
    w.Bar(
        {3, 3, 1003, 703}, SPLIT_FIRST_LEFT, 0.3, [&] { w.Leaf(VIEW_KIND_BOARD, Bytes(80, 0)); },
        [&] { w.Leaf(VIEW_KIND_CHART, ChartTail(7, 1, "", "", "")); });
    ASSERT_EQ(f.view.RestorePage(w.m_bytes.data(), int(w.m_bytes.size())), 1);
    auto* root = static_cast<CSeparateBar*>(f.view.GetRoot());
    auto* board = static_cast<CBusinessWnd*>(root->m_pFirst);
    auto* chart = static_cast<CChartPageBase*>(root->m_pSecond);
    // Distinct colours for the roles painted here.
    CColorManager* cm = CColorManager::GetInstance();
    CUserUsageHabit::GetInstance()->SetTheme(0);
    cm->m_crBlack[0] = RGB(1, 2, 3);
    cm->m_crBlack[2] = RGB(10, 20, 30);
    cm->m_crBlack[3] = RGB(40, 50, 60);
    cm->m_crBlack[4] = RGB(70, 80, 90);
    cm->m_crBlack[5] = RGB(200, 100, 0);

    // The first view of the page is active after a restore.
    EXPECT_EQ(CBusinessWnd::GetActive(), board);
    chart->m_bActiveFrame = 1;
    f.view.m_nLastChartMode = -1;
    CBusinessWnd::SetActive(chart);
    EXPECT_EQ(f.view.m_nLastChartMode, 1);
    // Activating the active chart again tells the main view again.
    f.view.m_nLastChartMode = -1;
    EXPECT_EQ(CBusinessWnd::SetActive(chart), chart);
    EXPECT_EQ(f.view.m_nLastChartMode, 1);

    const QImage c = Grab(chart);
    EXPECT_EQ(Pixel(c, 0, 300), cm->GetColor(5));
    // A pane's inside shows the skin's ground, not the title text's colour.
    EXPECT_EQ(Pixel(c, 300, 300), cm->GetColor(0));
    const QImage b = Grab(board);
    EXPECT_EQ(Pixel(b, 0, 300), cm->GetColor(4));
    // The 3-pixel margin around the tree shows the view's own background.
    EXPECT_EQ(Pixel(Grab(&f.view), 1, 1), cm->GetColor(2));
}

} // namespace
