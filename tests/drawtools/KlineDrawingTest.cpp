// Drawing on an offscreen K-line chart with real mouse input: creating,
// moving and dragging objects, their files across product, period and a
// restart, anchors under the three price scales, and the layout blob.
#include "drawtools/DrawFile.h"
#include "drawtools/KlineDrawLineMgr.h"

#include "../widgets/WidgetTestUtil.h"
#include "core/Config.h"
#include "kline/KLineTestUtil.h"
#include "kline/KLineView.h"

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace klinetest;
using namespace widgettest;

namespace {

class DrawingChartTest : public ChartTest
{
protected:
    void SetUp() override
    {
        m_savedUser = CConfig::GetInstance()->m_strUserName;
        CConfig::GetInstance()->m_strUserName = u"drawtest";
        SetChartDrawTool(0, DRAW_TOOL_NONE);
        GetDrawKindState(0) = tagDrawKindState{};
        source.series[kOtherCode] = MakeBars(300, 9, 20);
        for (int i = 0; i < CKLineWnd::kPaneCount; ++i) {
            mgrs[i] = std::make_unique<CKlineDrawLineMgr>(chart, i);
            chart.m_pDrawMgr[i] = mgrs[i].get();
        }
        ChartTest::SetUp();
    }
    void TearDown() override
    {
        for (auto*& m : chart.m_pDrawMgr) m = nullptr;
        SetChartDrawTool(0, DRAW_TOOL_NONE);
        GetDrawKindState(0) = tagDrawKindState{};
        CConfig::GetInstance()->m_strUserName = m_savedUser;
    }
    CDrawLineMgr& Mgr(int pane = 0) { return mgrs[pane]->Manager(); }
    // The centre of the bar that many bars after the first visible one.
    int BarX(int bars) const { return chart.IndexToX(chart.m_bars.nWindowStart + bars) + chart.m_nBarWidth / 2; }
    int PlotY(int dy) const { return chart.GetPanePlotTop(0) + dy; }
    QWidget* W() { return host.GetWidget(); }
    void ClickAt(int x, int y)
    {
        Move(W(), QPoint(x, y));
        Press(W(), QPoint(x, y));
        Release(W(), QPoint(x, y));
    }
    // A segment drawn with the mouse from bar a to bar b.
    void DrawSegment(int a, int ya, int b, int yb)
    {
        SetChartDrawTool(0, 0);
        ClickAt(BarX(a), PlotY(ya));
        Move(W(), QPoint(BarX(b), PlotY(yb)));
        ClickAt(BarX(b), PlotY(yb));
    }
    CString MainFile() const { return GetKlineDrawingFilePath(kCode, chart.m_nPeriod, 0); }
    size_t ObjectsInFile() const
    {
        std::vector<tagDrawLine> list;
        LoadDrawingFile(MainFile(), list);
        return list.size();
    }

    std::unique_ptr<CKlineDrawLineMgr> mgrs[CKLineWnd::kPaneCount];
    CString m_savedUser;
};

bool HasColourNear(const QImage& img, int x, int y, COLORREF want)
{
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            if (Pixel(img, x + dx, y + dy) == want) return true;
    return false;
}

} // namespace

TEST_F(DrawingChartTest, TwoPressesDrawASegmentThatIsPaintedAndSaved)
{
    DrawSegment(10, 60, 40, 160);
    ASSERT_EQ(Mgr().GetList().size(), 1u);
    const tagDrawLine& d = Mgr().GetList()[0];
    EXPECT_EQ(d.nType, 0);
    EXPECT_EQ(d.x1, BarX(10));
    EXPECT_EQ(d.x2, BarX(40));
    EXPECT_EQ(d.begin.nTime, First().time);
    EXPECT_EQ(d.begin.dOffset, 10.0);
    EXPECT_EQ(d.end.dOffset, 40.0);
    EXPECT_EQ(GetChartDrawTool(0), DRAW_TOOL_NONE);
    EXPECT_EQ(ObjectsInFile(), 1u);

    host.PaintLayers();
    const QImage img = Grab(W());
    EXPECT_TRUE(HasColourNear(img, (d.x1 + d.x2) / 2, (d.y1 + d.y2) / 2, kDefaultDrawColour));
    EXPECT_FALSE(HasColourNear(img, (d.x1 + d.x2) / 2, (d.y1 + d.y2) / 2 + 40, kDefaultDrawColour));
}

// A new layout (the chart maximised, or given back its place) moves the
// objects with the bars at once, before any new data: each end stays at its
// price, the picture shows the object there and the mouse finds it there.
TEST_F(DrawingChartTest, ANewLayoutMovesTheObjectsWithTheBarsBeforeAnyNewData)
{
    DrawSegment(10, 60, 40, 160);
    const tagDrawLine before = Mgr().GetList()[0];
    host.MoveWnd(&chart, CRect(0, 0, 768, 420)); // the price pane grows shorter
    const tagDrawLine& d = Mgr().GetList()[0];
    const float pixel = std::fabs(chart.YToPrice(0, 0) - chart.YToPrice(1, 0));
    EXPECT_NEAR(chart.YToPrice(d.y1, 0), d.begin.fPrice, 2 * pixel);
    EXPECT_NEAR(chart.YToPrice(d.y2, 0), d.end.fPrice, 2 * pixel);
    ASSERT_NE(d.y2, before.y2);

    host.PaintLayers();
    const QImage img = Grab(W());
    const QPoint mid((d.x1 + d.x2) / 2, (d.y1 + d.y2) / 2);
    EXPECT_TRUE(HasColourNear(img, mid.x(), mid.y(), kDefaultDrawColour));
    Move(W(), mid);
    EXPECT_TRUE(Mgr().IsHovering());
}

TEST_F(DrawingChartTest, AnObjectIsPickedUpAndDroppedAndItsEndPointDragged)
{
    DrawSegment(10, 60, 40, 60); // flat: found anywhere on its row
    const int pitch = chart.GetBarPitch();
    // Over it: hovered; a press picks it up, the next press drops it.
    Move(W(), QPoint(BarX(20), PlotY(60)));
    EXPECT_TRUE(Mgr().IsHovering());
    ClickAt(BarX(20), PlotY(60));
    Move(W(), QPoint(BarX(25), PlotY(80)));
    ClickAt(BarX(25), PlotY(80));
    ASSERT_EQ(Mgr().GetList().size(), 1u);
    EXPECT_EQ(Mgr().GetList()[0].x1, BarX(15));
    EXPECT_EQ(Mgr().GetList()[0].x2, BarX(45));
    EXPECT_EQ(Mgr().GetList()[0].y1, PlotY(80));
    EXPECT_EQ(Mgr().GetList()[0].begin.dOffset, 15.0);

    // Its end point: grabbed, followed after the release, dropped by the next press.
    const tagDrawLine moved = Mgr().GetList()[0];
    Move(W(), QPoint(moved.x2, moved.y2));
    ClickAt(moved.x2, moved.y2);
    Move(W(), QPoint(moved.x2 + 3 * pitch, moved.y2 + 30));
    ClickAt(moved.x2 + 3 * pitch, moved.y2 + 30);
    const tagDrawLine& d = Mgr().GetList()[0];
    EXPECT_EQ(d.x1, moved.x1);
    EXPECT_EQ(d.x2, BarX(48));
    EXPECT_EQ(d.y2, moved.y2 + 30);
    EXPECT_EQ(ObjectsInFile(), 1u);
    std::vector<tagDrawLine> saved;
    LoadDrawingFile(MainFile(), saved);
    EXPECT_EQ(saved[0].end.dOffset, 48.0);

    // Delete removes the hovered object, and the file keeps the header only.
    Move(W(), QPoint(d.x1, d.y1));
    chart.OnKeyDown(VK_DELETE);
    EXPECT_TRUE(Mgr().GetList().empty());
    EXPECT_EQ(testsupport::ReadFile(MainFile().ToUtf8()), kDrawFileHeader);
}

TEST_F(DrawingChartTest, ADropWhollyOutsideThePlotKeepsTheObject)
{
    DrawSegment(10, 60, 12, 60);
    const tagDrawLine before = Mgr().GetList()[0];
    Move(W(), QPoint(BarX(11), PlotY(60)));
    ClickAt(BarX(11), PlotY(60));
    const int right = chart.m_nWidth - 2;
    Move(W(), QPoint(right, PlotY(60)));
    ClickAt(right, PlotY(60));
    ASSERT_EQ(Mgr().GetList().size(), 1u);
    EXPECT_EQ(Mgr().GetList()[0].x1, before.x1);
    EXPECT_EQ(Mgr().GetList()[0].begin.dOffset, before.begin.dOffset);
}

TEST_F(DrawingChartTest, TheRegressionToolsAreRefusedOnASubPane)
{
    ASSERT_TRUE(chart.Pane(1).nVisible);
    SetChartDrawTool(0, 11);
    const int y = chart.GetPanePlotTop(1) + 10;
    ClickAt(BarX(5), y);
    ClickAt(BarX(9), y);
    EXPECT_TRUE(Mgr(1).GetList().empty());
    EXPECT_EQ(GetChartDrawTool(0), 11);
}

// The anchors of a regression object are put onto the line fitted between
// them, when it is drawn and again when an end point is dragged, so its
// stored prices, anchor squares and drags are where the line is drawn.
TEST_F(DrawingChartTest, ARegressionObjectsAnchorsSitOnItsFittedLine)
{
    for (const int type : {11, 12}) {
        SCOPED_TRACE(type);
        // The line the test fits itself over the closes from x1 up to x2,
        // at x as the tool computes its ends (the channel truncates b·x first).
        auto lineY = [&](int x1, int x2, int x) {
            std::vector<CPoint> closes;
            chart.GetBarPointsInRange(x1, x2, 1, closes);
            double sx = 0, sy = 0;
            for (const CPoint& p : closes) sx += p.x, sy += p.y;
            const double n = double(closes.size()), mx = sx / n, my = sy / n;
            double sxy = 0, sxx = 0;
            for (const CPoint& p : closes) sxy += (p.x - mx) * (p.y - my), sxx += (p.x - mx) * (p.x - mx);
            const double b = sxy / sxx, a = my - b * mx;
            return type == 12 ? int(std::trunc(std::trunc(x * b) + a)) : int(std::trunc(x * b + a));
        };
        SetChartDrawTool(0, type);
        ClickAt(BarX(40), PlotY(15)); // drawn right to left, both ends far off the line
        Move(W(), QPoint(BarX(10), PlotY(200)));
        ClickAt(BarX(10), PlotY(200));
        ASSERT_EQ(Mgr().GetList().size(), 1u);
        tagDrawLine d = Mgr().GetList()[0];
        ASSERT_EQ(d.x1, BarX(10));
        ASSERT_EQ(d.x2, BarX(40));
        EXPECT_EQ(d.y1, lineY(d.x1, d.x2, d.x1));
        EXPECT_EQ(d.y2, lineY(d.x1, d.x2, d.x2));
        // The stored prices put the points back there.
        Mgr().RecalcPositions();
        EXPECT_EQ(Mgr().GetList()[0].y1, d.y1);
        EXPECT_EQ(Mgr().GetList()[0].y2, d.y2);
        std::vector<tagDrawLine> saved;
        LoadDrawingFile(MainFile(), saved);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_FLOAT_EQ(saved[0].begin.fPrice, d.begin.fPrice);
        // The anchor squares show where the points are.
        Move(W(), QPoint(d.x2 - 2, d.y2));
        ASSERT_TRUE(Mgr().IsBusy()) << "the end point's square is under the mouse";
        EXPECT_LE(std::abs(Mgr().Painter().m_rcEndAnchor.CenterPoint().y - d.y2), 1);

        // The end dragged to another bar, off the line: back onto the new fit.
        ClickAt(d.x2 - 2, d.y2);
        Move(W(), QPoint(BarX(60), PlotY(30)));
        ClickAt(BarX(60), PlotY(30));
        d = Mgr().GetList()[0];
        ASSERT_EQ(d.x2, BarX(60));
        EXPECT_EQ(d.y1, lineY(d.x1, d.x2, d.x1));
        EXPECT_EQ(d.y2, lineY(d.x1, d.x2, d.x2));

        Mgr().DeleteAll();
        Move(W(), QPoint(1, 1));
    }
}

TEST_F(DrawingChartTest, DrawingsFollowProductAndPeriodAndSurviveARestart)
{
    DrawSegment(10, 60, 40, 100);
    const tagDrawLine drawn = Mgr().GetList()[0];
    chart.SetSymbol(kOtherCode, FALSE);
    EXPECT_TRUE(Mgr().GetList().empty());
    chart.SetSymbol(kCode, FALSE);
    ASSERT_EQ(Mgr().GetList().size(), 1u);
    chart.SetPeriod(KP_WEEK, FALSE);
    EXPECT_TRUE(Mgr().GetList().empty());
    chart.SetPeriod(KP_DAY, FALSE);
    ASSERT_EQ(Mgr().GetList().size(), 1u);

    // A restart: a new chart with new managers reads the file.
    CVirtualScreen host2;
    ASSERT_TRUE(host2.CreateWnd(nullptr, CRect(0, 0, 768, 600), u"", true));
    for (int layer : {0, 1, 2}) host2.AddLayer(layer);
    CKLineWnd chart2;
    chart2.m_pSource = &source;
    CKlineDrawLineMgr mgr2(chart2, 0);
    chart2.m_pDrawMgr[0] = &mgr2;
    host2.AddWnd(&chart2, nullptr, TRUE, CRect(0, 0, 768, 600));
    chart2.SetActive(TRUE);
    chart2.SetSymbol(kCode, FALSE);
    ASSERT_EQ(mgr2.Manager().GetList().size(), 1u);
    const tagDrawLine& back = mgr2.Manager().GetList()[0];
    EXPECT_EQ(back.begin.nTime, drawn.begin.nTime);
    EXPECT_EQ(back.x1, drawn.x1);
    EXPECT_EQ(back.y2, drawn.y2);
    ASSERT_EQ(mgr2.Manager().Painter().m_shapes.size(), 1u);
    chart2.m_pDrawMgr[0] = nullptr;
}

TEST_F(DrawingChartTest, AnchorsAndScreenPointsRoundTripUnderEveryPriceScale)
{
    CKlineDrawChart adapter(chart);
    for (int type : {0, 1, 2}) {
        chart.SetCoordinateType(type);
        for (int dy : {5, 90, 200}) {
            SCOPED_TRACE(testing::Message() << "scale " << type << " row " << dy);
            const int x = BarX(17), y = PlotY(dy);
            const tagDrawAnchor a = adapter.AnchorAt(x, y, 0);
            int px = 0, py = 0;
            ASSERT_TRUE(adapter.PointOf(a, 0, px, py));
            EXPECT_EQ(adapter.SnapX(px), x);
            EXPECT_LE(std::abs(py - y), 1);
        }
    }
    // Out of range or not finite: hidden, never truncated.
    chart.SetCoordinateType(0);
    tagDrawAnchor bad{First().time, 1e300, 1.0f};
    int px = 0, py = 0;
    EXPECT_FALSE(adapter.PointOf(bad, 0, px, py));
    bad = {First().time, 0, std::numeric_limits<float>::infinity()};
    EXPECT_FALSE(adapter.PointOf(bad, 0, px, py));
    bad = {First().time, 0, 1e30f};
    EXPECT_FALSE(adapter.PointOf(bad, 0, px, py));
}

TEST_F(DrawingChartTest, ObjectsAreFoundAmongTheLoadedBarsWhateverTheBufferHoldsBeforeThem)
{
    DrawSegment(10, 60, 40, 100);
    const tagDrawLine drawn = Mgr().GetList()[0];
    // The store's buffer: unfilled slots (all bits set) before the first valid bar.
    tagKLineBarSet& b = chart.m_bars;
    const int junk = 1000;
    std::vector<tagKLineBar> filled(static_cast<size_t>(junk));
    std::memset(filled.data(), 0xFF, sizeof(tagKLineBar) * filled.size());
    b.buffer.insert(b.buffer.begin(), filled.begin(), filled.end());
    b.nFirstValid += junk;
    b.nWindowStart += junk;
    Mgr().RecalcPositions();
    ASSERT_EQ(Mgr().Painter().m_shapes.size(), 1u);
    EXPECT_EQ(Mgr().GetList()[0].x1, drawn.x1);
    EXPECT_EQ(Mgr().GetList()[0].y2, drawn.y2);
}

TEST_F(DrawingChartTest, AHiddenObjectIsNeverTheOneDeleted)
{
    // An object on a bar left of the visible window keeps stale points.
    tagDrawLine old;
    old.nType = 0;
    old.begin = {source.series[kCode][2].time, 0, 100.0f};
    old.end = {source.series[kCode][3].time, 0, 101.0f};
    old.x1 = 100, old.y1 = 100, old.x2 = 200, old.y2 = 100;
    Mgr().AppendObject(old);
    Mgr().RecalcPositions();
    EXPECT_TRUE(Mgr().Painter().m_shapes.empty());
    tagDrawKindState& kind = GetDrawKindState(0);
    kind.selected.nType = 0;
    kind.selected.begin = {100, 100};
    kind.selected.end = {200, 100};
    kind.nSelectedPane = 0;
    EXPECT_FALSE(Mgr().DeleteSelected());
    EXPECT_EQ(Mgr().GetList().size(), 1u);
}

TEST_F(DrawingChartTest, APageRestoreKeepsStoredColoursAndDoesNotDoubleTheObjects)
{
    tagDrawLine arrow;
    arrow.nType = 19;
    arrow.crStored = RGB(0, 200, 0);
    arrow.begin = {Last().time, 0, Last().close};
    Mgr().AppendObject(arrow);
    EXPECT_NE(Mgr().GetList()[0].crDisplay, arrow.crStored); // combined with the background
    std::vector<uint8_t> blob(size_t(chart.GetLayoutBlobSize(TRUE)));
    chart.WriteLayoutBlob(blob.data());
    ASSERT_TRUE(chart.ReadLayoutBlob(blob.data(), blob.size()));
    ASSERT_EQ(Mgr().GetList().size(), 1u);
    EXPECT_EQ(Mgr().GetList()[0].crStored, arrow.crStored);
}

TEST_F(DrawingChartTest, ADamagedFileIsSetAsideAndThePaneStartsEmpty)
{
    DrawSegment(10, 60, 40, 100);
    const std::string path = MainFile().ToUtf8();
    testsupport::WriteFile(path, std::string(kDrawFileHeader) + "<DrawLine type=");
    chart.SetSymbol(kOtherCode, FALSE);
    chart.SetSymbol(kCode, FALSE);
    EXPECT_TRUE(Mgr().GetList().empty());
    EXPECT_TRUE(std::filesystem::exists(path + ".damaged"));
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(DrawingChartTest, TheDeleteKeyRemovesOnlyTheObjectUnderTheMouse)
{
    DrawSegment(10, 60, 40, 60); // flat: found anywhere on its row
    const std::string saved = testsupport::ReadFile(MainFile().ToUtf8());
    // The key as the keyboard gives it to the chart's window.
    auto pressDelete = [&] { Key(W(), QEvent::KeyPress, Qt::Key_Delete); };
    // Hovered, then left: a click on empty space, and Delete keeps it.
    Move(W(), QPoint(BarX(20), PlotY(60)));
    ASSERT_TRUE(Mgr().IsHovering());
    Move(W(), QPoint(BarX(30), PlotY(150)));
    EXPECT_FALSE(Mgr().IsHovering());
    ClickAt(BarX(30), PlotY(150));
    pressDelete();
    EXPECT_EQ(Mgr().GetList().size(), 1u);
    EXPECT_EQ(testsupport::ReadFile(MainFile().ToUtf8()), saved) << "the file was written again";
    // Over it again, Delete removes it, and the file keeps the header only.
    Move(W(), QPoint(BarX(20), PlotY(60)));
    pressDelete();
    EXPECT_TRUE(Mgr().GetList().empty());
    EXPECT_EQ(testsupport::ReadFile(MainFile().ToUtf8()), kDrawFileHeader);
}

TEST_F(DrawingChartTest, APartlyDamagedFileIsCopiedAsideBeforeASaveDropsWhatItCouldNotRead)
{
    DrawSegment(10, 60, 40, 100);
    const std::string path = MainFile().ToUtf8();
    std::string text = testsupport::ReadFile(path);
    const std::string good = text.substr(text.find("<DrawLine"));
    std::string bad = good;
    bad.replace(bad.find("begin_price=\"") + 13, 1, "nan");
    text += bad;
    testsupport::WriteFile(path, text);

    chart.SetSymbol(kOtherCode, FALSE);
    chart.SetSymbol(kCode, FALSE);
    EXPECT_EQ(Mgr().GetList().size(), 1u);
    EXPECT_EQ(testsupport::ReadFile(path + ".damaged"), text);
    // The next save writes what the pane holds; the copy keeps the whole file.
    DrawSegment(20, 150, 30, 150);
    EXPECT_EQ(ObjectsInFile(), 2u);
    EXPECT_EQ(testsupport::ReadFile(path + ".damaged"), text);

    // A later damaged file is kept beside the first, never over it.
    testsupport::WriteFile(path, text + bad);
    chart.SetSymbol(kOtherCode, FALSE);
    chart.SetSymbol(kCode, FALSE);
    EXPECT_EQ(testsupport::ReadFile(path + ".damaged"), text);
    EXPECT_EQ(testsupport::ReadFile(path + ".damaged.2"), text + bad);
}

TEST_F(DrawingChartTest, DragsDrawMoveAndReshapeObjectsWhereTheButtonIsReleased)
{
    const int pitch = chart.GetBarPitch();
    auto drag = [&](QPoint from, QPoint to) {
        Move(W(), from);
        Press(W(), from);
        Move(W(), (from + to) / 2, Qt::LeftButton);
        Move(W(), to, Qt::LeftButton);
        Release(W(), to);
    };
    // Two segments drawn by dragging, each ending where its drag ended.
    for (int i = 0; i < 2; ++i) {
        SetChartDrawTool(0, 0);
        drag(QPoint(BarX(10 + i * 30), PlotY(40 + i * 100)), QPoint(BarX(25 + i * 30), PlotY(90 + i * 100)));
        ASSERT_EQ(Mgr().GetList().size(), size_t(i + 1));
        const tagDrawLine& d = Mgr().GetList().back();
        EXPECT_EQ(d.x1, BarX(10 + i * 30));
        EXPECT_EQ(d.x2, BarX(25 + i * 30));
        EXPECT_EQ(d.y2, PlotY(90 + i * 100));
        EXPECT_EQ(GetChartDrawTool(0), DRAW_TOOL_NONE);
    }
    // The first one dragged by its middle lands where the drag ended, and a
    // later click elsewhere leaves it there.
    const tagDrawLine before = Mgr().GetList()[0];
    const QPoint middle((before.x1 + before.x2) / 2, (before.y1 + before.y2) / 2);
    Move(W(), middle);
    ASSERT_TRUE(Mgr().IsHovering());
    drag(middle, middle + QPoint(5 * pitch, 30));
    ClickAt(BarX(70), PlotY(20));
    ASSERT_EQ(Mgr().GetList().size(), 2u);
    EXPECT_EQ(Mgr().GetList()[0].x1, BarX(15));
    EXPECT_EQ(Mgr().GetList()[0].y1, before.y1 + 30);
    EXPECT_EQ(Mgr().GetList()[0].begin.dOffset, 15.0);

    // Its end point dragged: the end follows the drag, the begin stays.
    const tagDrawLine moved = Mgr().GetList()[0];
    drag(QPoint(moved.x2, moved.y2), QPoint(moved.x2 + 4 * pitch, moved.y2 + 20));
    ClickAt(BarX(70), PlotY(20));
    EXPECT_EQ(Mgr().GetList()[0].x1, moved.x1);
    EXPECT_EQ(Mgr().GetList()[0].x2, moved.x2 + 4 * pitch);
    EXPECT_EQ(Mgr().GetList()[0].y2, moved.y2 + 20);
    EXPECT_EQ(ObjectsInFile(), 2u);
}

TEST_F(DrawingChartTest, DeleteRemovesOnlyTheHoveredOfTwoFibonacciSetsAndTakesItsTipAway)
{
    // Two sets of the same size, the second above the lines of the first.
    for (int a : {10, 50}) {
        SetChartDrawTool(0, 8);
        ClickAt(BarX(a), PlotY(a == 10 ? 150 : 30));
        ClickAt(BarX(a + 20), PlotY(a == 10 ? 170 : 50));
    }
    ASSERT_EQ(Mgr().GetList().size(), 2u);
    const tagDrawLine second = Mgr().GetList()[1];
    Move(W(), QPoint(second.x1, second.y1));
    ASSERT_TRUE(Mgr().IsBusy() || Mgr().IsHovering());
    EXPECT_FALSE(host.GetTipText().IsEmpty());
    for (auto& m : mgrs) m->DeleteSelected(); // the page's delete command
    ASSERT_EQ(Mgr().GetList().size(), 1u);
    EXPECT_EQ(Mgr().GetList()[0].x1, BarX(10));
    EXPECT_TRUE(host.GetTipText().IsEmpty());
    // The command once more, with nothing hovered, deletes nothing.
    for (auto& m : mgrs) m->DeleteSelected();
    EXPECT_EQ(Mgr().GetList().size(), 1u);
    EXPECT_EQ(ObjectsInFile(), 1u);
}
