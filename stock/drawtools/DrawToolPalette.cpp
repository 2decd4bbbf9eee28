#include "drawtools/DrawToolPalette.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "shell/BusinessWnd.h"
#include "shell/LayoutRecord.h"
#include "widgets/MemDCLy.h"
#include "win/Messages.h"
#include "win/PopupWindow.h"

#include <QColorDialog>
#include <QWidget>

#include <iterator>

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
constexpr UINT kSnailCommand = 719;
constexpr UINT kDeleteAllCommand = 729;

// Clicks on the snail-calendar cell, shared by every palette: every second
// one switches the panel off again and clears the selection.
int g_nSnailClicks = 0;

} // namespace

const tagPaletteCell& GetPaletteCell(int i) { return kCells[i >= 0 && i < kPaletteCells ? i : 0]; }

CRect GetPaletteCellRect(int nGroup, int nIndex)
{
    if (nGroup < 0 || nGroup > 2) return CRect();
    const int cols = kGroupColumns[nGroup];
    const int x = kGroupLeft[nGroup] + (nIndex % cols) * 25, y = 25 + (nIndex / cols) * 25;
    return CRect(x, y, x + 20, y + 20);
}

CDlgDrawTool::CDlgDrawTool(CWnd* pView) : m_pView(pView) {}

CDlgDrawTool::~CDlgDrawTool()
{
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDlgDrawTool::CreatePalette()
{
    if (!CreateWnd(nullptr, CRect(0, 0, kPaletteWidth, kPaletteHeight), u"", false)) return FALSE;
    MakeToolPopup(this);
    LoadToolTexts();
    ApplySkin();
    return TRUE;
}

void CDlgDrawTool::Show(const POINT* pTopLeft)
{
    if (!GetSafeHwnd() && !CreatePalette()) return;
    if (pTopLeft) MoveWindow(pTopLeft->x, pTopLeft->y, kPaletteWidth, kPaletteHeight);
    ShowWindow(SW_SHOWNA);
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
}

int CDlgDrawTool::CellAt(CPoint pt) const
{
    for (int i = 0; i < kPaletteCells; ++i)
        if (GetPaletteCellRect(kCells[i].nGroup, kCells[i].nIndex).PtInRect(pt)) return i;
    return -1;
}

void CDlgDrawTool::PostToChart(UINT message, WPARAM wParam, LPARAM lParam)
{
    IBusinessWnd* view = IBusinessWnd::GetActive();
    if (view && view->GetSafeHwnd() && view->GetViewType() == VIEW_KIND_CHART) view->PostMessage(message, wParam, lParam);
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
    PostToChart(0x5F7, 0, LPARAM(m_crDraw));
    if (m_pView && m_pView->GetSafeHwnd() && m_pView != IBusinessWnd::GetActive())
        m_pView->PostMessage(0x5F7, 0, LPARAM(m_crDraw));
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
    // The cells: the tool's name initial in a frame; the selected one filled.
    const COLORREF selected = CConfig::GetInstance()->IsWhiteSkin() ? 0xF0D8B0 : 0x6A4A20;
    for (int i = 0; i < kPaletteCells; ++i) {
        CRect cell = GetPaletteCellRect(kCells[i].nGroup, kCells[i].nIndex);
        if (i == m_nSelected) dc.FillSolidRect(&cell, selected);
        dc.SelectObject(&frame);
        dc.SelectStockObject(NULL_BRUSH);
        dc.Rectangle(&cell);
        dc.SetTextColor(m_crText);
        dc.DrawText(m_tips[i].Left(1), &cell, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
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
    case WM_LBUTTONDOWN: OnClick(pt); return 0;
    case WM_MOUSEMOVE: {
        const int cell = CellAt(pt);
        if (cell != m_nHovered) {
            m_nHovered = cell;
            if (QWidget* w = GetWidget())
                w->setToolTip(cell >= 0 ? QString::fromUtf16(m_tips[cell].GetString(), m_tips[cell].GetLength())
                                        : QString());
        }
        return 0;
    }
    case WM_NCHITTEST: {
        // The top strip moves the palette, except over its two buttons.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(&p);
        const CPoint c(p.x, p.y);
        if (p.y >= 0 && p.y < 20 && !kColourButton.PtInRect(c) && !kCloseButton.PtInRect(c)) return HTCAPTION;
        break;
    }
    case WM_PALETTE_CLOSE: Close(); return 0;
    case WM_PALETTE_COLOUR: ChooseColour(); return 0;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

void RegisterDrawToolPalette()
{
    SetChartDrawPaletteFactory([](CWnd* pView) -> std::unique_ptr<IChartDrawPalette> {
        auto palette = std::make_unique<CDlgDrawTool>(pView);
        if (!palette->CreatePalette()) return nullptr;
        return palette;
    });
}
