/*
 * Draws a floating grid of tool buttons under a caption strip and turns a press into a command
 * posted to the target window. The width in m_nWidth ties it together: a new caption is measured,
 * the width follows it, and the button cells and the close box are worked out from it on each use.
 * Painting and hit testing share those rectangles, so what is drawn and what is pressed agree.
 * Pictures and names come through the registered faces pointer; while it is null the buttons show
 * neither, but still send their commands.
 */
#include "shell/ToolDrawPalette.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "widgets/MemDCLy.h"
#include "win/Messages.h"
#include "win/PopupWindow.h"

#include <QWidget>

#include <algorithm>

namespace {
// Filled at start-up by the drawing tools, read only afterwards.
IDrawToolFaces*& Faces()
{
    static IDrawToolFaces* faces = nullptr;
    return faces;
}
} // namespace

void SetDrawToolFaces(IDrawToolFaces* pFaces) { Faces() = pFaces; }
IDrawToolFaces* GetDrawToolFaces() { return Faces(); }

namespace {
// The caption's font, also the one it is measured in.
bool CreateCaptionFont(CFont& font)
{
    LOGFONTW lf{};
    lf.lfHeight = -12;
    lf.lfCharSet = 134;
    return font.CreateFontIndirect(&lf);
}
constexpr int kCaptionLeft = 4;
} // namespace

// Half of any width beyond kWidth goes to the left of the grid. At the narrowest width of 73,
// button 28 is in row 9, column 1: x = 2 + 23 = 25, y = 20 + 207 = 227. The rectangle is one pixel
// smaller than the cell, which leaves a gap between neighbours.
CRect CToolDrawPalette::ButtonRect(int nButton) const
{
    const int x = 2 + (m_nWidth - kWidth) / 2 + (nButton % kColumns) * kCell,
              y = kTitle + 2 + (nButton / kColumns) * kCell;
    return CRect(x, y, x + kCell - 1, y + kCell - 1);
}

int CToolDrawPalette::ButtonAt(CPoint pt) const
{
    // A point in the gap between two cells is in no rectangle and gives -1, as does one outside
    // the grid.
    for (int i = 0; i < kButtons; ++i)
        if (ButtonRect(i).PtInRect(pt)) return i;
    return -1;
}

BOOL CToolDrawPalette::CreatePalette(int x, int y)
{
    if (!CreateWnd(nullptr, CRect(x, y, x + kWidth, y + kHeight), u"", false)) return FALSE;
    MakeToolPopup(this);
    return TRUE;
}

// Measures the window text in the font OnPaint uses. A caption of 60 pixels needs 4 + 60 + 4 + 16
// = 84, so the palette grows from 73 and the grid moves right by 5; up to 49 pixels it stays at
// 73.
void CToolDrawPalette::FitCaption()
{
    CClientDC dc(this);
    CFont font;
    CFont* old = CreateCaptionFont(font) ? dc.SelectObject(&font) : nullptr;
    const int caption = dc.GetTextExtent(GetWindowTextString()).cx;
    if (old) dc.SelectObject(old);
    // The caption, a gap, and the close box at 16 pixels from the right edge.
    const int width = std::max(int(kWidth), kCaptionLeft + caption + 4 + 16);
    if (width == m_nWidth) return;
    // Stored before the move, so that a paint or hit test caused by it already works with the new
    // width.
    m_nWidth = width;
    CRect rc;
    GetWindowRect(&rc);
    MoveWindow(rc.left, rc.top, m_nWidth, kHeight);
    Invalidate(FALSE);
}

void CToolDrawPalette::SetWindowText(LPCTSTR text)
{
    // The text has to be set first, because FitCaption measures what the window now holds.
    CWnd::SetWindowText(text);
    // A caption in another language may need another width.
    FitCaption();
}

void CToolDrawPalette::PressButton(int nButton)
{
    // ButtonAt's -1 for a press beside the buttons ends here too.
    if (nButton < 0 || nButton >= kButtons || !m_pTarget || !m_pTarget->GetSafeHwnd()) return;
    m_pTarget->PostMessage(WM_COMMAND, CommandOf(nButton), 0);
}

void CToolDrawPalette::Close()
{
    if (CMainView* view = CMainView::GetMainView()) view->m_bDrawToolbarShown = 0;
    // The window is hidden, not destroyed, so it can be shown again; WM_CLOSE comes here instead
    // of going to the base class for that reason.
    ShowWindow(SW_HIDE);
}

void CToolDrawPalette::OnPaint()
{
    CPaintDC paint(this);
    const CRect rc(0, 0, m_nWidth, kHeight);
    CMemDCLy dc(&paint, rc);
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    // A COLORREF holds blue in its high byte and red in its low one: 0xF0D8B0 is red 176, green
    // 216, blue 240.
    const COLORREF back = white ? 0xFFFFFF : 0x201B13, frame = white ? 0xCCC6BB : 0x554938,
                   text = white ? 0x000000 : 0xFFFFFF, hover = white ? 0xF0D8B0 : 0x6A4A20;
    dc.FillSolidRect(&rc, back);
    CPen pen(PS_SOLID, 1, frame);
    CPen* oldPen = dc.SelectObject(&pen);
    // With no brush, Rectangle draws just the frame and leaves the fill beneath it.
    dc.SelectStockObject(NULL_BRUSH);
    dc.Rectangle(&rc);
    dc.MoveTo(0, kTitle);
    dc.LineTo(m_nWidth, kTitle);
    CFont font;
    CFont* oldFont = CreateCaptionFont(font) ? dc.SelectObject(&font) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(text);
    CRect title(kCaptionLeft, 0, CloseRect().left, kTitle);
    dc.DrawText(GetWindowTextString(), &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    CRect close = CloseRect();
    dc.DrawText(CString(u"\u00D7"), &close, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    IDrawToolFaces* faces = GetDrawToolFaces();
    for (int i = 0; i < kButtons; ++i) {
        CRect cell = ButtonRect(i);
        if (i == m_nHovered) {
            dc.FillSolidRect(&cell, hover);
            dc.Rectangle(&cell);
        }
        // Three pixels on each side centre the 16 pixel picture in the 22 pixel cell.
        if (faces) faces->PaintToolPicture(dc, CommandOf(i), cell.left + 3, cell.top + 3);
    }
    if (oldFont) dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
}

LRESULT CToolDrawPalette::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    // The title strip drags the palette, as a caption would (see WM_NCHITTEST).
    if ((message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE || message == WM_LBUTTONUP ||
         message == WM_CAPTURECHANGED) &&
        m_captionDrag.Handle(*this, message, lParam))
        return 0;
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;
    case WM_CLOSE: Close(); return 0;
    case WM_LBUTTONDOWN:
        if (CloseRect().PtInRect(pt))
            Close();
        else
            PressButton(ButtonAt(pt));
        return 0;
    case WM_MOUSEMOVE: {
        const int button = ButtonAt(pt);
        // Tip and picture change only when the pointer enters another button or leaves one, so
        // moves within a button cost no repaint.
        if (button != m_nHovered) {
            m_nHovered = button;
            IDrawToolFaces* faces = GetDrawToolFaces();
            const CString tip = button >= 0 && faces ? faces->GetToolName(CommandOf(button)) : CString();
            if (QWidget* w = GetWidget()) w->setToolTip(QString::fromUtf16(tip.GetString(), tip.GetLength()));
            Invalidate(FALSE);
        }
        return 0;
    }
    case WM_MOUSELEAVE:
        m_nHovered = -1;
        Invalidate(FALSE);
        return 0;
    case WM_NCHITTEST: {
        // The title strip moves the palette, except over its close button.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Hit-test coordinates are screen ones, unlike those of the mouse messages above.
        ScreenToClient(&p);
        if (p.y >= 0 && p.y < kTitle && !CloseRect().PtInRect(CPoint(p.x, p.y))) return HTCAPTION;
        break;
    }
    case WM_SYSCOLORCHANGE: Invalidate(FALSE); return 0;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
