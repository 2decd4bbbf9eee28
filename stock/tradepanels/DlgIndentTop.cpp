/*
 * Draws a framed title strip and runs its two buttons, which never move or close the pane
 * themselves. A click, or a double click on the strip, becomes a request posted to the pane
 * manager; the new state comes back later as a change code, and only then does the float button
 * change its picture. Create makes the window and sets up the buttons in one go, OnSize keeps them
 * at the right edge, and painting reads its colours from the colour manager each time.
 */
#include "tradepanels/DlgIndentTop.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/PublicDraw.h"
#include "marketdata/Data.h"
#include "tradepanels/DlgIndent.h"
#include "tradepanels/IndentPane.h"
#include "tradesession/TradeData.h"
#include "widgets/MemDCLy.h"

namespace {

// Colour roles of the strip.
constexpr int kRoleStripBack = 2;
constexpr int kRoleStripFrame = 1;
constexpr int kRoleStripTitle = 3;
constexpr int kRoleButtonText = 10;
constexpr UINT kTextTitle = 63503;

COLORREF TopColor(int role) { return CColorManager::GetInstance()->GetColor(role); }

} // namespace

// The two WM_INDENTTOP messages are the ones handed to the buttons in OnInitDialog. WM_USER + 1
// brings change codes, among them those the panel passes on.
BEGIN_MESSAGE_MAP(CDlgIndentTop, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_INDENTTOP_FLOAT, OnFloatButton)
ON_MESSAGE(WM_INDENTTOP_CLOSE, OnCloseButton)
ON_MESSAGE(WM_USER + 1, OnDataUpdate)
END_MESSAGE_MAP()

CDlgIndentTop::CDlgIndentTop() { LoadBitmapResource(m_bmpButton, 507); }

CDlgIndentTop::~CDlgIndentTop() = default;

BOOL CDlgIndentTop::Create(CWnd* parent)
{
    // 262 x 26 dialog units of the 8-point dialog font.
    if (!CreateWnd(parent, CRect(0, 0, 393, 42), u"", false)) return FALSE;
    // The window is created as a plain window, so the set-up step is called by hand and its result
    // becomes that of Create.
    return OnInitDialog();
}

BOOL CDlgIndentTop::OnInitDialog()
{
    // Needs an existing window, because the handle is what gets registered with both stores.
    CData::GetInstance()->AddObserver(m_hWnd);
    CTradeData::GetInstance()->AddObserver(m_hWnd);
    m_btnFloat.Create(u"△", CRect(), this, 20002, WM_INDENTTOP_FLOAT);
    m_btnClose.Create(u"×", CRect(), this, 20003, WM_INDENTTOP_CLOSE);
    CPublicDraw* draw = CPublicDraw::GetInstance();
    m_btnFloat.m_pImage = draw->GetBitmap(&m_bmpButton, 20);
    m_btnClose.m_pImage = draw->GetBitmap(&m_bmpButton, 20);
    CRect rc;
    GetClientRect(&rc);
    // Both buttons are placed from the right edge. In a client area 393 wide, close covers 358 to
    // 388 and float 329 to 359, sharing one pixel column.
    m_btnClose.MoveWindow(rc.right - 35, 5, 30, 20);
    m_btnFloat.MoveWindow(rc.right - 64, 5, 30, 20);
    m_btnFloat.Invalidate();
    m_btnClose.Invalidate();
    return TRUE;
}

void CDlgIndentTop::OnSize(UINT, int cx, int)
{
    // A size message can arrive before the buttons exist, hence the handle test for each of them.
    if (m_btnClose.GetSafeHwnd()) {
        m_btnClose.MoveWindow(cx - 35, 1, 30, 20);
        m_btnClose.Invalidate(TRUE);
    }
    if (m_btnFloat.GetSafeHwnd()) {
        m_btnFloat.MoveWindow(cx - 64, 1, 30, 20);
        m_btnFloat.Invalidate(TRUE);
    }
}

void CDlgIndentTop::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // Drawing goes into the memory context. It is declared after the paint context and so is
    // destroyed first, while the paint context is still valid.
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, TopColor(kRoleStripBack));
    DrawTitle(&mem, rc);
}

void CDlgIndentTop::DrawTitle(CDC* dc, const CRect& rc)
{
    dc->FillSolidRect(&rc, TopColor(kRoleStripBack));
    const COLORREF frame = TopColor(kRoleStripFrame);
    // Four filled strips one pixel thick form the frame, drawn after the background so that it
    // stays visible.
    dc->FillSolidRect(rc.left, rc.top, rc.Width(), 1, frame);
    dc->FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, frame);
    dc->FillSolidRect(rc.left, rc.top, 1, rc.Height(), frame);
    dc->FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), frame);
    CFont* old = dc->SelectObject(CPublicDraw::GetInstance()->GetFont(nullptr, 1));
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextColor(TopColor(kRoleStripTitle));
    // The title has 120 pixels, from 5 to 125, whatever the width of the strip.
    CRect text(5, rc.top, 125, rc.bottom);
    dc->DrawText(LoadLangText(kTextTitle), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The old font goes back in before the context is released.
    if (old) dc->SelectObject(old);
}

// Asks for the opposite of the current pane mode; in any other mode nothing is posted. The panel's
// small minimum height is handed over first, so it is in place before the request is handled. A
// parent of another type gives a null pane handle.
LRESULT CDlgIndentTop::OnFloatButton(WPARAM, LPARAM)
{
    auto* panel = dynamic_cast<CDlgIndent*>(GetParent());
    if (panel) SetIndentPaneSmallMinHeight(panel->m_bSmallMinHeight);
    const HWND pane = panel ? panel->GetSafeHwnd() : nullptr;
    // Posted: at most one of the two requests goes out.
    if (GetIndentPaneMode() == PANE_MODE_FLOATING)
        PostIndentPaneRequest(PANE_REQ_DOCK, pane);
    else if (GetIndentPaneMode() == PANE_MODE_DOCKED)
        PostIndentPaneRequest(PANE_REQ_FLOAT, pane);
    return 1;
}

void CDlgIndentTop::OnLButtonDblClk(UINT, CPoint) { OnFloatButton(0, 0); }

LRESULT CDlgIndentTop::OnCloseButton(WPARAM, LPARAM)
{
    PostIndentPaneRequest(PANE_REQ_CLOSE, nullptr);
    return 1;
}

LRESULT CDlgIndentTop::OnDataUpdate(WPARAM code, LPARAM lParam)
{
    switch (code) {
    case 23: Invalidate(TRUE); break;
    // An lParam of 1 means floating and 2 docked, each with its own button picture. Other values
    // keep the picture but still renew the skin and repaint.
    case 133: {
        CPublicDraw* draw = CPublicDraw::GetInstance();
        if (lParam == 1) {
            m_nFloatBitmap = 21;
            m_btnFloat.m_pImage = draw->GetBitmap(&m_bmpButton, 21);
        } else if (lParam == 2) {
            m_nFloatBitmap = 20;
            m_btnFloat.m_pImage = draw->GetBitmap(&m_bmpButton, 20);
        }
        ApplySkin();
        if (m_btnFloat.GetSafeHwnd()) m_btnFloat.Invalidate(TRUE);
        break;
    }
    case 135:
        m_nCloseBitmap = 18;
        m_btnClose.m_pImage = CPublicDraw::GetInstance()->GetBitmap(&m_bmpButton, 18);
        break;
    default: break;
    }
    return 1;
}

void CDlgIndentTop::ApplySkin()
{
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    SkinButton(m_btnFloat, white);
    SkinButton(m_btnClose, white);
}

// Also called straight from the panel's ApplySkin, which passes the skin choice itself. A button
// not created yet is left alone, while the strip is repainted if it has a window.
void CDlgIndentTop::SkinButton(CSkinButton& button, bool white)
{
    if (button.GetSafeHwnd()) {
        button.m_crText = TopColor(kRoleButtonText);
        button.m_crTextDisabled = TopColor(kRoleButtonText);
        button.m_crBack = white ? 0xDDDDDD : 0x1A1A1A;
        // The white skin's light strip of four frames; the black skin's
        // button has no picture and draws its dark flat box.
        SetSkinButtonStrip(button, white ? CColorManager::GetInstance()->GetSkinBitmap(17) : &m_bmpButton);
        button.Invalidate(TRUE);
    }
    if (m_hWnd) Invalidate(TRUE);
}
