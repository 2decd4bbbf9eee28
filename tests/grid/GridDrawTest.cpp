// Cell drawing by kind, checked on the window's picture: text, the button
// bitmap's frames, the check box, the sort mark and the flash colour.
#include "GridTestUtil.h"
#include "win/SysColors.h"

#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QRegion>
#include <QPainter>

#include <gtest/gtest.h>

#include <vector>

using namespace gridtest;

namespace {

// A bitmap of equal frames in the given colours, stacked or side by side.
void MakeFrames(CBitmap& bmp, int w, int h, std::initializer_list<COLORREF> colours, bool vertical)
{
    const int n = static_cast<int>(colours.size());
    QImage img(vertical ? w : w * n, vertical ? h * n : h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    int i = 0;
    for (COLORREF c : colours) {
        const QColor q(GetRValue(c), GetGValue(c), GetBValue(c));
        if (vertical)
            p.fillRect(0, i * h, w, h, q);
        else
            p.fillRect(i * w, 0, w, h, q);
        ++i;
    }
    p.end();
    bmp.CreateFromImage(img);
}

struct DrawGrid : ::testing::Test
{
    Owner owner;
    CGridCtrl grid;
    void SetUp() override
    {
        owner.CreateWnd(nullptr, CRect(0, 0, 320, 200), u"owner", true);
        grid.Create(CRect(0, 0, 320, 200), &owner, 5);
        grid.SetColumnCount(3);
        grid.SetRowCount(5);
        grid.SetFixedRowCount(1);
        for (int c = 0; c < 3; ++c) grid.SetColumnWidth(c, 100);
        for (int r = 0; r < 5; ++r) grid.SetRowHeight(r, 30);
        grid.ResetScrollBars();
    }
    CRect Rect(int r, int c)
    {
        CRect rc;
        grid.GetCellRect(r, c, &rc);
        return rc;
    }
    QImage Picture() { return Grab(&grid); }
    // A full repaint the plain way: through the grid's own picture, copied to
    // a premultiplied one (the grid draws straight only into plain opaque pictures).
    QImage PlainPicture()
    {
        QImage out(grid.GetWidget()->size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        grid.Invalidate();
        grid.GetWidget()->render(&out);
        return out.convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(DrawGrid, TextIsDrawnInsideItsCellInItsColour)
{
    const COLORREF red = RGB(255, 0, 0);
    grid.SetItemText(2, 1, u"WWWW");
    grid.SetItemFgColour(2, 1, red);
    const QImage img = Picture();
    const CRect rc = Rect(2, 1);
    EXPECT_TRUE(HasColour(img, rc, red, 40));
    EXPECT_FALSE(HasColour(img, Rect(2, 0), red, 40));
    EXPECT_FALSE(HasColour(img, Rect(3, 1), red, 40));
    // The grid lines lie on the last pixel row and column of the cell.
    EXPECT_EQ(RGB(0xC0, 0xC0, 0xC0), Pixel(img, rc.right, rc.top + 5));
    EXPECT_EQ(RGB(0xC0, 0xC0, 0xC0), Pixel(img, rc.left + 5, rc.bottom));
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), Pixel(img, rc.left + 2, rc.top + 2));
}

TEST_F(DrawGrid, ButtonCellShowsTheFrameOfItsMouseState)
{
    CBitmap bmp;
    const COLORREF f0 = RGB(10, 200, 10), f1 = RGB(200, 10, 10), f2 = RGB(10, 10, 200), f3 = RGB(90, 90, 90);
    MakeFrames(bmp, 40, 20, {f0, f1, f2}, true); // three frames stacked
    grid.SetButtonCells(TRUE);
    ASSERT_TRUE(grid.SetItemButton(2, 1));
    grid.GetCell(2, 1)->SetButtonBitmap(&bmp, FALSE);
    grid.SetItemBkColour(2, 1, RGB(255, 255, 255)); // own colour: drawn with erase
    const CRect rc = Rect(2, 1);
    const CPoint mid = rc.CenterPoint();
    EXPECT_EQ(f0, Pixel(Picture(), mid.x, mid.y));
    grid.GetCell(2, 1)->OnMouseEnter(&grid, nullptr, CPoint());
    grid.InvalidateCellRect(2, 1);
    EXPECT_EQ(f1, Pixel(Picture(), mid.x, mid.y));

    CBitmap four;
    MakeFrames(four, 40, 20, {f0, f1, f2, f3}, true);
    grid.GetCell(2, 1)->SetButtonBitmap(&four, TRUE);
    grid.GetCell(2, 1)->SetButtonDisabled(TRUE);
    grid.InvalidateCellRect(2, 1);
    EXPECT_EQ(f3, Pixel(Picture(), mid.x, mid.y)); // the fourth frame when disabled
}

TEST_F(DrawGrid, CheckBoxShowsTheFrameOfItsTick)
{
    CBitmap strip;
    const COLORREF ticked = RGB(0, 180, 0), unticked = RGB(0, 0, 180), disabled = RGB(120, 120, 120);
    MakeFrames(strip, 12, 12, {ticked, unticked, disabled}, false);
    grid.SetCheckBoxBitmap(&strip);
    CGridCellBase* cell = grid.GetCell(2, 1);
    cell->SetCheckBox(TRUE);
    cell->SetFormat(DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    const CRect rc = Rect(2, 1);
    const int margin = static_cast<int>(cell->GetMargin());
    // An empty centred cell centres the strip's width: left + (w - 36) / 2 + 2.
    const int inner = rc.Width() - 2 * margin + 1;
    const int x = rc.left + margin + (inner - 36) / 2 + 2 + 6;
    const int y = rc.bottom + 1 - 6;
    EXPECT_EQ(unticked, Pixel(Picture(), x, y));
    grid.SetItemState(2, 1, grid.GetItemState(2, 1) | GVIS_CHECKED);
    grid.InvalidateCellRect(2, 1);
    EXPECT_EQ(ticked, Pixel(Picture(), x, y));
    cell->SetCheckDisabled(TRUE);
    grid.InvalidateCellRect(2, 1);
    EXPECT_EQ(disabled, Pixel(Picture(), x, y));
}

TEST_F(DrawGrid, SortMarkOnlyWhenHeaderClicksSort)
{
    const COLORREF mark = RGB(184, 110, 10);
    grid.SetItemText(0, 1, u"Last");
    grid.SetSortColumn(1);
    EXPECT_FALSE(HasColour(Picture(), Rect(0, 1), mark, 30));
    grid.SetHeaderSort(TRUE);
    grid.Invalidate();
    const QImage img = Picture();
    EXPECT_TRUE(HasColour(img, Rect(0, 1), mark, 30));
    EXPECT_FALSE(HasColour(img, Rect(0, 2), mark, 30));
}

TEST_F(DrawGrid, FlashShowsUntilTheFlashTimerTicks)
{
    const COLORREF flash = RGB(250, 200, 0);
    grid.SetFlashColour(flash);
    grid.SetItemData(0, 1, 1); // column 1 is the flash column
    grid.SetItemBkColour(2, 1, RGB(255, 255, 255));
    grid.SetItemFlash(2, 1);
    grid.SetItemFlash(3, 1); // no own colour: drawn without erase, so no flash
    grid.SetItemBkColour(2, 2, RGB(255, 255, 255));
    grid.SetItemFlash(2, 2); // outside the flash column
    grid.Invalidate();
    QImage img = Picture();
    EXPECT_EQ(flash, Pixel(img, Rect(2, 1).left + 3, Rect(2, 1).top + 3));
    EXPECT_NE(flash, Pixel(img, Rect(3, 1).left + 3, Rect(3, 1).top + 3));
    grid.SendMessage(WM_TIMER, GRID_TIMER_FLASH);
    EXPECT_FALSE(grid.GetCell(2, 1)->IsFlashing());
    EXPECT_TRUE(grid.GetCell(2, 2)->IsFlashing());
    img = Picture();
    EXPECT_EQ(RGB(255, 255, 255), Pixel(img, Rect(2, 1).left + 3, Rect(2, 1).top + 3));
    EXPECT_EQ(flash, Pixel(img, Rect(2, 2).left + 3, Rect(2, 2).top + 3));
}

TEST_F(DrawGrid, SelectionAndFocusColours)
{
    grid.SetSelectedCellSpan(2, 0, 2, 0);
    grid.SetItemBkColour(3, 0, RGB(0, 0, 250));
    grid.SetItemSelBkColour(3, 0, RGB(250, 0, 250));
    grid.SetSelectedCellSpan(3, 0, 3, 0);
    grid.SetItemState(2, 0, grid.GetItemState(2, 0) | GVIS_SELECTED);
    const QImage img = Picture();
    EXPECT_EQ(RGB(0x20, 0x20, 0x20), Pixel(img, Rect(2, 0).left + 3, Rect(2, 0).top + 3));
    EXPECT_EQ(RGB(250, 0, 250), Pixel(img, Rect(3, 0).left + 3, Rect(3, 0).top + 3));
    grid.HideItemSelection(3, 0);
    grid.InvalidateCellRect(3, 0);
    EXPECT_EQ(RGB(0, 0, 250), Pixel(Picture(), Rect(3, 0).left + 3, Rect(3, 0).top + 3));
}

TEST_F(DrawGrid, InvalidateCellRectCoversTheCellAndItsLines)
{
    EXPECT_TRUE(grid.InvalidateCellRect(2, 1));
    grid.SetRedraw(FALSE);
    EXPECT_FALSE(grid.InvalidateCellRect(2, 1));
    EXPECT_FALSE(grid.RedrawCell(2, 1));
    grid.SetRedraw(TRUE);
    grid.SetRowCount(40);
    for (int r = 0; r < 40; ++r) grid.SetRowHeight(r, 30);
    EXPECT_FALSE(grid.RedrawCell(30, 1)); // scrolled out of view
    EXPECT_FALSE(grid.RedrawRow(30));
    EXPECT_TRUE(grid.RedrawRow(2));
}

// A flush of scattered cells is painted in one paint of their region: each
// cell (lines included) comes out as a full repaint shows it, and nothing
// outside the region is touched. Over a table of changes the board makes (a
// price up, a price down, the same text in a new colour, a flashed cell, a
// change after a scroll by a row) in the colours of both skins.
TEST_F(DrawGrid, ScatteredCellsRepaintInOnePassAsAFullRepaintDoes)
{
    struct Skin
    {
        const char* name;
        COLORREF back, text, line, header;
    };
    const Skin skins[] = {{"white", RGB(255, 255, 255), RGB(0, 0, 0), RGB(192, 192, 192), RGB(128, 128, 128)},
                          {"black", RGB(0, 0, 0), RGB(210, 210, 210), RGB(64, 0, 0), RGB(90, 90, 90)}};
    struct Change
    {
        const char* name;
        const char16_t* text; // nullptr: the text stays
        COLORREF colour;      // CLR_DEFAULT: the colour stays
        bool flash;
        bool scrolled;
        COLORREF back = CLR_DEFAULT; // a ground of the cell's own, over its lines
    };
    const Change changes[] = {{"price up", u"1801.25", CLR_DEFAULT, false, false},
                              {"price down", u"1799.75", CLR_DEFAULT, false, false},
                              {"same text, new colour", nullptr, RGB(255, 0, 0), false, false},
                              {"flashed", u"1800.55", CLR_DEFAULT, true, false},
                              {"after a row scrolled", u"1900.75", RGB(0, 160, 0), false, true},
                              {"a ground of its own", u"1800.95", CLR_DEFAULT, true, false, RGB(0, 0, 160)}};
    grid.SetRowCount(12);
    for (int r = 0; r < 12; ++r) grid.SetRowHeight(r, 30);
    grid.ResetScrollBars();
    for (const Skin& skin : skins) {
        grid.SetGridLines(GVL_BOTH);
        grid.SetGridBkColor(skin.back);
        grid.SetGridLineColor(skin.line);
        grid.SetHeaderLineColor(skin.header);
        for (BOOL fr : {FALSE, TRUE}) {
            grid.GetDefaultCell(fr, FALSE)->SetBackClr(skin.back);
            grid.GetDefaultCell(fr, FALSE)->SetTextClr(skin.text);
        }
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(skin.name) + ", " + change.name);
            for (int r = 0; r < 12; ++r)
                for (int c = 0; c < 3; ++c) {
                    grid.SetItemText(r, c, r == 0 ? u"Price" : u"1800.5");
                    grid.SetItemFgColour(r, c, CLR_DEFAULT);
                    grid.SetItemBkColour(r, c, CLR_DEFAULT);
                    grid.SetItemFormat(r, c, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
                    if (CGridCellBase* cell = grid.GetCell(r, c)) cell->SetFlash(FALSE);
                }
            grid.SetScrollPos32(SB_VERT, 0);
            grid.Invalidate();
            if (change.scrolled) grid.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
            Picture(); // the grid's own picture now holds the old texts
            const CCellID top = grid.GetFirstVisibleDataCell(TRUE);
            const std::vector<std::pair<int, int>> changed = {
                {0, 1}, {top.row, 0}, {top.row, 1}, {top.row + 2, 2}, {top.row + 3, 0}};
            QRegion region;
            for (auto [r, c] : changed) {
                if (change.text) grid.SetItemText(r, c, change.text);
                if (change.colour != CLR_DEFAULT) grid.SetItemFgColour(r, c, change.colour);
                if (change.flash) grid.SetItemFlash(r, c);
                if (change.back != CLR_DEFAULT) grid.SetItemBkColour(r, c, change.back);
                const CRect rc = Rect(r, c);
                region += QRect(rc.left, rc.top, rc.Width() + 1, rc.Height() + 1);
            }
            ASSERT_GT(region.rectCount(), 1);
            QImage flushed(grid.GetWidget()->size(), QImage::Format_RGB32);
            flushed.fill(QColor(255, 0, 255));
            grid.GetWidget()->render(&flushed, QPoint(), region);
            const QImage full = PlainPicture();
            // The change shows: a changed cell differs from what it was.
            int differ = 0;
            for (int y = 0; y < full.height(); ++y)
                for (int x = 0; x < full.width(); ++x) {
                    const QRgb want = region.contains(QPoint(x, y)) ? full.pixel(x, y) : qRgb(255, 0, 255);
                    ASSERT_EQ(want, flushed.pixel(x, y)) << "at " << x << "," << y;
                }
            const CRect first = Rect(top.row, 0);
            for (int y = first.top; y < first.bottom; ++y)
                for (int x = first.left; x < first.right; ++x)
                    differ += full.pixel(x, y) != qRgb(GetRValue(skin.back), GetGValue(skin.back), GetBValue(skin.back));
            EXPECT_GT(differ, 0) << "the changed cell shows no text";
        }
    }
}

} // namespace

namespace {

// Collects the areas the window system asks a window to paint.
class DrawGridPaintLog : public QObject
{
public:
    QRegion painted;
    int paints = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(e)->region();
            ++paints;
        }
        return QObject::eventFilter(o, e);
    }
};

} // namespace

// A burst of cell invalidations reaches the window system as one request:
// every invalidated cell is painted, with its lines, and the cells between
// them are not; a later burst is delivered as well.
TEST_F(DrawGrid, BurstsOfInvalidatedCellsArePaintedTogether)
{
    QWidget* w = grid.GetWidget();
    ASSERT_TRUE(w->isVisible());
    DrawGridPaintLog log;
    w->installEventFilter(&log);
    PumpMessages(30); // the first paint of the whole window
    const std::vector<std::vector<std::pair<int, int>>> bursts = {{{2, 0}, {4, 2}, {1, 1}, {3, 1}},
                                                                  {{4, 0}, {2, 2}}};
    for (const auto& burst : bursts) {
        log.painted = QRegion();
        log.paints = 0;
        QRegion want;
        for (auto [r, c] : burst) {
            ASSERT_TRUE(grid.InvalidateCellRect(r, c));
            const CRect rc = Rect(r, c);
            want += QRect(rc.left, rc.top, rc.Width() + 1, rc.Height() + 1);
        }
        for (int i = 0; i < 50 && log.paints == 0; ++i) PumpMessages(5);
        EXPECT_EQ(1, log.paints);
        EXPECT_TRUE((want - log.painted).isEmpty());
        // A cell of the burst's rows that was not invalidated stays as it was.
        const CPoint untouched = Rect(burst[0].first, 1 - (burst[0].second == 1)).CenterPoint();
        EXPECT_FALSE(log.painted.contains(QPoint(untouched.x, untouched.y)));
    }
    w->removeEventFilter(&log);
}

// A flush as the event loop delivers it lands in the window's own picture,
// which the grid then draws into directly: afterwards the window shows, pixel
// for pixel, what a full repaint through the grid's own picture shows, in the
// changed cells (new text, colour, flash, a header) and everywhere else.
TEST_F(DrawGrid, AFlushDrawnIntoTheWindowsPictureShowsWhatAFullRepaintDoes)
{
    QWidget* w = grid.GetWidget();
    QWidget* top = w->window();
    ASSERT_TRUE(w->isVisible());
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c) {
            grid.SetItemText(r, c, r == 0 ? u"Price" : u"1800.5");
            grid.SetItemFormat(r, c, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
    DrawGridPaintLog log;
    w->installEventFilter(&log);
    grid.Invalidate();
    for (int i = 0; i < 50 && log.paints == 0; ++i) PumpMessages(5);
    ASSERT_GT(log.paints, 0);

    struct Change
    {
        int row, col;
        const char16_t* text;
        COLORREF colour; // CLR_DEFAULT: the colour stays
        bool flash;
    };
    const Change changes[] = {{1, 0, u"1801.25", CLR_DEFAULT, false},
                              {2, 2, u"1799.75", RGB(255, 0, 0), false},
                              {3, 1, u"1800.55", CLR_DEFAULT, true},
                              {0, 1, u"Bid", CLR_DEFAULT, false}};
    // What the window shows: its own picture, where the grid's lies.
    auto Shown = [&] {
        QBackingStore* store = top->backingStore();
        QPaintDevice* device = store ? store->paintDevice() : nullptr;
        if (!device || device->devType() != QInternal::Image) return QImage();
        const QPoint at = w->mapTo(top, QPoint(0, 0));
        return static_cast<QImage*>(device)->copy(QRect(at, w->size())).convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = Shown();
    if (before.isNull()) GTEST_SKIP() << "the window's picture is no image here";
    log.paints = 0;
    for (const Change& c : changes) {
        grid.SetItemText(c.row, c.col, c.text);
        if (c.colour != CLR_DEFAULT) grid.SetItemFgColour(c.row, c.col, c.colour);
        if (c.flash) grid.SetItemFlash(c.row, c.col);
        ASSERT_TRUE(grid.InvalidateCellRect(c.row, c.col));
    }
    for (int i = 0; i < 50 && log.paints == 0; ++i) PumpMessages(5);
    w->removeEventFilter(&log);
    ASSERT_EQ(log.paints, 1);

    const QImage shown = Shown();
    const QImage full = PlainPicture();
    ASSERT_EQ(shown.size(), full.size());
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x)
            ASSERT_EQ(full.pixel(x, y), shown.pixel(x, y)) << "at " << x << "," << y;
    // Each change is on the screen.
    for (const Change& c : changes) {
        const CRect rc = Rect(c.row, c.col);
        int differ = 0;
        for (int y = rc.top; y < rc.bottom; ++y)
            for (int x = rc.left; x < rc.right; ++x) differ += shown.pixel(x, y) != before.pixel(x, y);
        EXPECT_GT(differ, 0) << "cell " << c.row << "," << c.col << " shows what it showed before";
    }
}
