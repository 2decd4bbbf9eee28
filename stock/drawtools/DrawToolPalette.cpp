#include "drawtools/DrawToolPalette.h"
#include "win/AppContext.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "shell/BusinessWnd.h"
#include "shell/LayoutRecord.h"
#include "shell/MainFrm.h"
#include "shell/ToolDrawPalette.h"
#include "widgets/MemDCLy.h"
#include "win/Messages.h"
#include "win/WindowPlacement.h"

#include <QColorDialog>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

// The cells by group and index: tool number, command, tip text.
constexpr tagPaletteCell kCells[kPaletteCells] = {
    {0, 0, 0, 699, 4943},  {0, 1, 1, 700, 4944},  {0, 2, 2, 701, 4945},  {0, 3, 3, 702, 4946},
    {0, 4, 4, 703, 4947},  {0, 5, 5, 704, 4960},  {0, 6, 17, 716, 4953}, {0, 7, 18, 717, 4954},
    {0, 8, 27, 726, 4961}, {0, 9, 28, 729, 4962}, {1, 0, 6, 705, 5127},  {1, 1, 7, 706, 5128},
    {1, 2, 8, 707, 5129},  {1, 3, 9, 708, 5130},  {1, 4, 10, 709, 4950}, {1, 5, 11, 710, 4949},
    {1, 6, 12, 711, 4952}, {1, 7, 13, 712, 4951}, {1, 8, 14, 713, 5131}, {1, 9, 15, 714, 4956},
    {1, 10, 16, 715, 4955}, {1, 11, 20, 719, 5132}, {2, 0, 21, 720, 4958}, {2, 1, 22, 721, 5133},
    {2, 2, 23, 722, 5134}, {2, 3, 19, 718, 4959}, {2, 4, 24, 723, 4957}, {2, 5, 25, 724, 5135},
    {2, 6, 26, 725, 5136},
};
constexpr int kGroupLeft[3] = {5, 135, 290};
constexpr int kGroupColumns[3] = {5, 6, 4};
const CRect kColourButton(75, 5, 125, 21);
const CRect kCloseButton(kPaletteWidth - 12, 1, kPaletteWidth - 1, 13);
constexpr int kCaptionHeight = 20;
constexpr UINT kSnailCommand = 719;
constexpr UINT kDeleteAllCommand = 729;

// A popup dialog without controls and without a frame, made hidden; its
// size in pixels is set when it starts.
const DialogTemplate kPaletteTemplate{IDD_DRAW_TOOL_PALETTE, 264, 48, u"", 8, false, {}, false};
RAVN5_DIALOG_TEMPLATE(kPaletteTemplate);

// Clicks on the snail-calendar cell, shared by every palette: every second
// one switches the panel off again and clears the selection.
struct tagPaletteState
{
    int nSnailClicks = 0;
};
constinit CContextSlot<tagPaletteState> kPaletteStateSlot;
#define g_nSnailClicks (kPaletteStateSlot.State().nSnailClicks)

// The colours of the pictures on the palette's background: strokes, the
// accents (anchor marks, the fitted line, the calendar's head), the rising
// and falling arrows and the eraser's cross.
struct tagPictureInks
{
    COLORREF ink, accent, rise, fall;
};

tagPictureInks PictureInks(bool white)
{
    if (white) return {RGB(0x33, 0x33, 0x33), RGB(0x1E, 0x6F, 0xD9), RGB(0x00, 0x9A, 0x3C), RGB(0xE0, 0x2A, 0x2A)};
    return {RGB(0xDD, 0xDD, 0xDD), RGB(0x4A, 0x9E, 0xFF), RGB(0x2E, 0xD0, 0x5A), RGB(0xFF, 0x50, 0x50)};
}

// Draws the 16 x 16 picture of a palette tool with (x0, y0) its top-left,
// from one-pixel strokes, so that it needs no picture files and follows the skin.
void DrawToolPicture(CDC& dc, int nTool, int x0, int y0, const tagPictureInks& c)
{
    auto line = [&](int xa, int ya, int xb, int yb, COLORREF colour) {
        CPen pen(PS_SOLID, 1, colour);
        CPen* old = dc.SelectObject(&pen);
        dc.MoveTo(x0 + xa, y0 + ya);
        dc.LineTo(x0 + xb, y0 + yb);
        dc.SetPixel(x0 + xb, y0 + yb, colour); // the end pixel too
        dc.SelectObject(old);
    };
    auto mark = [&](int x, int y) { dc.FillSolidRect(x0 + x - 1, y0 + y - 1, 3, 3, c.accent); };
    auto dots = [&](int xa, int ya, int xb, int yb, COLORREF colour) {
        const int n = std::max(std::abs(xb - xa), std::abs(yb - ya));
        for (int i = 0; i <= n; i += 2)
            dc.SetPixel(x0 + xa + (xb - xa) * i / std::max(n, 1), y0 + ya + (yb - ya) * i / std::max(n, 1), colour);
    };
    auto polygon = [&](std::vector<POINT> pts, COLORREF colour) {
        for (POINT& p : pts) p.x += x0, p.y += y0;
        CPen pen(PS_SOLID, 1, colour);
        CBrush brush(colour);
        CPen* oldPen = dc.SelectObject(&pen);
        CBrush* oldBrush = dc.SelectObject(&brush);
        dc.Polygon(pts.data(), int(pts.size()));
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
    };
    // An arrow pointing up, turned by eighths of a turn clockwise about the centre.
    auto arrow = [&](int eighths, COLORREF colour) {
        static const POINT up[] = {{8, 1}, {14, 7}, {10, 7}, {10, 15}, {6, 15}, {6, 7}, {2, 7}};
        const double a = eighths * 3.14159265358979 / 4, cs = std::cos(a), sn = std::sin(a);
        std::vector<POINT> pts;
        for (const POINT& p : up) {
            const double dx = p.x - 8, dy = p.y - 8;
            pts.push_back({LONG(std::lround(8 + dx * cs - dy * sn)), LONG(std::lround(8 + dx * sn + dy * cs))});
        }
        polygon(pts, colour);
    };
    auto levels = [&](std::initializer_list<int> ys) {
        for (int y : ys) line(1, y, 14, y, c.ink);
    };
    switch (nTool) {
    case 0: // trend line: through both anchors, to the edges
        line(0, 14, 15, 2, c.ink);
        mark(4, 11);
        mark(11, 5);
        break;
    case 1: // segment: between its anchors
        line(3, 12, 12, 3, c.ink);
        mark(3, 12);
        mark(12, 3);
        break;
    case 2: // parallel lines
        line(1, 10, 10, 1, c.ink);
        line(5, 14, 14, 5, c.ink);
        mark(5, 6);
        break;
    case 3: // horizontal line
        line(0, 8, 15, 8, c.ink);
        mark(7, 8);
        break;
    case 4: // vertical line
        line(8, 0, 8, 15, c.ink);
        mark(8, 7);
        break;
    case 5: { // rectangle
        CPen pen(PS_SOLID, 1, c.ink);
        CPen* old = dc.SelectObject(&pen);
        CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(x0 + 2, y0 + 4, x0 + 14, y0 + 13);
        dc.SelectObject(oldBrush);
        dc.SelectObject(old);
        mark(2, 4);
        mark(13, 12);
        break;
    }
    case 6: // up 45 degrees, over its base
        line(2, 14, 14, 2, c.ink);
        line(2, 14, 15, 14, c.ink);
        line(9, 14, 8, 10, c.accent);
        break;
    case 7: // down 45 degrees, under its base
        line(2, 1, 14, 13, c.ink);
        line(2, 1, 15, 1, c.ink);
        line(9, 1, 8, 5, c.accent);
        break;
    case 8: { // sine line
        std::vector<POINT> pts;
        for (int x = 0; x < 16; ++x)
            pts.push_back({x0 + x, y0 + 8 - LONG(std::lround(6 * std::sin(x * 2 * 3.14159265358979 / 15)))});
        CPen pen(PS_SOLID, 1, c.ink);
        CPen* old = dc.SelectObject(&pen);
        dc.Polyline(pts.data(), int(pts.size()));
        dc.SelectObject(old);
        break;
    }
    case 9: { // arc: half an ellipse over its chord
        CPen pen(PS_SOLID, 1, c.ink);
        CPen* old = dc.SelectObject(&pen);
        dc.Arc(x0 + 1, y0 + 3, x0 + 15, y0 + 19, x0 + 15, y0 + 11, x0 + 1, y0 + 11);
        dc.SelectObject(old);
        mark(2, 11);
        mark(14, 11);
        break;
    }
    case 10: // speed lines: three lines from one point
        for (int y : {1, 6, 11}) line(1, 14, 15, y, c.ink);
        mark(1, 14);
        break;
    case 11: // Gann fan: five lines from one point
        for (POINT e : {POINT{4, 0}, POINT{8, 0}, POINT{15, 1}, POINT{15, 8}, POINT{15, 12}}) line(1, 14, e.x, e.y, c.ink);
        mark(1, 14);
        break;
    case 12: // Fibonacci retracement: levels at 0, 38.2, 50, 61.8 and 100 percent
        levels({1, 6, 8, 10, 14});
        line(1, 14, 14, 1, c.accent);
        break;
    case 13: // percentage: levels at each quarter
        levels({1, 4, 8, 11, 14});
        break;
    case 14: // complex percentage: the eighths
        for (int y = 1; y < 16; y += 2) line(y % 4 == 1 ? 1 : 5, y, 14, y, c.ink);
        break;
    case 15: // cycle lines: evenly spaced columns
        for (int x : {1, 5, 9, 13}) line(x, 2, x, 14, c.ink);
        line(1, 14, 14, 14, c.accent);
        break;
    case 16: // Fibonacci cycle: columns 1, 2, 3, 5, 8 and 13 apart
        for (int x : {1, 2, 3, 5, 8, 13}) line(x + 1, 2, x + 1, 14, c.ink);
        line(1, 14, 15, 14, c.accent);
        break;
    case 17:   // linear regression band
    case 18: { // regression channel: the band, then dotted to the edge
        const int end = nTool == 17 ? 14 : 8;
        for (int dy : {-4, 0, 4}) {
            const int ya = 9 + dy, yb = ya - (end - 1) * 5 / 13;
            line(1, ya, end, yb, dy == 0 ? c.accent : c.ink);
            if (nTool == 18) dots(end + 2, yb - 1, 15, yb - 4, dy == 0 ? c.accent : c.ink);
        }
        break;
    }
    case 19: // text: a capital A
        line(2, 15, 8, 1, c.ink);
        line(8, 1, 14, 15, c.ink);
        line(5, 10, 11, 10, c.ink);
        break;
    case 20: { // snail calendar: a calendar leaf
        CPen pen(PS_SOLID, 1, c.ink);
        CPen* old = dc.SelectObject(&pen);
        CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(x0 + 1, y0 + 2, x0 + 16, y0 + 16);
        dc.SelectObject(oldBrush);
        dc.SelectObject(old);
        dc.FillSolidRect(x0 + 1, y0 + 2, 15, 3, c.accent);
        line(4, 0, 4, 3, c.ink);
        line(11, 0, 11, 3, c.ink);
        for (int y : {7, 11})
            for (int x : {3, 7, 11}) dc.FillSolidRect(x0 + x, y0 + y, 2, 2, c.ink);
        break;
    }
    case 21: arrow(0, c.rise); break;  // up
    case 22: arrow(1, c.rise); break;  // north-east
    case 23: arrow(-1, c.rise); break; // north-west
    case 24: arrow(4, c.fall); break;  // down
    case 25: arrow(3, c.fall); break;  // south-east
    case 26: arrow(5, c.fall); break;  // south-west
    case 27: // erase one drawing: a line crossed out
        line(1, 13, 14, 2, c.ink);
        line(4, 4, 12, 12, c.fall);
        line(4, 5, 11, 12, c.fall);
        line(12, 4, 4, 12, c.fall);
        line(12, 5, 5, 12, c.fall);
        break;
    case 28: { // delete all: a waste bin
        line(2, 3, 14, 3, c.ink);
        line(6, 1, 10, 1, c.ink);
        line(6, 1, 6, 3, c.ink);
        line(10, 1, 10, 3, c.ink);
        const POINT body[] = {{x0 + 4, y0 + 5}, {x0 + 12, y0 + 5}, {x0 + 11, y0 + 15}, {x0 + 5, y0 + 15}, {x0 + 4, y0 + 5}};
        CPen pen(PS_SOLID, 1, c.ink);
        CPen* old = dc.SelectObject(&pen);
        dc.Polyline(body, 5);
        dc.SelectObject(old);
        line(7, 7, 7, 13, c.ink);
        line(9, 7, 9, 13, c.ink);
        break;
    }
    default: break;
    }
}

} // namespace

const tagPaletteCell& GetPaletteCell(int i) { return kCells[i >= 0 && i < kPaletteCells ? i : 0]; }

CRect GetPaletteCellRect(int nGroup, int nIndex)
{
    if (nGroup < 0 || nGroup > 2) return CRect();
    const int cols = kGroupColumns[nGroup];
    const int x = kGroupLeft[nGroup] + (nIndex % cols) * 25, y = 25 + (nIndex / cols) * 25;
    return CRect(x, y, x + 20, y + 20);
}

CDlgDrawTool::CDlgDrawTool(CWnd* pView) : CDialog(IDD_DRAW_TOOL_PALETTE, pView), m_pView(pView) {}

CDlgDrawTool::~CDlgDrawTool()
{
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDlgDrawTool::CreatePalette() { return Create(IDD_DRAW_TOOL_PALETTE, m_pView); }

BOOL CDlgDrawTool::OnInitDialog()
{
    CDialog::OnInitDialog();
    CRect rc;
    GetWindowRect(&rc);
    MoveWindow(rc.left, rc.top, kPaletteWidth, kPaletteHeight);
    // The cells' tips show also while another window has the keyboard.
    if (QWidget* w = GetWidget()) w->setAttribute(Qt::WA_AlwaysShowToolTips);
    LoadToolTexts();
    ApplySkin();
    return TRUE;
}

void CDlgDrawTool::Show(const POINT* pTopLeft)
{
    if (!GetSafeHwnd() && !CreatePalette()) return;
    // Made once per page: each showing takes the language and skin in use.
    LoadToolTexts();
    ApplySkin();
    if (pTopLeft) {
        // Placed beside a chart at the program window's right edge it would
        // hang past the window (and off the screen).
        int x = pTopLeft->x;
        if (CMainFrame* frame = CMainFrame::GetMainFrame(); frame && frame->GetSafeHwnd()) {
            CRect rc;
            frame->GetWindowRect(&rc);
            x = std::max(rc.left, std::min(x, rc.right - kPaletteWidth));
        }
        MoveWindow(x, pTopLeft->y, kPaletteWidth, kPaletteHeight);
        KeepInsideWorkArea(this);
    }
    ShowWindow(SW_SHOW);
}

void CDlgDrawTool::Hide()
{
    if (GetSafeHwnd()) ShowWindow(SW_HIDE);
}

void CDlgDrawTool::ResetSelection()
{
    m_nSelected = m_nHovered = -1;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CDlgDrawTool::ApplySkin()
{
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    m_crBack = white ? 0xFFFFFF : 0x201B13;
    m_crFrame = m_crLine = white ? 0xCCC6BB : 0x554938;
    m_crText = white ? 0x000000 : 0xFFFFFF;
    if (GetSafeHwnd()) Invalidate(TRUE);
}

void CDlgDrawTool::LoadToolTexts()
{
    for (int i = 0; i < kPaletteCells; ++i) m_tips[i] = LoadLangText(kCells[i].nTipText);
    m_nHovered = -1; // the next hover shows the tip in the new language
    if (GetSafeHwnd()) Invalidate(FALSE);
}

bool CDlgDrawTool::InCaption(CPoint pt)
{
    return pt.y >= 0 && pt.y < kCaptionHeight && !kColourButton.PtInRect(pt) && !kCloseButton.PtInRect(pt);
}

int CDlgDrawTool::CellAt(CPoint pt) const
{
    for (int i = 0; i < kPaletteCells; ++i)
        if (GetPaletteCellRect(kCells[i].nGroup, kCells[i].nIndex).PtInRect(pt)) return i;
    return -1;
}

CWnd* CDlgDrawTool::ChartTarget() const
{
    // The active chart page; when the active view is another kind (the
    // board or a panel the user clicked last), the page that owns this
    // palette, so that a chosen tool never goes nowhere.
    CBusinessWnd* view = CBusinessWnd::GetActive();
    if (view && view->GetSafeHwnd() && view->GetViewType() == VIEW_KIND_CHART) return view;
    return m_pView && m_pView->GetSafeHwnd() ? m_pView : nullptr;
}

void CDlgDrawTool::PostToChart(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (CWnd* target = ChartTarget()) target->PostMessage(message, wParam, lParam);
}

void CDlgDrawTool::OnClick(CPoint pt)
{
    if (kCloseButton.PtInRect(pt)) {
        Close();
        return;
    }
    if (kColourButton.PtInRect(pt)) {
        ChooseColour();
        return;
    }
    int cell = CellAt(pt);
    // A click beside the cells counts as one on the selected cell.
    if (cell < 0) cell = m_nSelected;
    if (cell < 0) return;
    const tagPaletteCell& c = kCells[cell];
    if (cell == m_nSelected && c.nCommand != kSnailCommand) return;
    m_nSelected = cell;
    PostToChart(WM_COMMAND, c.nCommand, 0);
    if (c.nCommand == kSnailCommand && ++g_nSnailClicks % 2 == 0) m_nSelected = -1;
    // Deleting everything is momentary: nothing stays selected.
    if (c.nCommand == kDeleteAllCommand) m_nSelected = -1;
    Invalidate(FALSE);
}

void CDlgDrawTool::Close()
{
    m_nSelected = m_nHovered = -1;
    PostToChart(WM_COMMAND, 697, 0);
    Hide();
}

void CDlgDrawTool::ChooseColour()
{
    COLORREF colour = m_crDraw;
    if (m_chooseColour) {
        m_chooseColour(colour);
    } else {
        const QColor c = QColorDialog::getColor(QColor(GetRValue(colour), GetGValue(colour), GetBValue(colour)),
                                                GetWidget());
        if (c.isValid()) colour = RGB(c.red(), c.green(), c.blue());
    }
    // After a cancelled chooser the colour stays, and is sent all the same.
    m_crDraw = colour;
    Invalidate(FALSE);
    CWnd* target = ChartTarget();
    if (target) target->PostMessage(0x5F7, 0, LPARAM(m_crDraw));
    if (m_pView && m_pView->GetSafeHwnd() && m_pView != target) m_pView->PostMessage(0x5F7, 0, LPARAM(m_crDraw));
}

void CDlgDrawTool::OnPaint()
{
    CPaintDC paint(this);
    CRect rc(0, 0, kPaletteWidth, kPaletteHeight);
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, m_crBack);
    CPen frame(PS_SOLID, 1, m_crFrame);
    dc.SelectObject(&frame);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&rc);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfCharSet = 134;
    CFont font;
    if (font.CreateFontIndirect(&lf)) dc.SelectObject(&font);
    const UINT heads[3] = {56305, 56306, 56307};
    for (int g = 0; g < 3; ++g) {
        CRect head(kGroupLeft[g], 3, kGroupLeft[g] + 60, 21);
        dc.DrawText(LoadLangText(heads[g]), &head, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    CPen line(PS_SOLID, 1, m_crLine);
    dc.SelectObject(&line);
    for (int x : {130, 285}) {
        dc.MoveTo(x, 0);
        dc.LineTo(x, kPaletteHeight);
    }
    // The cells: the tool's picture in a frame; the selected one filled.
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    const COLORREF selected = white ? 0xF0D8B0 : 0x6A4A20;
    const tagPictureInks inks = PictureInks(white);
    for (int i = 0; i < kPaletteCells; ++i) {
        CRect cell = GetPaletteCellRect(kCells[i].nGroup, kCells[i].nIndex);
        if (i == m_nSelected) dc.FillSolidRect(&cell, selected);
        dc.SelectObject(&frame);
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(&cell);
        DrawToolPicture(dc, kCells[i].nTool, cell.left + 2, cell.top + 2, inks);
    }
    dc.SelectObject(&frame);
    // The colour button: the swatch of the drawing colour with its arrow.
    CRect swatch = kColourButton;
    dc.FillSolidRect(&swatch, m_crDraw);
    dc.Rectangle(&swatch);
    CRect close = kCloseButton;
    dc.DrawText(CString(u"\u00D7"), &close, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT CDlgDrawTool::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN:
        // A press on the caption is the dialog's: it drags the palette.
        if (InCaption(pt)) break;
        OnClick(pt);
        return 0;
    case WM_MOUSEMOVE: {
        const int cell = CellAt(pt);
        if (cell != m_nHovered) {
            m_nHovered = cell;
            if (QWidget* w = GetWidget())
                w->setToolTip(cell >= 0 ? QString::fromUtf16(m_tips[cell].GetString(), m_tips[cell].GetLength())
                                        : QString());
        }
        break; // a drag of the caption follows the mouse
    }
    case WM_NCHITTEST: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(&p);
        if (InCaption(CPoint(p.x, p.y))) return HTCAPTION;
        break;
    }
    case WM_SYSCOLORCHANGE: ApplySkin(); return 0;
    case WM_PALETTE_CLOSE: Close(); return 0;
    case WM_PALETTE_COLOUR: ChooseColour(); return 0;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

namespace {

// The frame's palette draws the same pictures and names the same tools.
class CDrawToolFaces : public IDrawToolFaces
{
public:
    void PaintToolPicture(CDC& dc, UINT nCommand, int x, int y) override
    {
        if (const tagPaletteCell* cell = CellOfCommand(nCommand))
            DrawToolPicture(dc, cell->nTool, x, y, PictureInks(CConfig::GetInstance()->IsWhiteSkin()));
    }
    CString GetToolName(UINT nCommand) override
    {
        const tagPaletteCell* cell = CellOfCommand(nCommand);
        return cell ? LoadLangText(cell->nTipText) : CString();
    }

private:
    static const tagPaletteCell* CellOfCommand(UINT nCommand)
    {
        for (const tagPaletteCell& c : kCells)
            if (c.nCommand == nCommand) return &c;
        return nullptr;
    }
};

} // namespace

void RegisterDrawToolPalette()
{
    // Stateless, so one for the program's life serves every frame.
    static CDrawToolFaces faces;
    SetDrawToolFaces(&faces);
    SetChartDrawPaletteFactory([](CWnd* pView) -> std::unique_ptr<IChartDrawPalette> {
        auto palette = std::make_unique<CDlgDrawTool>(pView);
        if (!palette->CreatePalette()) return nullptr;
        return palette;
    });
}
