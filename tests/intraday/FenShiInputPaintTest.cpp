// The time-sharing chart under the mouse and the keys, and its picture
// checked where it matters: the price line ends at the last price, the
// average line and the prior-close line lie where their values put them.
#include "FenShiTestUtil.h"
#include "core/UserUsageHabit.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "marketdata/MarketFormat.h"

#include <QDir>

using namespace fenshitest;
using widgettest::Pixel;

namespace {

const std::vector<tagTradingSpan> kSession = {{1, 0, 6, 0}}; // 301 slots

// A steady rise from 3.00: the average lags behind the price.
std::vector<float> Rising(int n)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i) v.push_back(3.0f + 0.0005f * float(i));
    return v;
}

class Chart : public ChartFixture
{
protected:
    void Load(int points = 200, float reference = 2.95f)
    {
        Start(800, 500);
        SetDay(0, kDay, reference, Rising(points));
        Layout(1, reference, kSession);
    }
    int X(int slot) const { return SnapFloatToIntStrict(chart.IndexToX(slot)); }
    int Y(double v, int pane = 0) const { return SnapFloatToIntStrict(chart.PriceToY(v, pane)); }
    int CrossSlot() const { return chart.XToIndex(chart.m_dCrossX); }
    // A colour within a pixel of (x, y).
    // A real double click: press, release, the double click and its release.
    void DoubleClick(QPoint p)
    {
        QWidget* w = host.GetWidget();
        widgettest::Press(w, p);
        widgettest::Release(w, p);
        widgettest::Mouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
        widgettest::Release(w, p);
    }
    static bool Near(const QImage& img, int x, int y, COLORREF c)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Pixel(img, x + dx, y + dy) == c) return true;
        return false;
    }
};

} // namespace

TEST_F(Chart, ArrowKeysWalkTheCrossHairOverTheSlots)
{
    Load();
    const int last = int(chart.m_points.size()) - 1;
    struct Step
    {
        UINT key;
        int slot;
        const char* what;
    };
    // From the cross-hair off: Right puts it on slot 0, then it walks; Left
    // on slot 0 stays.
    for (const Step& s : {Step{VK_RIGHT, 0, "on at slot 0"}, {VK_RIGHT, 1, "one right"}, {VK_LEFT, 0, "back"},
                          {VK_LEFT, 0, "slot 0 stays"}}) {
        chart.OnKeyDown(s.key);
        EXPECT_TRUE(chart.m_bCrossHair) << s.what;
        EXPECT_EQ(CrossSlot(), s.slot) << s.what;
        EXPECT_EQ(chart.m_ptMouse.y, Y(chart.m_points[size_t(s.slot)]->price)) << s.what;
    }
    chart.OnKeyDown(VK_ESCAPE);
    EXPECT_FALSE(chart.m_bCrossHair) << "Esc only takes the cross-hair away";
    chart.OnKeyDown(VK_LEFT);
    EXPECT_EQ(CrossSlot(), last) << "Left with the cross-hair off starts at the last slot";
    chart.OnKeyDown(VK_RIGHT);
    EXPECT_EQ(CrossSlot(), last) << "Right on the last slot stays";
    // The information box follows: the point's price in its sixth line.
    ASSERT_GE(chart.m_infoBox.size(), 10u);
    CString price;
    FormatFloatPrice(price, 2, chart.m_points.back()->price, false);
    EXPECT_EQ(chart.m_infoBox[5].strText, price);
}

TEST_F(Chart, TheMouseMovesTheCrossHairAndTheInfoBoxChangesSides)
{
    Load(300); // points up to the right edge
    QWidget* w = host.GetWidget();
    const int y = Y(3.05);
    DoubleClick(QPoint(300, y));
    EXPECT_TRUE(chart.m_bCrossHair) << "a double click switches the cross-hair on";
    widgettest::Move(w, QPoint(X(50) + 1, y)); // a slot's pixels start at its x
    EXPECT_EQ(CrossSlot(), 50);
    EXPECT_EQ(chart.m_infoBox.size(), 16u) << "a product of market kind 0 shows volume and average too";

    // Near the left edge the box goes right, near the right edge back left.
    widgettest::Move(w, QPoint(100, y));
    Render();
    EXPECT_FALSE(chart.m_bInfoBoxLeft);
    widgettest::Move(w, QPoint(700, y));
    const QImage img = Render();
    EXPECT_TRUE(chart.m_bInfoBoxLeft);
    const tagFenShiColours c = chart.Colours();
    EXPECT_EQ(Pixel(img, 400, y), c.crossHair) << "the horizontal cross-hair line";
    // The box stands below the title line and leaves its date readable.
    const int boxLeft = kAxisColumn + 2;
    EXPECT_EQ(Pixel(img, boxLeft, chart.GetPanePlotTop(0) + 3), c.infoFill);
    for (int row = chart.GetPaneTop(0); row < chart.GetPanePlotTop(0); ++row)
        EXPECT_NE(Pixel(img, boxLeft, row), c.infoFill) << "the box covers the title line at row " << row;

    // Off again: the labels stay, the lines and the box go.
    DoubleClick(QPoint(700, y));
    EXPECT_FALSE(chart.m_bCrossHair);
    EXPECT_TRUE(chart.m_infoBox.empty());
    const QImage off = Render();
    EXPECT_NE(Pixel(off, 400, y), c.crossHair);
}

TEST_F(Chart, ASubPaneLineSwitchHidesOnlyThatLine)
{
    Load();
    chart.m_panes[1].nVisible = 1;
    chart.RecalcLayout();
    tagChartIndicator& ind = *chart.m_subIndicators[0];
    ind.strName = u"THREE";
    ind.result.lineCount = 3;
    ind.result.rangeFlag = 1;
    ind.result.rangeMin = 0;
    ind.result.rangeMax = 30;
    const COLORREF colours[3] = {RGB(250, 10, 10), RGB(10, 250, 10), RGB(10, 10, 250)};
    for (int l = 0; l < 3; ++l) {
        tagIndicatorLine& line = ind.result.lines[l];
        line.name = CString(u"L") + CString(std::u16string(1, char16_t(u'1' + l)).c_str());
        line.values.assign(chart.m_points.size(), 10.0 * (l + 1));
        line.series.b = 0;
        line.series.e = int32_t(chart.m_points.size()) - 1;
        line.color = int32_t(colours[l]);
    }
    chart.CalcPaneRange(1);
    // The title strip's hot spots as the chart lays them out: the name, then 100 px per line.
    const int T = chart.GetPaneTop(1);
    chart.m_panes[1].hotSpots.clear();
    for (int k = 0; k < 4; ++k) {
        tagPaneHotSpot s;
        s.rect = {66 + 100 * k, T - 2, 166 + 100 * k, T + 11};
        s.bNameEntry = k == 0;
        chart.m_panes[1].hotSpots.push_back(s);
    }
    widgettest::Click(host.GetWidget(), QPoint(66 + 300 + 20, T + 4));
    EXPECT_TRUE(chart.m_panes[1].hotSpots[1].bShown);
    EXPECT_TRUE(chart.m_panes[1].hotSpots[2].bShown);
    EXPECT_FALSE(chart.m_panes[1].hotSpots[3].bShown);
    const QImage img = Render();
    const int x = X(100);
    EXPECT_EQ(Pixel(img, x, Y(10, 1)), colours[0]);
    EXPECT_EQ(Pixel(img, x, Y(20, 1)), colours[1]);
    EXPECT_NE(Pixel(img, x, Y(30, 1)), colours[2]) << "the third line is switched off";
}

TEST_F(Chart, ThePictureShowsThePriceTheAverageAndThePriorClose)
{
    const int saved = CUserUsageHabit::GetInstance()->GetTheme();
    Load();
    for (int skin : {0, 1}) {
        CUserUsageHabit::GetInstance()->SetTheme(skin);
        const QImage img = Render();
        const tagFenShiColours c = chart.Colours();
        const int last = int(chart.m_points.size()) - 1;
        EXPECT_TRUE(Near(img, X(last), Y(chart.m_points.back()->price), c.priceLine))
            << "skin " << skin << ": the price line ends at the last price";
        EXPECT_TRUE(Near(img, X(150), Y(chart.m_points[150]->average), c.averageLine)) << "skin " << skin;
        // The prior-close line, between the axis columns, where no price reaches.
        EXPECT_EQ(Pixel(img, X(250), Y(2.95)), RGB(0x47, 0x47, 0x47)) << "skin " << skin;
        EXPECT_EQ(Pixel(img, 2, 2), c.background) << "skin " << skin;
        QDir().mkpath(RAVN5_TEST_OUTPUT_DIR);
        img.save(QString(RAVN5_TEST_OUTPUT_DIR) + QString("/fenshi-skin%1.png").arg(skin));
    }
    CUserUsageHabit::GetInstance()->SetTheme(saved);
}

TEST_F(Chart, WithoutAReferencePriceThereIsNoGridAndNoChangeInTheBox)
{
    Load(200, 0.0f);
    const QImage img = Render();
    EXPECT_NE(Pixel(img, X(250), Y(chart.m_panes[0].dMin)), RGB(0x47, 0x47, 0x47));
    chart.OnKeyDown(VK_LEFT);
    ASSERT_GE(chart.m_infoBox.size(), 10u);
    EXPECT_EQ(chart.m_infoBox[9].strText, u"---") << "the change in percent needs a reference";
}

// A session that closes a little after a full hour: the close's label, pulled
// in from the right edge, never runs into the hour's label before it.
TEST_F(Chart, TheTimeStripsLabelsNeverRunIntoEachOther)
{
    const int width = 800;
    Start(width, 500);
    SetDay(0, kDay, 2.95f, Rising(200));
    for (int closeMinute : {15, 20, 22}) {
        Layout(1, 2.95f, {{1, 0, 5, closeMinute}});
        const QImage img = Render();
        const COLORREF back = chart.Colours().background;
        const int top = chart.m_nTimeStripTop;
        // Columns with ink in the strip, grouped into runs (a label's glyphs
        // stand a column or two apart; labels further).
        std::vector<int> runs;
        int first = -1, last = -1;
        for (int x = kAxisColumn - 2; x < width - 2; ++x) {
            bool ink = false;
            for (int y = top + 2; y < top + 14 && !ink; ++y) ink = Pixel(img, x, y) != back;
            if (!ink) continue;
            if (first >= 0 && x - last > 4) {
                runs.push_back(last - first + 1);
                first = -1;
            }
            if (first < 0) first = x;
            last = x;
        }
        if (first >= 0) runs.push_back(last - first + 1);
        std::string all;
        for (int r : runs) all += std::to_string(r) + " ";
        ASSERT_GE(runs.size(), 5u) << closeMinute;
        // The first run is one label ("01:00"); a run much wider is two labels in one.
        for (int r : runs) EXPECT_LE(r, runs.front() + 4) << "close at 05:" << closeMinute << ", runs " << all;
    }
}

// At half a pixel a minute a label five characters wide spans half an hour:
// each hour's label stands centred on its hour, so the cross-hair put on a
// label's middle reads the label's time.
TEST_F(Chart, AnHoursLabelStandsCentredOnItsHour)
{
    const int width = 800;
    Start(width, 500);
    SetDay(0, kDay, 2.95f, Rising(600));
    Layout(1, 2.95f, {{1, 0, 23, 0}});
    const QImage img = Render();
    const COLORREF back = chart.Colours().background;
    const int top = chart.m_nTimeStripTop;
    std::vector<std::pair<int, int>> runs; // first and last column with ink
    for (int x = kAxisColumn - 2; x < width - 2; ++x) {
        bool ink = false;
        for (int y = top + 2; y < top + 14 && !ink; ++y) ink = Pixel(img, x, y) != back;
        if (!ink) continue;
        if (runs.empty() || x - runs.back().second > 4)
            runs.emplace_back(x, x);
        else
            runs.back().second = x;
    }
    ASSERT_GE(runs.size(), 4u);
    // The open's label starts at the axis and the close's is pulled in: the
    // hours between them are checked.
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
        const int centre = (runs[i].first + runs[i].second) / 2;
        const int minute = chart.XToIndex(centre) % 60;
        EXPECT_LE(std::min(minute, 60 - minute), 4) << "label " << i << " centred at x " << centre;
    }
}
