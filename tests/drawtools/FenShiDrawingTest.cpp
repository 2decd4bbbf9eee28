// Drawing on the time-sharing chart with real mouse input: an object on the
// day's minute points, its own drawing file, and the snapping of x to the
// minute points.
#include "drawtools/DrawFile.h"
#include "drawtools/FenShiDrawChart.h"

#include "core/Config.h"
#include "intraday/FenShiTestUtil.h"
#include "kline/KLineView.h"
#include "support/TestSupport.h"

using namespace fenshitest;
using namespace widgettest;

namespace {

class FenShiDrawing : public ChartFixture
{
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        m_savedUser = CConfig::GetInstance()->m_strUserName;
        CConfig::GetInstance()->m_strUserName = u"drawtest";
        SetChartDrawTool(1, DRAW_TOOL_NONE);
        GetDrawKindState(1) = tagDrawKindState{};
        for (int i = 0; i < kChartPaneCount; ++i) {
            mgrs[i] = std::make_unique<CFenShiDrawLineMgr>(chart, i);
            chart.m_pDrawMgr[i] = mgrs[i].get();
        }
        Start(800, 500);
        SetDay(0, kDay, 2.95f, Wander(200));
        Layout(1, 2.95f, {{1, 0, 6, 0}});
        chart.RecalcLayout();
    }
    void TearDown() override
    {
        for (auto*& m : chart.m_pDrawMgr) m = nullptr;
        SetChartDrawTool(1, DRAW_TOOL_NONE);
        GetDrawKindState(1) = tagDrawKindState{};
        CConfig::GetInstance()->m_strUserName = m_savedUser;
        ChartFixture::TearDown();
    }
    int X(int slot) const { return int(chart.IndexToX(slot)); }
    void ClickAt(int x, int y)
    {
        Move(host.GetWidget(), QPoint(x, y));
        Press(host.GetWidget(), QPoint(x, y));
        Release(host.GetWidget(), QPoint(x, y));
    }

    testsupport::TempAppFolder folder;
    std::unique_ptr<CFenShiDrawLineMgr> mgrs[kChartPaneCount];
    CString m_savedUser;
};

} // namespace

TEST_F(FenShiDrawing, ARectangleIsDrawnOnTheMinutePointsAndKeptInTheDaysFile)
{
    const int top = chart.GetPanePlotTop(0);
    SetChartDrawTool(1, 21);
    ClickAt(X(20), top + 30);
    Move(host.GetWidget(), QPoint(X(60), top + 90));
    ClickAt(X(60), top + 90);
    CDrawLineMgr& m = mgrs[0]->Manager();
    ASSERT_EQ(m.GetList().size(), 1u);
    EXPECT_EQ(m.GetList()[0].nType, 21);
    // On a point's column the object stays on that point, also after its
    // anchors are placed back.
    EXPECT_EQ(m.GetList()[0].x1, X(20));
    EXPECT_EQ(m.GetList()[0].x2, X(60));
    const tagDrawLine first = m.GetList()[0];
    m.RecalcPositions();
    EXPECT_EQ(m.GetList()[0].x1, first.x1);
    EXPECT_EQ(m.GetList()[0].begin.nTime, chart.m_points.front()->time);
    EXPECT_EQ(GetChartDrawTool(1), DRAW_TOOL_NONE);
    std::vector<tagDrawLine> saved;
    ASSERT_EQ(LoadDrawingFile(GetFenShiDrawingFilePath(chart.m_nId, 0), saved), EDrawFileLoad::Loaded);
    EXPECT_EQ(saved.size(), 1u);

    // The next day's series shows none of it; the same day's again shows it.
    chart.m_pDrawMgr[0]->LoadDrawings(chart.m_nId);
    EXPECT_EQ(m.GetList().size(), 1u);
    chart.m_pDrawMgr[0]->RecalcPositions();
    EXPECT_EQ(m.Painter().m_shapes.size(), 1u);
    SetDay(0, kDay + 86400, 2.95f, Wander(200));
    Layout(1, 2.95f, {{1, 0, 6, 0}});
    chart.m_pDrawMgr[0]->RecalcPositions();
    EXPECT_TRUE(m.Painter().m_shapes.empty());
}

TEST_F(FenShiDrawing, XSnapsToTheNearestMinutePoint)
{
    CFenShiDrawChart adapter(chart);
    chart.m_dMinuteStep = 3.003;
    EXPECT_EQ(adapter.SnapX(75), 75);
    EXPECT_EQ(adapter.SnapX(74), 72);
    for (int i : {0, 1, 7, 100}) EXPECT_EQ(adapter.SnapX(int(i * 3.003 + 66)), int(i * 3.003 + 66));
    chart.m_dMinuteStep = 0;
    EXPECT_EQ(adapter.SnapX(200), 66);
}

TEST_F(FenShiDrawing, DeleteAllFromThePageEmptiesEveryPaneAndWritesEachFile)
{
    const uint32_t t = chart.m_points.front()->time;
    for (int pane : {0, 3}) {
        tagDrawLine d;
        d.nType = 0;
        d.begin = {t, 5, 2.95f};
        d.end = {t, 40, 2.96f};
        mgrs[pane]->Manager().AppendObject(d);
        mgrs[pane]->Manager().SaveToXml();
    }
    ASSERT_EQ(mgrs[3]->Manager().GetList().size(), 1u);
    chart.RunDrawingCommand(729);
    for (int pane = 0; pane < kChartPaneCount; ++pane) {
        EXPECT_TRUE(mgrs[pane]->Manager().GetList().empty()) << pane;
        const CString path = GetFenShiDrawingFilePath(chart.m_nId, pane);
        EXPECT_EQ(testsupport::ReadFile(path.ToUtf8()), kDrawFileHeader) << pane;
    }
    // Properties with nothing selected open nothing.
    chart.RunDrawingCommand(728);
}

// The page restores its layout blob, drawn objects included, whenever the page
// is shown again: a second restore must replace the objects, not add to them,
// and each keeps the colour it was stored with.
TEST_F(FenShiDrawing, APageRestoredTwiceHoldsAndSavesEachObjectOnceWithItsColour)
{
    const uint32_t t = chart.m_points.front()->time;
    tagDrawLine arrow;
    arrow.nType = 19; // shown combined with the background
    arrow.crStored = RGB(0, 200, 0);
    arrow.begin = {t, 5, 2.95f};
    arrow.end = {t, 40, 2.96f};
    tagDrawLine segment;
    segment.nType = 0;
    segment.crStored = RGB(200, 10, 10);
    segment.begin = {t, 10, 2.94f};
    segment.end = {t, 60, 2.97f};
    mgrs[0]->Manager().AppendObject(arrow);
    mgrs[3]->Manager().AppendObject(segment);
    const COLORREF arrowShown = mgrs[0]->Manager().GetList()[0].crDisplay;
    ASSERT_NE(arrowShown, arrow.crStored);

    std::vector<uint8_t> blob(size_t(chart.CalcLayoutBlobSize(TRUE)));
    chart.WriteLayoutBlob(blob.data());
    for (int restore = 0; restore < 2; ++restore) ASSERT_TRUE(chart.ApplyLayoutBlob(blob.data(), blob.size()));

    for (auto [pane, stored] : {std::pair{0, arrow.crStored}, std::pair{3, segment.crStored}}) {
        CDrawLineMgr& m = mgrs[pane]->Manager();
        ASSERT_EQ(m.GetList().size(), 1u) << pane;
        EXPECT_EQ(m.GetList()[0].crStored, stored) << pane;
        m.SaveToXml();
        std::vector<tagDrawLine> saved;
        ASSERT_EQ(LoadDrawingFile(GetFenShiDrawingFilePath(chart.m_nId, pane), saved), EDrawFileLoad::Loaded);
        ASSERT_EQ(saved.size(), 1u) << pane;
        EXPECT_EQ(saved[0].crStored, stored) << pane;
    }
    EXPECT_EQ(mgrs[0]->Manager().GetList()[0].crDisplay, arrowShown);
    EXPECT_EQ(chart.CalcLayoutBlobSize(TRUE), int(blob.size())) << "the page's next save holds them once";
}

// A layout restored while the panes have no drawing managers keeps its
// objects; managers given later take them, so the next save still holds them.
TEST_F(FenShiDrawing, ObjectsRestoredBeforeTheManagersReachThemWhenTheyCome)
{
    const uint32_t t = chart.m_points.front()->time;
    tagDrawLine segment;
    segment.nType = 0;
    segment.crStored = RGB(200, 10, 10);
    segment.begin = {t, 10, 2.94f};
    segment.end = {t, 60, 2.97f};
    mgrs[2]->Manager().AppendObject(segment);
    std::vector<uint8_t> blob(size_t(chart.CalcLayoutBlobSize(TRUE)));
    chart.WriteLayoutBlob(blob.data());
    mgrs[2]->Manager().ClearObjects();

    IIntradayDrawLineMgr* none[kChartPaneCount] = {};
    chart.SetDrawingManagers(none);
    ASSERT_TRUE(chart.ApplyLayoutBlob(blob.data(), blob.size()));
    ASSERT_EQ(chart.m_keptDrawings[2].size(), 1u);

    IIntradayDrawLineMgr* raw[kChartPaneCount] = {};
    for (int i = 0; i < kChartPaneCount; ++i) raw[i] = mgrs[i].get();
    chart.SetDrawingManagers(raw);
    EXPECT_TRUE(chart.m_keptDrawings[2].empty());
    ASSERT_EQ(mgrs[2]->Manager().GetList().size(), 1u);
    EXPECT_EQ(mgrs[2]->Manager().GetList()[0].crStored, segment.crStored);
    EXPECT_EQ(chart.CalcLayoutBlobSize(TRUE), int(blob.size())) << "the next save holds the object once";
}

// A wider or narrower chart (maximised, given back its place) moves the
// objects with the minute points at once, before any new data: the object
// stays on the minutes it was drawn on.
TEST_F(FenShiDrawing, ANewWidthKeepsTheObjectOnItsMinutes)
{
    const int top = chart.GetPanePlotTop(0);
    SetChartDrawTool(1, 0);
    ClickAt(X(20), top + 30);
    Move(host.GetWidget(), QPoint(X(60), top + 90));
    ClickAt(X(60), top + 90);
    CDrawLineMgr& m = mgrs[0]->Manager();
    ASSERT_EQ(m.GetList().size(), 1u);
    for (const int width : {1200, 600}) {
        host.MoveWnd(&chart, CRect(0, 0, width, 500));
        ASSERT_EQ(m.Painter().m_shapes.size(), 1u) << width;
        EXPECT_EQ(m.Painter().m_shapes[0].begin.x, X(20)) << width;
        EXPECT_EQ(m.Painter().m_shapes[0].end.x, X(60)) << width;
    }
}
