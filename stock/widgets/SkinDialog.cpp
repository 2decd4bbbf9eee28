/*
 * Gives dialogs a drawn frame, caption and close box, and holds the drawing helpers and shared
 * pictures that the skinned controls use too. The dialog is steered by two values: m_nHoverPart
 * says what lies under the pointer and m_bPressed whether it is held; mouse handlers change them
 * and invalidate, and painting reads them. The shared resources must be loaded before pictures and
 * skin fonts can appear, but drawing checks for null and leaves them out when they are absent.
 * StepEditValue stands apart and steps a number held as text.
 */
#include "widgets/SkinDialog.h"

#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "widgets/MemDCLy.h"
#include "win/Input.h"
#include "win/QtString.h"

#include <QWidget>

#include <cstdlib>
#include <memory>

namespace {

// Stays: shipped pictures, loaded once and never changed.
std::unique_ptr<SkinResources> g_skin;

// Template texts by number come from the language tables.
struct DialogTextHook
{
    // Runs while static objects are constructed, so the loader is in place without any call from
    // start-up code.
    DialogTextHook() { SetDialogTextLoader(&LoadLangText); }
} g_dialogTextHook;

void MakeSkinFont(CFont& f, int height, LONG weight)
{
    f.CreateFont(height, 0, 0, 0, weight, 0, 0, 0, CHINESEBIG5_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                 PROOF_QUALITY, FF_SWISS, u"宋体");
}

// A bitmap that fails to load leaves the list created but empty, and loading goes on with the
// others. Pixels in the mask colour become transparent.
void AddStrip(CImageList& list, int cx, int cy, UINT bitmapId, COLORREF mask)
{
    list.Create(cx, cy, ILC_COLOR24 | ILC_MASK, 0, 1);
    CBitmap bmp;
    if (LoadBitmapResource(bmp, bitmapId)) list.Add(&bmp, mask);
}

// A COLORREF is stored as blue, green, red from the high byte down: this one is red 0x32, green
// 0x49, blue 0xA5.
constexpr COLORREF kCaptionBlue = 0xA54932;
constexpr COLORREF kFrameGrey = 0xC7D0D4;
constexpr int kCaptionHitHeight = 19;

} // namespace

void DrawFilledRect(CDC* dc, const CRect& rect, COLORREF brush, COLORREF pen)
{
    if (!dc) return;
    CBrush b(brush);
    CPen p(PS_SOLID, 1, pen);
    CBrush* ob = dc->SelectObject(&b);
    CPen* op = dc->SelectObject(&p);
    dc->Rectangle(&rect);
    // The old objects go back before the local pen and brush are destroyed, since GDI objects must
    // not be deleted while selected.
    if (op) dc->SelectObject(op);
    if (ob) dc->SelectObject(ob);
}

// The caller owns the hover flag and must clear it on WM_MOUSELEAVE, as CSkinButton does;
// otherwise the next entry would not be noticed.
void TrackButtonHover(CWnd& button, int& hover, CPoint point, const CString* tip)
{
    if (!hover) {
        // Windows drops a leave request once it has fired, so each new entry asks again.
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, button.m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        hover = 1;
        button.Invalidate();
        if (tip && button.GetWidget()) button.GetWidget()->setToolTip(ToQString(*tip));
    }
    CRect rc;
    button.GetClientRect(&rc);
    // While the button holds the capture, moves from outside arrive too, so the position decides,
    // and not merely the fact that a move came.
    if (!rc.PtInRect(point)) {
        hover = 0;
        button.Invalidate();
    }
}

// ---- shared resources -------------------------------------------------------------

void LoadSkinResources()
{
    // Repeated calls keep the first set, so pointers already handed out stay valid.
    if (g_skin) return;
    g_skin = std::make_unique<SkinResources>();
    AddStrip(g_skin->closeButtons, 16, 16, 33522, 0xFFFFFF);
    AddStrip(g_skin->upArrows, 12, 10, 643, 0x000000);
    AddStrip(g_skin->downArrows, 12, 10, 642, 0x000000);
    MakeSkinFont(g_skin->captionFont, 13, FW_BOLD);
    MakeSkinFont(g_skin->normalFont, 14, FW_NORMAL);
    MakeSkinFont(g_skin->normalFont2, 14, FW_NORMAL);
    g_skin->normalFont.GetLogFont(&g_skin->lfNormal);
    g_skin->normalFont2.GetLogFont(&g_skin->lfNormal2);
}

// Pointers obtained from GetSkinResources dangle after this. Later calls return null until the
// resources are loaded again.
void ReleaseSkinResources() { g_skin.reset(); }

SkinResources* GetSkinResources() { return g_skin.get(); }

// ---- IBaseSkinDialog ----------------------------------------------------------------

BEGIN_MESSAGE_MAP(IBaseSkinDialog, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

IBaseSkinDialog::IBaseSkinDialog(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent)
{
    MakeSkinFont(m_font, 8, FW_BOLD);
}

IBaseSkinDialog::~IBaseSkinDialog() = default;

BOOL IBaseSkinDialog::OnInitDialog()
{
    // A dialog object can be run more than once, so marks left from an earlier run are cleared
    // before the base sets up the controls. OnSize fills in the close box.
    m_bPressed = 0;
    m_bTracking = 0;
    m_nHoverPart = -1;
    m_rcClose.SetRectEmpty();
    return CDialog::OnInitDialog();
}

void IBaseSkinDialog::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    DrawSkinFrame(&mem, kFrameGrey, TRUE);
}

void IBaseSkinDialog::DrawSkinFrame(CDC* dc, COLORREF background, BOOL bInner)
{
    CRect rc;
    GetClientRect(&rc);
    // The frame fills the whole client area and so has to come first; the caption and then the
    // close box are drawn on top of it.
    DrawFilledRect(dc, rc, background, RGB(0, 0, 0));
    DrawCaption(dc);
    DrawCloseBox(dc);
    if (bInner) {
        CBrush black(RGB(0, 0, 0));
        // A client area of 300 by 200 gets a black field from (7,45) to (293,193).
        CRect inner(rc.left + 7, rc.top + 45, rc.right - 7, rc.bottom - 7);
        dc->FillRect(&inner, &black);
    }
}

void IBaseSkinDialog::DrawCaption(CDC* dc)
{
    CRect rc;
    GetClientRect(&rc);
    CRect strip(rc.left + 1, rc.top + 1, rc.right - 1, rc.top + 20);
    DrawFilledRect(dc, strip, kCaptionBlue, kFrameGrey);
    CString title;
    GetWindowText(title);
    CRect text = strip;
    text.left += 10;
    DrawSkinText(this, title, text, RGB(255, 255, 255), dc, 1, TRUE);
}

void IBaseSkinDialog::DrawCloseBox(CDC* dc)
{
    if (SkinResources* s = GetSkinResources()) {
        // Image 0 is the resting box, 1 the hovered and 2 the pressed one. A press shows only
        // while the pointer is still on the box.
        const int image = m_nHoverPart != 0 ? 0 : (m_bPressed ? 2 : 1);
        s->closeButtons.Draw(dc, image, CPoint(m_rcClose.left, m_rcClose.top), ILD_TRANSPARENT);
    }
}

void IBaseSkinDialog::OnSize(UINT, int, int)
{
    CRect rc;
    GetClientRect(&rc);
    // The box is tied to the right edge and must be worked out anew at each size: a width of 300
    // puts it at 280 to 295.
    m_rcClose = CRect(rc.right - 20, 3, rc.right - 5, 18);
}

LRESULT IBaseSkinDialog::OnNcHitTest(WPARAM, LPARAM lParam)
{
    // The position comes in screen coordinates and can be negative on a monitor left of the
    // primary one; these macros keep the sign.
    CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    ScreenToClient(&pt);
    CRect rc;
    GetClientRect(&rc);
    // HTCAPTION lets the system move the window by the drawn caption. The close box is excepted,
    // because its mouse input would otherwise arrive as non-client messages and miss the handlers
    // below.
    if (pt.y >= rc.top && pt.y < rc.top + kCaptionHitHeight && rc.PtInRect(pt) && !m_rcClose.PtInRect(pt))
        return HTCAPTION;
    return HTCLIENT;
}

void IBaseSkinDialog::OnMouseMove(UINT, CPoint point)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&tme);
        m_bTracking = 1;
        Invalidate(FALSE);
    }
    const int part = m_rcClose.PtInRect(point) ? 0 : -1;
    // Repaints only when the part changes, not at every move.
    if (part != m_nHoverPart) {
        m_nHoverPart = part;
        Invalidate(FALSE);
    }
}

void IBaseSkinDialog::OnLButtonDown(UINT, CPoint)
{
    // The press relies on the part found by the last move and does not look at its own position.
    if (m_nHoverPart == 0) {
        m_bPressed = 1;
        Invalidate(FALSE);
    }
}

void IBaseSkinDialog::OnLButtonUp(UINT, CPoint)
{
    if (!m_bPressed) return;
    m_bPressed = 0;
    Invalidate(FALSE);
    // Sliding off the box before letting go cancels the click. The press was already cleared
    // above, so the box does not stay down.
    if (m_nHoverPart != 0) return;
    // A modal run must end, or its loop would go on behind a hidden window;
    // a modeless dialog is only hidden and can be shown again.
    if (IsModalRunning())
        OnCancel();
    else
        ShowWindow(SW_HIDE);
}

LRESULT IBaseSkinDialog::OnMouseLeave(WPARAM, LPARAM)
{
    m_nHoverPart = -1;
    m_bTracking = 0;
    // The dialog takes no capture, so a release outside may never arrive; dropping the press here
    // keeps a later release from closing the dialog.
    m_bPressed = 0;
    Invalidate(FALSE);
    return 0;
}

// ---- drawing helpers --------------------------------------------------------------------

void IBaseSkinDialog::DrawSpinEdit(IBaseSkinDialog* dlg, CWnd* edit, CDC* dc, int part)
{
    if (!dlg || !edit || !dc || !edit->IsWindowVisible()) return;
    CRect r;
    edit->GetWindowRect(&r);
    CPoint tl(r.left, r.top);
    dlg->ScreenToClient(&tl);
    // Only the corner is converted and the size is kept, since the drawing goes to the dialog's DC
    // and not to the edit's.
    r = CRect(tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height());
    const bool enabled = edit->IsWindowEnabled() != 0;
    // The frame leaves 12 pixels for the arrows and one for the border: an edit ending at 150 has
    // its arrows at 150 to 162 and the frame ending at 163.
    DrawFilledRect(dc, CRect(r.left - 1, r.top - 1, r.right + 13, r.bottom + 1),
                   enabled ? RGB(255, 255, 255) : 0xC8D0D4, 0x994101);
    SkinResources* s = GetSkinResources();
    if (!s) return;
    // The up arrow has the number part and the down arrow the next one, so two spin edits in a
    // dialog need numbers at least two apart.
    const bool upDown = dlg->m_nHoverPart == part && dlg->m_bPressed;
    const bool downDown = dlg->m_nHoverPart == part + 1 && dlg->m_bPressed;
    s->upArrows.Draw(dc, !enabled || upDown ? 0 : 1, CPoint(r.right, r.top), ILD_TRANSPARENT);
    s->downArrows.Draw(dc, !enabled || downDown ? 0 : 1, CPoint(r.right, r.top + 10), ILD_TRANSPARENT);
}

void IBaseSkinDialog::DrawSkinText(CWnd* wnd, const CString& text, const CRect& rect, COLORREF color, CDC* dc,
                                   int fontKind, BOOL bLeft)
{
    // Holds the DC made when the caller gave none, and releases it at the end of the method, after
    // the old font is back.
    std::unique_ptr<CClientDC> own;
    if (!dc) {
        if (!wnd) return;
        own = std::make_unique<CClientDC>(wnd);
        dc = own.get();
    }
    CFont* font = nullptr;
    if (SkinResources* s = GetSkinResources())
        font = fontKind == 1 ? &s->captionFont : (fontKind == 2 ? &s->normalFont2 : &s->normalFont);
    // Without loaded resources the text is drawn in whatever font the DC already has.
    CFont* old = font ? dc->SelectObject(font) : nullptr;
    dc->SetTextColor(color);
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    CRect r = rect;
    UINT format = DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    if (!bLeft) format |= DT_CENTER;
    dc->DrawText(text, &r, format);
    // The background mode and font are put back, but the text colour stays changed for the caller.
    dc->SetBkMode(oldMode);
    if (old) dc->SelectObject(old);
}

void StepEditValue(CWnd* edit, BOOL bUp, int nDecimals, double step)
{
    if (!edit) return;
    CString text;
    edit->GetWindowText(text);
    const std::string narrow = text.ToUtf8();
    // Only the leading number counts: "12x" reads as 12, and text without a number as 0.
    const double v = text.IsEmpty() ? 0.0 : std::strtod(narrow.c_str(), nullptr);
    CString format;
    // Builds the format in two steps: 2 decimals give "%.2f". The limits keep the precision
    // between 0 and 15.
    format.Format(u"%%.%df", nDecimals < 0 ? 0 : (nDecimals > 15 ? 15 : nDecimals));
    CString out;
    // Empty is a step of its own below zero. With two decimals and a step of 0.01, going up runs
    // empty, 0.00, 0.01, and going down runs back the same way to empty, where it stops.
    if (text.IsEmpty()) {
        if (!bUp) return;
        out.Format(format.GetString(), v);
    } else if (v == 0.0) {
        if (bUp)
            out.Format(format.GetString(), v + step);
        else
            out.Empty();
    } else {
        // No limit applies here: a step larger than the value takes it below zero, as 0.5 less 1
        // gives -0.5.
        out.Format(format.GetString(), bUp ? v + step : v - step);
    }
    edit->SetWindowText(out);
}
