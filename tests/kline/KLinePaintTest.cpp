// The chart's painting, checked in its rendered picture at the points that
// show each rule: candles in both skins, the other bar styles, the high and
// low labels, indicator styles, titles, quote marks, the cross-hair with its
// information box, and that partial repaints leave nothing behind.
#include "KLineTestUtil.h"
#include "core/UserUsageHabit.h"

#include "../widgets/WidgetTestUtil.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "kline/KLineGraphics.h"
#include "win/GdiImpl.h"
#include "marketdata/MarketFormat.h"

#include <QDir>

#include <algorithm>
#include <array>
#include <cmath>

using namespace klinetest;
using namespace widgettest;

namespace {

constexpr uint32_t kNoon = 12 * 3600; // bar times at noon keep their date in any display zone

tagKLineBar PaintBar(int day, float open, float high, float low, float close, float volume = 100)
{
    tagKLineBar b{};
    b.time = kFirstDay + uint32_t(day) * 86400u + kNoon;
    b.open = open;
    b.high = high;
    b.low = low;
    b.close = close;
    b.volume = volume;
    b.amount = volume * close;
    b.wholeVolume = int32_t(volume);
    return b;
}

// Bars that rise, fall and stay in turn around 10.
std::vector<tagKLineBar> MixedBars(int count)
{
    std::vector<tagKLineBar> bars;
    for (int i = 0; i < count; ++i) {
        const float base = 10 + float(i % 7) * 0.3f;
        switch (i % 3) {
        case 0: bars.push_back(PaintBar(i, base, base + 1.5f, base - 0.5f, base + 1, 100 + float(i))); break;
        case 1: bars.push_back(PaintBar(i, base + 1, base + 1.2f, base - 0.7f, base - 0.2f, 80)); break;
        default: bars.push_back(PaintBar(i, base, base + 0.5f, base - 0.5f, base, 60)); break;
        }
    }
    return bars;
}

class PaintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CKLineWnd::ClearLastLayoutBlob();
        m_savedSkin = CUserUsageHabit::GetInstance()->GetTheme();
        std::copy(std::begin(cfg->m_options), std::end(cfg->m_options), m_savedOptions);
        m_savedBackground = cfg->m_curColors[0];
        source.formulas.ReplaceFormula(
            Formula(u"STY", u"A:C-11,COLORSTICK;B:C,COLORRED;D:C-10.5,LINEDOT,COLORBLUE;", false));
        source.formulas.ReplaceFormula(Formula(u"VOL", u"VOLUME:VOL,VOLSTICK;", false));
        source.formulas.ReplaceFormula(Formula(u"CL", u"PX:C,COLORMAGENTA;", true));
    }
    void TearDown() override
    {
        CUserUsageHabit::GetInstance()->SetTheme(m_savedSkin);
        std::copy(std::begin(m_savedOptions), std::end(m_savedOptions), cfg->m_options);
        cfg->m_curColors[0] = m_savedBackground;
    }
    // The skin as the main frame switches it: the scheme and the chart background.
    void Skin(int skin)
    {
        CUserUsageHabit::GetInstance()->SetTheme(skin);
        cfg->m_curColors[0] = cm->GetColor(48);
    }
    void Start(std::vector<tagKLineBar> bars, int width = 768, int height = 600)
    {
        source.series[kCode] = std::move(bars);
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, width, height), u"", true));
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        chart.m_pSource = &source;
        chart.m_pOwner = &owner;
        host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, width, height));
        chart.SetActive(TRUE);
        chart.SetSymbol(kCode, FALSE);
        ASSERT_TRUE(chart.HasBars());
    }
    QImage Render() { return Grab(host.GetWidget()); }
    // A fresh picture of everything, for comparing with what partial repaints left.
    QImage RenderAll()
    {
        host.InvalidateLayerRect(0, CRect(0, 0, 4000, 4000));
        return Render();
    }
    int Index(int position) const { return chart.m_bars.nWindowStart + position; }
    int Centre(int position) const { return chart.IndexToX(Index(position)) + chart.m_nBarWidth / 2; }
    const tagKLineBar& BarAt(int position) const { return chart.m_bars.buffer[size_t(Index(position))]; }
    COLORREF Up() const { return cm->GetUpColor(0); }
    COLORREF Down() const { return cm->GetDownColor(0); }
    tagChartIndicator& Sub(int pane) { return *chart.m_subIndicators[size_t(pane - 1)]; }
    int SubY(int pane, double v) const { return SnapFloatToInt(float(chart.ScaleToY(float(v), pane))); }
    // Where two pictures first differ ("same" when they do not), for failure messages.
    static std::string Difference(const QImage& a, const QImage& b)
    {
        if (a.size() != b.size()) return "sizes differ";
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return "first at " + std::to_string(x) + "," + std::to_string(y);
        return "same";
    }
    // Pixels of a colour inside a rectangle.
    static int Count(const QImage& img, const CRect& rc, COLORREF c)
    {
        int n = 0;
        for (int y = std::max(0, int(rc.top)); y < std::min(img.height(), int(rc.bottom)); ++y)
            for (int x = std::max(0, int(rc.left)); x < std::min(img.width(), int(rc.right)); ++x) n += Pixel(img, x, y) == c;
        return n;
    }

    CColorManager* cm = CColorManager::GetInstance();
    CConfig* cfg = CConfig::GetInstance();
    testsupport::TempAppFolder folder;
    FakeSource source;
    FakeOwner owner;
    CVirtualScreen host;
    CKLineWnd chart;

private:
    int m_savedSkin = 0;
    int32_t m_savedOptions[kOptionCount] = {};
    COLORREF m_savedBackground = 0;
};

} // namespace

TEST_F(PaintTest, CandlesTakeTheRiseAndFallColoursInBothSkins)
{
    Start(MixedBars(12));
    const int w = chart.m_nBarWidth;
    for (int skin : {0, 1}) {
        SCOPED_TRACE(skin);
        Skin(skin);
        const QImage img = RenderAll();
        EXPECT_EQ(Pixel(img, chart.GetPlotRight() - 5, chart.GetPanePlotTop(0) + 3), cm->GetColor(48));
        // Rising bar 0: a filled body and its upper wick in the rise colour.
        const tagKLineBar& up = BarAt(0);
        const int x0 = chart.IndexToX(Index(0));
        const int mid = (chart.PriceY(up.open) + chart.PriceY(up.close)) / 2;
        EXPECT_EQ(Pixel(img, x0 + 1, mid), Up());
        EXPECT_EQ(Pixel(img, Centre(0), chart.PriceY(up.high) + 1), Up());
        // Falling bar 1: filled with the fall colour, its lower wick too.
        const tagKLineBar& down = BarAt(1);
        EXPECT_EQ(Pixel(img, chart.IndexToX(Index(1)) + w - 1, (chart.PriceY(down.open) + chart.PriceY(down.close)) / 2),
                  Down());
        EXPECT_EQ(Pixel(img, Centre(1), chart.PriceY(down.low) - 1), Down());
        // Unchanged bar 2: a line across the slot in chart colour 36.
        EXPECT_EQ(Pixel(img, chart.IndexToX(Index(2)) + 1, chart.PriceY(BarAt(2).close)), cfg->m_curColors[36]);
    }
    // The switches: rising candles outlined, falling ones hollow.
    Skin(0);
    cfg->SetOption(kOptionRisingCandlesSolid, 0);
    cfg->SetOption(kOptionFallingCandlesHollow, 1);
    chart.InvalidateChart();
    const QImage img = Render();
    const tagKLineBar& up = BarAt(0);
    const int top = chart.PriceY(up.close), bottom = chart.PriceY(up.open);
    ASSERT_GT(bottom - top, 3);
    EXPECT_EQ(Pixel(img, chart.IndexToX(Index(0)), (top + bottom) / 2), Up());
    EXPECT_EQ(Pixel(img, Centre(0) + 1, (top + bottom) / 2), cm->GetColor(48));
    const tagKLineBar& down = BarAt(1);
    EXPECT_EQ(Pixel(img, Centre(1) + 1, (chart.PriceY(down.open) + chart.PriceY(down.close)) / 2), cm->GetColor(48));
}

TEST_F(PaintTest, TowerBarsTurnWhereTheCloseLeavesTheLastBlock)
{
    // The tower sequence: up 10->11, up 11->12, up 12->11.5, then up 12->11.5
    // and down 11.5->9 in one bar.
    Start({PaintBar(0, 10, 11, 10, 11), PaintBar(1, 11, 12, 11, 12), PaintBar(2, 12, 12, 11.5f, 11.5f),
           PaintBar(3, 11.5f, 11.5f, 9, 9)});
    chart.SetKlineType(2);
    QImage img = Render();
    auto mid = [&](float a, float b) { return (chart.PriceY(a) + chart.PriceY(b)) / 2; };
    EXPECT_EQ(Pixel(img, Centre(0), mid(10, 11)), Up());
    EXPECT_EQ(Pixel(img, Centre(2), mid(12, 11.5f)), Up()); // within the last block: still up
    EXPECT_EQ(Pixel(img, Centre(3), mid(12, 11.5f)), Up());
    EXPECT_EQ(Pixel(img, Centre(3), mid(11.5f, 9)), Down());
    // The state before the second-last bar is kept for a partial repaint.
    ASSERT_FALSE(chart.m_towerStates.empty());
    EXPECT_TRUE(chart.m_towerStates[0].bSaved);
    EXPECT_EQ(chart.m_towerStates[0].s, 0);
    EXPECT_DOUBLE_EQ(chart.m_towerStates[0].B, 12.0);
}

TEST_F(PaintTest, OhlcBarsAndLineStyle)
{
    Start(MixedBars(6));
    chart.SetKlineType(1);
    QImage img = Render();
    const tagKLineBar& up = BarAt(0);
    const int x0 = chart.IndexToX(Index(0));
    EXPECT_EQ(Pixel(img, Centre(0), (chart.PriceY(up.high) + chart.PriceY(up.low)) / 2), Up());
    EXPECT_EQ(Pixel(img, x0, chart.PriceY(up.open)), Up()); // open tick on the left
    EXPECT_EQ(Pixel(img, x0 + chart.m_nBarWidth - 2, chart.PriceY(up.close)), Up()); // close tick on the right
    EXPECT_EQ(Pixel(img, x0 + chart.m_nBarWidth - 2, chart.PriceY(up.open)), cm->GetColor(48));
    chart.SetKlineType(4); // a line through the closes
    img = Render();
    EXPECT_EQ(Pixel(img, Centre(3), chart.PriceY(BarAt(3).close)), cm->GetColor(70));
}

TEST_F(PaintTest, OverlayBarsFollowTheMainBarsTimes)
{
    // The overlay lacks day 5 and ends with day 20.
    std::vector<tagKLineBar> other;
    for (int i = 0; i <= 20; ++i)
        if (i != 5) other.push_back(PaintBar(i, 50, 53, 49, i % 2 ? 52.0f : 50.5f));
    source.series[kOtherCode] = other;
    Start(MixedBars(30));
    chart.AddOverlay(kOtherCode);
    ASSERT_EQ(chart.CoordinateType, 1);
    ASSERT_GT(chart.m_overlays[0]->bars.nWindowCount, 0);
    const QImage img = Render();
    const COLORREF own = cfg->m_curColors[12];
    auto column = [&](int p) {
        return Count(img, CRect(Centre(p), chart.GetPanePlotTop(0), Centre(p) + 1, chart.GetPanePlotBottom(0)), own);
    };
    EXPECT_GT(column(4), 0);
    EXPECT_GT(column(20), 0);
    EXPECT_EQ(column(5), 0); // no overlay bar at that time
    EXPECT_EQ(column(25), 0); // the overlay ended
}

TEST_F(PaintTest, HighAndLowLabelsSitAtTheirBars)
{
    Start(MixedBars(20));
    std::vector<CRect> rects;
    chart.CollectHighLowLabelRects(rects);
    ASSERT_EQ(rects.size(), 2u);
    int hi = 0, lo = 0;
    for (int p = 0; p < chart.m_bars.nWindowCount; ++p) {
        if (BarAt(p).high > BarAt(hi).high) hi = p;
        if (BarAt(p).low < BarAt(lo).low) lo = p;
    }
    EXPECT_EQ(rects[0].left, chart.IndexToX(Index(hi)));
    EXPECT_EQ(rects[0].bottom, chart.PriceY(BarAt(hi).high)); // above the high
    EXPECT_EQ(rects[1].top, chart.PriceY(BarAt(lo).low)); // below the low
    const QImage img = Render();
    const CRect around = rects[0];
    EXPECT_LT(Count(img, around, cm->GetColor(48)), around.Width() * around.Height() - 5); // text drawn
    // Upside down the labels change sides.
    chart.SetCoordinateReverse(TRUE);
    rects.clear();
    chart.CollectHighLowLabelRects(rects);
    EXPECT_EQ(rects[0].top, chart.PriceY(BarAt(hi).high));
}

TEST_F(PaintTest, IndicatorStylesColoursAndTheNewestValue)
{
    Start(MixedBars(30));
    chart.SetIndicator(u"STY"); // sub-pane 1
    ASSERT_EQ(Sub(1).result.lineCount, 3);
    const QImage img = Render();
    const int last = chart.m_bars.nWindowCount - 1;
    // B: a red curve, drawn up to and including the newest bar.
    for (int p : {0, last}) EXPECT_EQ(Pixel(img, Centre(p), SubY(1, BarAt(p).close)), RGB(255, 0, 0)) << p;
    // A: colour sticks from the zero line, rising above 0, falling below.
    for (int p = 0; p <= last; ++p) {
        const double v = double(BarAt(p).close) - 11;
        if (std::fabs(v) < 0.2) continue;
        const int y = (SubY(1, v) + SubY(1, 0)) / 2;
        EXPECT_EQ(Pixel(img, chart.IndexToX(Index(p)) + 1, y), v > 0 ? Up() : Down()) << p;
    }
    // D: "linedot" is a dotted pen one pixel wide, not 101.
    const int yd = SubY(1, BarAt(5).close - 10.5);
    int blue = 0;
    for (int dy = -6; dy <= 6; ++dy) blue += Pixel(img, Centre(5), yd + dy) == RGB(0, 0, 255);
    EXPECT_LE(blue, 1);
    // Hiding line B through its title check box takes its curve away and
    // shows its name with "---"; a recomputation shows it again.
    ASSERT_EQ(chart.m_panes[1].titleItems.size(), 4u); // the name, then A, B and D
    chart.m_panes[1].titleItems[2].bToggled = 0;
    chart.InvalidateChart();
    const QImage hidden = Render();
    EXPECT_NE(Pixel(hidden, Centre(3), SubY(1, BarAt(3).close)), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(hidden, chart.IndexToX(Index(3)) + 1, (SubY(1, double(BarAt(3).close) - 11) + SubY(1, 0)) / 2),
              Pixel(img, chart.IndexToX(Index(3)) + 1, (SubY(1, double(BarAt(3).close) - 11) + SubY(1, 0)) / 2));
    chart.RecalcIndicators();
    EXPECT_EQ(chart.m_panes[1].titleItems[2].bToggled, 1);
    // Anti-aliased curves still pass through every bar's value.
    cfg->SetOption(kOptionAntiAliasCurves, 1);
    chart.InvalidateChart();
    const QImage smooth = Render();
    for (int p : {0, 7, last}) EXPECT_EQ(Pixel(smooth, Centre(p), SubY(1, BarAt(p).close)), RGB(255, 0, 0)) << p;
    // The title shows the newest bar's value.
    const tagIndicatorLine& b = Sub(1).result.lines[1];
    CString value;
    FormatFloatPrice(value, 2, float(b.values[size_t(Index(last))]), true);
    EXPECT_EQ(chart.GetLineValueText(Sub(1), b, chart.GetTitleValueIndex()), u"b:" + value);
}

TEST_F(PaintTest, SticksCrossesAndBuyMarksAreDrawn)
{
    source.formulas.ReplaceFormula(
        Formula(u"MARKS", u"S1:C-10.5,STICK,COLORRED;S2:C-10,CROSSDOT,COLORBLUE;S3:C-10.2,BUYCASE,COLORGREEN;", false));
    Start(MixedBars(30));
    chart.SetIndicator(u"MARKS");
    ASSERT_EQ(Sub(1).result.lineCount, 3);
    const QImage img = Render();
    // A stick from the zero line to the value.
    int p = 0;
    while (std::fabs(BarAt(p).close - 10.5f) < 0.6f) ++p;
    EXPECT_EQ(Pixel(img, Centre(p), (SubY(1, BarAt(p).close - 10.5) + SubY(1, 0)) / 2), RGB(255, 0, 0));
    // A cross at the value, an arrow with its tip at the value.
    EXPECT_EQ(Pixel(img, Centre(10) - 2, SubY(1, BarAt(10).close - 10) - 2), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(img, Centre(16), SubY(1, BarAt(16).close - 10.2) + 2), RGB(0, 255, 0));
}

TEST_F(PaintTest, VolumeBarsAndLineStyles)
{
    Start(MixedBars(12));
    chart.SetIndicator(u"VOL");
    const QImage img = Render();
    const int zero = SubY(1, 0);
    // Rising bar 0: hollow in the rise colour; falling bar 1: filled; unchanged bar 2: hollow in 174.
    const int y0 = (SubY(1, BarAt(0).volume) + zero) / 2;
    EXPECT_EQ(Pixel(img, chart.IndexToX(Index(0)), y0), Up());
    EXPECT_EQ(Pixel(img, Centre(0), y0), cm->GetColor(48));
    EXPECT_EQ(Pixel(img, Centre(1), (SubY(1, BarAt(1).volume) + zero) / 2), Down());
    EXPECT_EQ(Pixel(img, chart.IndexToX(Index(2)), (SubY(1, BarAt(2).volume) + zero) / 2), cm->GetColor(174));
    // The "volstick" line of VOL draws nothing more: the inside of bar 0 stays empty.
    EXPECT_EQ(Pixel(img, Centre(0), zero - 2), cm->GetColor(48));
}

TEST_F(PaintTest, SwitchingTheSubIndicatorRenamesItsLines)
{
    Start(MixedBars(40));
    ASSERT_EQ(Sub(1).strName, u"MACD");
    chart.SetIndicator(u"KDJ");
    ASSERT_GE(Sub(1).result.lineCount, 3);
    EXPECT_EQ(Sub(1).result.lines[0].name, u"k");
    EXPECT_EQ(Sub(1).result.lines[1].name, u"d");
}

TEST_F(PaintTest, LastPriceLineAndLabel)
{
    source.quoteSet = true;
    source.quotePrice = 10.8f;
    Start(MixedBars(200));
    QImage img = Render();
    const int y = chart.PriceY(10.8f);
    // A dashed line, three on and three off, over the empty slots right of the bars.
    const int from = chart.IndexToX(Index(chart.m_bars.nWindowCount - 1)) + 10;
    ASSERT_LT(from + 12, chart.GetPlotRight());
    for (int x = from; x < from + 12; ++x)
        EXPECT_EQ(Pixel(img, x, y), x % 6 < 3 ? cm->GetColor(67) : cm->GetColor(48)) << x;
    std::vector<CRect> rects;
    chart.CollectQuoteLabelRects(rects);
    ASSERT_GE(rects.size(), 2u);
    const CRect label = rects[1];
    EXPECT_EQ(label.left, chart.GetAxisLeft() + 7);
    EXPECT_NEAR((label.top + label.bottom) / 2.0, y, 1.0); // centred on its line
    EXPECT_EQ(Pixel(img, label.left + 1, label.top), cm->GetColor(69)); // border
    EXPECT_EQ(Pixel(img, label.right - 2, label.top + 2), cfg->m_curColors[20]); // fill
    // A reference line across the plot with its label inside the plot's right edge.
    chart.m_referencePrices = {11.2f};
    chart.InvalidateChart();
    img = Render();
    const int yr = chart.PriceY(11.2f);
    EXPECT_EQ(Pixel(img, from + 2, yr), RGB(71, 71, 71));
    EXPECT_EQ(Pixel(img, chart.GetPlotRight() - 9, yr - 3), cfg->m_curColors[20]);
    // Scrolled back in history: no quote line or label.
    chart.PageBack();
    ASSERT_FALSE(chart.m_bars.bAtNewest);
    img = Render();
    EXPECT_NE(Pixel(img, label.right - 2, label.top + 2), cfg->m_curColors[20]);
    rects.clear();
    chart.CollectQuoteLabelRects(rects);
    EXPECT_TRUE(rects.empty());
}

// The price label's text shows on the colour set's label fill: the skin's
// label colour where it stands out, black on a light fill such as the black
// scheme's yellow.
TEST_F(PaintTest, PriceLabelTextStandsOutFromItsFill)
{
    const COLORREF saved = cfg->m_curColors[20];
    source.quoteSet = true;
    source.quotePrice = 10.8f;
    Start(MixedBars(200));
    struct
    {
        COLORREF fill;
        COLORREF text;
    } cases[] = {{RGB(255, 255, 0), RGB(0, 0, 0)}, {RGB(0, 0, 128), cm->GetColor(52)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "fill " << std::hex << c.fill);
        cfg->m_curColors[20] = c.fill;
        const QImage img = RenderAll();
        std::vector<CRect> rects;
        chart.CollectQuoteLabelRects(rects);
        ASSERT_GE(rects.size(), 2u);
        CRect inner = rects[1];
        inner.DeflateRect(1, 1);
        EXPECT_GT(Count(img, inner, c.fill), 0);
        // Text pixels: near the text colour's brightness (the glyphs are smoothed).
        auto lum = [](COLORREF k) { return (299 * GetRValue(k) + 587 * GetGValue(k) + 114 * GetBValue(k)) / 1000; };
        int text = 0;
        for (int y = inner.top; y < inner.bottom; ++y)
            for (int x = inner.left; x < inner.right; ++x) text += std::abs(lum(Pixel(img, x, y)) - lum(c.text)) < 50;
        EXPECT_GT(text, 5);
    }
    cfg->m_curColors[20] = saved;
}

// In a short chart the data box would run past the chart's bottom with one
// line a row: each label then stands beside its value (in more columns when
// the rows still do not fit), every line it paints lies inside the chart,
// and the rectangle repainted around it is the one painted.
TEST_F(PaintTest, ShortChartsFitTheDataBoxInside)
{
    Start(MixedBars(30));
    chart.m_bCrossHair = 1;
    for (const int height : {600, 240, 150, 110}) {
        SCOPED_TRACE(testing::Message() << "height " << height);
        host.MoveWnd(&chart, CRect(0, 0, 768, height));
        ASSERT_EQ(chart.m_nHeight, height);
        const QPoint at(Centre(15) + (height % 7), chart.GetPanePlotTop(0) + 10);
        Move(host.GetWidget(), at);
        ASSERT_GE(chart.m_infoLines.size(), 13u);
        const CKLineWnd::tagInfoBoxGrid g = chart.InfoBoxGrid();
        ASSERT_GT(g.nRowHeight, 0);
        EXPECT_EQ(g.bPairs, chart.GetPanePlotTop(0) + int(chart.m_infoLines.size()) * g.nRowHeight > height);
        std::vector<CRect> box;
        chart.CollectInfoBoxRect(box);
        ASSERT_EQ(box.size(), 1u);
        EXPECT_LE(box[0].bottom, height);
        EXPECT_EQ(box[0].Width(), g.nWidth);
        const CPoint o = chart.GetInfoBoxOrigin();
        // The lines that fit whole: all of them once the box fits the chart.
        size_t whole = 0;
        for (size_t i = 0; i < chart.m_infoLines.size(); ++i) {
            const CRect cell = chart.InfoBoxCell(g, o, i);
            EXPECT_GE(cell.left, box[0].left);
            EXPECT_LE(cell.right, box[0].right);
            whole += cell.bottom <= box[0].bottom ? 1 : 0;
            // In pairs a label and its value share a row, the label first.
            if (g.bPairs && i > 0 && i % 2 == 1 && i + 1 < chart.m_infoLines.size()) {
                const CRect value = chart.InfoBoxCell(g, o, i + 1);
                EXPECT_EQ(value.top, cell.top);
                EXPECT_EQ(value.left, cell.right);
            }
        }
        const int rows = (height - chart.GetPanePlotTop(0)) / g.nRowHeight;
        if (rows >= 2) {
            EXPECT_EQ(whole, chart.m_infoLines.size());
        }
    }
}

TEST_F(PaintTest, CrossHairLinesLabelsAndInfoBox)
{
    Start(MixedBars(30));
    chart.m_bCrossHair = 1;
    const int p = 10;
    const QPoint at(Centre(p), chart.GetPanePlotTop(0) + 40);
    Move(host.GetWidget(), at);
    ASSERT_TRUE(chart.m_bMouseInside);
    const QImage img = Render();
    const COLORREF line = cm->GetColor(58);
    std::vector<CRect> infoBox;
    chart.CollectInfoBoxRect(infoBox);
    ASSERT_EQ(infoBox.size(), 1u);
    // The horizontal line, beside the box wherever the box stands.
    const int lineX = infoBox[0].left > at.x() ? infoBox[0].left - 3 : chart.GetPlotRight() - 3;
    EXPECT_EQ(Pixel(img, lineX, at.y()), line);
    EXPECT_EQ(Pixel(img, at.x(), chart.m_panes[1].nSplitterTop + 30), line); // vertical line into the sub-pane
    std::vector<CRect> labels;
    chart.CollectCrossHairLabelRects(labels);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].left, chart.GetAxisLeft() + 7);
    EXPECT_EQ(labels[0].bottom, at.y()); // the value label ends at the cursor row
    EXPECT_EQ(Pixel(img, labels[0].left + 2, labels[0].top), cm->GetColor(69));
    EXPECT_EQ(labels[1].left, at.x()); // the date label starts at the cursor
    // The information box: the date, then the open of the bar in its colour.
    const tagKLineBar& bar = BarAt(p);
    ASSERT_GE(chart.m_infoLines.size(), 13u);
    tagDateTimeParts t{};
    SplitTimeInZone(bar.time, t);
    CString date;
    date.Format(u"%d/%02d/%02d", t.nYear, t.nMonth, t.nDay);
    EXPECT_EQ(chart.m_infoLines[0].first, date);
    CString open, close;
    FormatPrice(open, 2, bar.open);
    FormatPrice(close, 2, bar.close);
    EXPECT_EQ(chart.m_infoLines[2].first, open);
    EXPECT_EQ(chart.m_infoLines[8].first, close);
    std::vector<CRect> box;
    chart.CollectInfoBoxRect(box);
    ASSERT_EQ(box.size(), 1u);
    EXPECT_EQ(Pixel(img, box[0].left, box[0].top + 3), cm->GetColor(54));
    // It starts below the title row, whose date it would otherwise cover.
    EXPECT_GE(box[0].top, chart.GetPanePlotTop(0));
    EXPECT_NE(Pixel(img, box[0].left + 2, chart.GetPaneTop(0) + 2), cm->GetColor(55));
    // 60 pixels unless a line needs more: the dated line is never clipped.
    EXPECT_EQ(box[0].Width(), chart.InfoBoxWidth());
    EXPECT_GE(box[0].Width(), 60);
    {
        const auto lines = chart.m_infoLines;
        chart.m_infoLines[0].first = u"2026/12/15 07:10 2026/12/15 07:10";
        chart.m_nInfoBoxWidth = -1; // lines changed here, not by BuildInfoBox: measured again
        EXPECT_GT(chart.InfoBoxWidth(), 120);
        chart.m_infoLines = lines;
        chart.m_nInfoBoxWidth = -1;
    }
    // The date label of a daily chart: year/month/day and the weekday.
    // The box keeps to one end of the plot and jumps when the cursor reaches it.
    chart.m_nInfoBoxSide = 1;
    chart.m_nCursorX = 30;
    EXPECT_EQ(chart.GetInfoBoxOrigin().x, chart.GetPlotRight() - chart.InfoBoxWidth());
    EXPECT_EQ(chart.m_nInfoBoxSide, 0);
    chart.m_nCursorX = chart.GetPlotRight() - 30;
    EXPECT_EQ(chart.GetInfoBoxOrigin().x, chart.GetLeftAxisWidth());
    EXPECT_EQ(chart.m_nInfoBoxSide, 1);
    chart.m_nCursorX = at.x();
    // A band dragged up-left covers the same edges as one dragged down-right.
    auto bandEdges = [&](CPoint from, CPoint to) {
        chart.m_bRubberBand = TRUE;
        chart.m_ptBandStart = from;
        chart.m_ptBandNow = to;
        std::vector<CRect> edges;
        chart.CollectRubberBandRects(edges);
        chart.m_bRubberBand = FALSE;
        std::vector<std::array<LONG, 4>> out;
        for (const CRect& r : edges) out.push_back({r.left, r.top, r.right, r.bottom});
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(bandEdges(CPoint(200, 150), CPoint(100, 50)), bandEdges(CPoint(100, 50), CPoint(200, 150)));
    CString want;
    want.Format(u"%d/%d/%d(%s)", t.nYear, t.nMonth, t.nDay, LoadLangText(UINT(6012 + t.nWeekday)).GetString());
    EXPECT_EQ(chart.CrossHairDateText(Index(p)), want);

    // The rendered chart is kept as test output.
    chart.SetIndicator(u"CL");
    const QImage full = RenderAll();
    // The cursor was reset by the indicator change: the titles show the newest bar.
    EXPECT_EQ(chart.m_nCursorX, -1);
    EXPECT_EQ(chart.GetTitleValueIndex(), Index(chart.m_bars.nWindowCount - 1));
#ifdef RAVN5_TEST_OUTPUT_DIR
    const QString dir = QString::fromUtf8(RAVN5_TEST_OUTPUT_DIR "/kline");
    QDir().mkpath(dir);
    EXPECT_TRUE(full.save(dir + "/kline-chart.png", "PNG"));
#endif
}

TEST_F(PaintTest, MovesAndUpdatesLeaveNoStalePixels)
{
    source.quoteSet = true;
    source.quotePrice = 11.0f;
    Start(MixedBars(60));
    chart.SetIndicator(u"CL");
    chart.m_bCrossHair = 1;
    Render();
    // The cross-hair across panes, over the box's side and past the last bar.
    const int y0 = chart.GetPanePlotTop(0) + 30;
    for (QPoint p : {QPoint(Centre(5), y0), QPoint(Centre(30), y0 + 100), QPoint(Centre(30) + 1, y0 + 107), QPoint(10, y0 + 60),
                     QPoint(Centre(20), chart.GetPanePlotTop(1) + 10), QPoint(chart.GetPlotRight() - 20, y0),
                     QPoint(Centre(2), chart.m_nStripTop - 2)}) {
        Move(host.GetWidget(), p);
        Render();
    }
    const QImage moved = Render();
    EXPECT_EQ(Difference(moved, RenderAll()), "same");

    // A rubber band is drawn while dragged and gone after the release.
    Press(host.GetWidget(), QPoint(Centre(8), y0));
    Move(host.GetWidget(), QPoint(Centre(20), y0 + 50), Qt::LeftButton);
    QImage band = Render();
    EXPECT_EQ(Pixel(band, Centre(14), y0), cm->GetColor(58));
    Move(host.GetWidget(), QPoint(Centre(4), y0 - 10), Qt::LeftButton);
    band = Render();
    EXPECT_EQ(Difference(band, RenderAll()), "same");
    Release(host.GetWidget(), QPoint(Centre(4), y0 - 10));
    const QImage released = Render();
    EXPECT_EQ(Difference(released, RenderAll()), "same");

    // A quote that moves only the last bar repaints a strip: the picture
    // equals a full repaint, in candles and in tower bars.
    cfg->SetOption(kOptionAntiAliasCurves, 1); // curves written into the pixels must keep to the strip too
    for (int type : {0, 2}) {
        SCOPED_TRACE(type);
        chart.SetKlineType(type);
        Render();
        tagKLineBar& last = source.series[kCode].back();
        last.close = last.open + (type ? -0.4f : 0.3f);
        source.quotePrice = last.close;
        chart.UpdateData(int(kCode), FALSE);
        const QImage partial = Render();
        const QImage all = RenderAll();
        EXPECT_EQ(Difference(partial, all), "same");
    }
}

// The labels and the information box copy texts they showed before from
// kept pictures: a cursor going back and forth over the same bars, in both
// skins, leaves the picture a fresh paint drawn glyph by glyph gives.
TEST_F(PaintTest, CrossHairTextsSeenBeforeEqualAFreshPaint)
{
    Start(MixedBars(40));
    chart.m_bCrossHair = 1;
    const int y0 = chart.GetPanePlotTop(0) + 30;
    const std::vector<QPoint> path = {QPoint(Centre(5), y0), QPoint(Centre(12), y0 + 40), QPoint(Centre(30), y0 + 90),
                                      QPoint(Centre(20), chart.GetPanePlotTop(1) + 10)};
    for (int skin : {0, 1}) {
        SCOPED_TRACE(skin);
        Skin(skin);
        RenderAll();
        for (int round = 0; round < 3; ++round)
            for (size_t i = 0; i < path.size(); ++i) {
                SCOPED_TRACE(round * 10 + int(i));
                Move(host.GetWidget(), path[i]);
                const QImage moved = Render();
                gdi::SetTextCacheEnabled(false);
                const QImage fresh = RenderAll();
                gdi::SetTextCacheEnabled(true);
                ASSERT_EQ(Difference(moved, fresh), "same");
            }
    }
}

TEST_F(PaintTest, PanesBelowTheirMinimumAndFlatRangesPaintFinitely)
{
    std::vector<tagKLineBar> flat;
    for (int i = 0; i < 30; ++i) flat.push_back(PaintBar(i, 5, 5, 5, 5, 0));
    struct Case
    {
        int width, height;
        std::vector<tagKLineBar> bars;
    };
    const Case cases[] = {{768, 600, flat}, {120, 100, MixedBars(30)}, {70, 60, MixedBars(30)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        CVirtualScreen h;
        CKLineWnd k;
        source.series[kCode] = c.bars;
        ASSERT_TRUE(h.CreateWnd(nullptr, CRect(0, 0, c.width, c.height), u"", true));
        for (int layer : {0, 1, 2}) h.AddLayer(layer);
        k.m_pSource = &source;
        h.AddWnd(&k, nullptr, TRUE, CRect(0, 0, c.width, c.height));
        k.SetActive(TRUE);
        k.SetSymbol(kCode, FALSE);
        k.SetVisiblePaneCount(5);
        k.m_bCrossHair = 1;
        Move(h.GetWidget(), QPoint(c.width / 3, 25));
        Grab(h.GetWidget());
        for (int pane = 0; pane < CKLineWnd::kPaneCount; ++pane)
            for (double v : k.GetPriceAxisValues(pane)) EXPECT_TRUE(std::isfinite(v)) << pane;
        EXPECT_TRUE(std::isfinite(k.YToPrice(25, 0)));
    }
}

// Five panes in a low chart: the sub-panes' scale levels (RSI's 0 to 100)
// crowd together, and each label drawn keeps clear of the others; the
// lowest level of each pane keeps its label.
TEST_F(PaintTest, AxisLabelsOfLowPanesNeverRunIntoEachOther)
{
    CVirtualScreen h;
    CKLineWnd k;
    source.series[kCode] = MixedBars(60);
    ASSERT_TRUE(h.CreateWnd(nullptr, CRect(0, 0, 700, 330), u"", true));
    for (int layer : {0, 1, 2}) h.AddLayer(layer);
    k.m_pSource = &source;
    h.AddWnd(&k, nullptr, TRUE, CRect(0, 0, 700, 330));
    k.SetActive(TRUE);
    k.SetSymbol(kCode, FALSE);
    k.SetVisiblePaneCount(5);
    Grab(h.GetWidget());
    int crowdedPanes = 0;
    for (int pane = 0; pane < CKLineWnd::kPaneCount; ++pane) {
        SCOPED_TRACE(pane);
        const std::vector<double> levels = k.GetPriceAxisValues(pane);
        const auto labels = k.GetPriceAxisLabels(pane);
        if (levels.empty()) continue;
        ASSERT_FALSE(labels.empty());
        EXPECT_EQ(labels.front().value, levels.front());
        crowdedPanes += labels.size() < levels.size() ? 1 : 0;
        for (size_t a = 0; a < labels.size(); ++a)
            for (size_t b = a + 1; b < labels.size(); ++b)
                EXPECT_TRUE(labels[a].bottom <= labels[b].top || labels[b].bottom <= labels[a].top)
                    << labels[a].text.ToUtf8() << " / " << labels[b].text.ToUtf8();
    }
    EXPECT_GT(crowdedPanes, 0) << "the chart is low enough to crowd a pane's levels";
}

TEST(KLineGraphicsTest, AntialiasedLineBlendsTwoPixelsPerColumn)
{
    uint32_t px[8 * 16];
    std::fill(std::begin(px), std::end(px), 0xFF000000u);
    const tagPixelCanvas canvas{px, 16, 8, 0, 0};
    const CTGraphics g;
    const COLORREF white = RGB(255, 255, 255);
    g.DrawAntialiasedLine(canvas, 0, 0, 10, 5, white);
    auto at = [&](int x, int y) { return px[y * 16 + x]; };
    EXPECT_EQ(at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(at(10, 5), 0xFFFFFFFFu);
    for (int x = 1; x <= 9; ++x) {
        int touched = 0;
        for (int y = 0; y < 8; ++y) touched += at(x, y) != 0xFF000000u;
        EXPECT_GE(touched, 1) << x;
        EXPECT_LE(touched, 2) << x;
    }
    for (int y = 0; y < 8; ++y) EXPECT_EQ(at(11, y), 0xFF000000u);
    // A zero-length line sets one pixel; a line outside the canvas writes nothing.
    std::fill(std::begin(px), std::end(px), 0xFF000000u);
    g.DrawAntialiasedLine(canvas, 3, 3, 3, 3, white);
    EXPECT_EQ(std::count(std::begin(px), std::end(px), 0xFFFFFFFFu), 1);
    std::fill(std::begin(px), std::end(px), 0xFF000000u);
    const tagPixelCanvas shifted{px, 16, 8, -100, 0};
    g.DrawAntialiasedLine(shifted, 0, 0, 50, 3, white);
    EXPECT_EQ(std::count(std::begin(px), std::end(px), 0xFF000000u), 16 * 8);
}

TEST_F(PaintTest, TimeStripLabelsMonthsYearsAndWeeks)
{
    // Daily bars from 2024-03-20 (a Wednesday) to 2025-01-14.
    const uint32_t start = 1710936000u; // 2024-03-20 12:00 UTC
    std::vector<tagKLineBar> bars;
    for (int i = 0; i < 301; ++i) {
        tagKLineBar b = PaintBar(0, 10, 11, 9, 10.5f);
        b.time = start + uint32_t(i) * 86400u;
        bars.push_back(b);
    }
    Start(bars, 1400, 600);
    chart.m_nBarWidth = 3;
    chart.m_nBarGap = 1;
    chart.SetRightBlankBars(0);
    chart.OnSize(1400, 600);
    chart.Refresh(0, TRUE, TRUE, FALSE);
    ASSERT_GE(chart.m_bars.nWindowCount, 301);
    CString first;
    const auto marks = chart.GetTimeAxisMarks(first);
    EXPECT_EQ(first, u"2024/3");
    std::vector<CString> labels;
    int shortTicks = 0;
    for (const auto& m : marks) {
        if (!m.bLong) ++shortTicks;
        else if (m.bLabel) labels.push_back(m.text);
    }
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels[0], u"4");
    EXPECT_NE(std::find(labels.begin(), labels.end(), CString(u"2025/1")), labels.end());
    EXPECT_GT(shortTicks, 20); // new weeks inside the months
    // Each label starts right of its tick: the tick's column and the next one
    // hold only the tick, the strip's border lines and the background.
    const COLORREF savedColours[3] = {cfg->m_curColors[2], cfg->m_curColors[3], cfg->m_curColors[4]};
    cfg->m_curColors[2] = RGB(200, 0, 0);
    cfg->m_curColors[3] = RGB(255, 255, 255);
    cfg->m_curColors[4] = RGB(0, 0, 200);
    const QImage img = RenderAll();
    const int S = chart.m_nStripTop;
    int labelled = 0;
    for (const auto& m : marks) {
        if (!m.bLong || !m.bLabel) continue;
        ++labelled;
        int stray = 0;
        for (int x = m.x; x < m.x + 2; ++x)
            for (int y = S + 1; y < S + 15; ++y) {
                const COLORREF c = Pixel(img, x, y);
                stray += c != cfg->m_curColors[2] && c != cfg->m_curColors[4] && c != cm->GetColor(48);
            }
        EXPECT_EQ(stray, 0) << "label " << m.text.ToUtf8() << " at " << m.x;
    }
    EXPECT_GT(labelled, 2);
    std::copy(std::begin(savedColours), std::end(savedColours), cfg->m_curColors + 2);
    // Percent labels drop trailing zeros.
    chart.CoordinateType = 1;
    EXPECT_EQ(chart.FormatPriceAxisLabel(0, 2.5), u"2.5%");
    EXPECT_EQ(chart.FormatPriceAxisLabel(0, 3.0), u"3%");
}
