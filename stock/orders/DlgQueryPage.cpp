/*
 * Draws and runs a pager strip whose links are painted rectangles rather than child windows.
 * Layout places the rectangles from the right edge leftwards, OnPaint draws them, and OnMouseMove
 * records the hovered link in four flags that painting, the cursor and the clicks all read. A link
 * click, or a valid number sent through the go button, ends in ChoosePage, which stores the page
 * and sends WM_QP_PAGE to the owner. The strip fetches nothing itself: page count, information
 * text and busy flag are read here as they stand, and a set busy flag blocks page choices.
 */
#include "orders/DlgQueryPage.h"

#include "widgets/MemDCLy.h"
#include "win/Input.h"
#include "platform/TextRes.h"

#include <cstdlib>

BEGIN_MESSAGE_MAP(CDlgQueryPage, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
ON_MESSAGE(WM_QP_PAGE, OnGo)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

namespace {
const DialogTemplate kQueryPageTemplate{IDD_QUERY_PAGE,
                                        278,
                                        46,
                                        u"",
                                        8,
                                        false,
                                        {{IDC_QP_EDIT, u"EDIT", 0, 0, 30, 12, 0, nullptr}}};
// The edit's place in the template is provisional; Layout moves it to m_rcEdit.
RAVN5_DIALOG_TEMPLATE(kQueryPageTemplate);

CString QpText(UINT id) { return CTextRes::GetInstance()->LoadStringW(id); }
} // namespace

CDlgQueryPage::CDlgQueryPage(CWnd* pParent) : CDialog(IDD_QUERY_PAGE, pParent) {}

void CDlgQueryPage::DoDataExchange(CDataExchange* pDX) { DDX_Control(pDX, IDC_QP_EDIT, m_editGo); }

BOOL CDlgQueryPage::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Created before the button and the edit, which are both handed this font below and do not own
    // it; it has to live as long as they do.
    m_fontBold.CreateFont(12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, u"宋体");
    m_btnGo.Create(QpText(14300), CRect(), this, IDC_QP_GO, static_cast<int>(WM_QP_PAGE));
    m_btnGo.m_crText = 0x000000;
    m_btnGo.m_crTextDisabled = 0x000000;
    m_btnGo.m_crBack = 0xC7D0D4;
    m_btnGo.m_pTextFont = &m_fontBold;
    m_editGo.ModifyStyle(0, ES_NUMBER);
    m_editGo.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_fontBold.GetSafeHandle()), TRUE);
    CRect rc;
    GetClientRect(&rc);
    // Lays out once by hand after the button and edit exist, so both get their real places before
    // the first paint.
    Layout(rc.right);
    return TRUE;
}

// Works from right to left, each rectangle hanging on the one before, so the order of the
// assignments matters. With right = 600 and e = 0 the edit spans 520..560, the go button 450..510,
// "last" 394..444, "next" 338..388, "previous" 282..332, "first" 236..276, and the information
// line gets what is left, 10..176.
void CDlgQueryPage::Layout(int right)
{
    // Language type 2 widens the gaps and fields by 20 pixels.
    const int e = CTextRes::GetInstance()->GetLangType() == 2 ? 20 : 0;
    const int r = right;
    m_rcPageLabel = CRect(r - 30 - e, 6, r - 10, 26);
    m_rcEdit = CRect(r - 30 - e - 50 - e, 4, r - 30 - e - 10, 26);
    m_rcGo.right = m_rcEdit.left - 10;
    m_rcGo.top = 6;
    m_rcGo.bottom = 24;
    m_rcGo.left = e ? m_rcGo.right - e - 60 : m_rcEdit.left - e - 70;
    m_rcLast = CRect(m_rcGo.left - e - 56, 6, m_rcGo.left - 6, 26);
    m_rcNext = CRect(m_rcLast.left - e - 56, 6, m_rcLast.left - 6, 26);
    m_rcPrev = CRect(m_rcNext.left - e - 56, 6, m_rcNext.left - 6, 26);
    m_rcFirst.right = m_rcPrev.left - 6;
    m_rcFirst.left = e ? m_rcFirst.right - 80 : m_rcPrev.left - e - 46;
    m_rcFirst.top = 6;
    m_rcFirst.bottom = 26;
    m_rcPageNum = CRect(m_rcFirst.left - 10 - e - 40, 6, m_rcFirst.left - 10, 26);
    m_rcInfo = CRect(10, m_rcFirst.top, m_rcPageNum.left - 10, m_rcFirst.bottom);
    // The handle checks let a size message arrive before the controls exist.
    if (m_editGo.GetSafeHwnd()) m_editGo.MoveWindow(m_rcEdit);
    if (m_btnGo.GetSafeHwnd()) m_btnGo.MoveWindow(m_rcGo);
}

void CDlgQueryPage::OnSize(UINT, int cx, int)
{
    Layout(cx);
    Invalidate(FALSE);
}

void CDlgQueryPage::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, 0xC7D0D4);
    mem.SetBkMode(TRANSPARENT);
    CFont* old = mem.SelectObject(&m_fontBold);
    // A hover flag is 0 while the mouse is on the link and -1 otherwise. Colours are in
    // blue-green-red order: 0xFF0000 is the blue of a pressed link, 0x408000 the green of a
    // hovered one.
    auto link = [&](const CRect& r, int hover, UINT text) {
        mem.SetTextColor(hover == 0 ? (m_bPressed ? 0xFF0000 : 0x408000) : 0x000000);
        CRect t = r;
        mem.DrawText(QpText(text), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    };
    link(m_rcFirst, m_nHoverFirst, 31354);
    link(m_rcPrev, m_nHoverPrev, 31357);
    link(m_rcNext, m_nHoverNext, 31360);
    link(m_rcLast, m_nHoverLast, 31363);
    mem.SetTextColor(0x000000);
    CString num;
    num.Format(u"%d/%d", m_nCurPage, m_nPageCount);
    CRect r = m_rcPageNum;
    mem.DrawText(num, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    r = m_rcPageLabel;
    mem.DrawText(QpText(31366), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    r = m_rcInfo;
    mem.DrawText(m_strInfo, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // The member font must leave the memory DC before that DC goes.
    mem.SelectObject(old);
}

void CDlgQueryPage::OnMouseMove(UINT, CPoint point)
{
    // A leave request is used up by one WM_MOUSELEAVE, so it is made once per visit; OnMouseLeave
    // clears the flag for the next visit.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), 0};
        TrackMouseEvent(&tme);
        m_bTracking = 1;
    }
    bool changed = false;
    auto hover = [&](const CRect& r, int& state) {
        const int now = r.PtInRect(point) ? 0 : -1;
        if (now != state) changed = true;
        state = now;
    };
    hover(m_rcFirst, m_nHoverFirst);
    hover(m_rcPrev, m_nHoverPrev);
    hover(m_rcNext, m_nHoverNext);
    hover(m_rcLast, m_nHoverLast);
    // Repaints only when a flag flipped, not on each mouse move.
    if (changed) Invalidate(FALSE);
}

LRESULT CDlgQueryPage::OnMouseLeave(WPARAM, LPARAM)
{
    m_nHoverFirst = m_nHoverPrev = m_nHoverNext = m_nHoverLast = -1;
    m_bTracking = 0;
    Invalidate(FALSE);
    return 0;
}

LRESULT CDlgQueryPage::OnSetCursor(WPARAM w, LPARAM l)
{
    if (m_nHoverFirst == 0 || m_nHoverPrev == 0 || m_nHoverNext == 0 || m_nHoverLast == 0) {
        SetCursor(LoadCursor(nullptr, IDC_HAND));
        // TRUE ends the handling, so the default does not put the arrow cursor back.
        return TRUE;
    }
    return CDialog::DefWindowProc(WM_SETCURSOR, w, l);
}

void CDlgQueryPage::OnLButtonDown(UINT, CPoint)
{
    SetFocus();
    if (m_nHoverFirst == 0 || m_nHoverPrev == 0 || m_nHoverNext == 0 || m_nHoverLast == 0) {
        m_bPressed = 1;
        Invalidate(FALSE);
    }
}

// The page is stored before the message goes out, because SendMessage returns only after the owner
// has handled it and the owner may read m_nCurPage meanwhile.
void CDlgQueryPage::ChoosePage(int page)
{
    m_nCurPage = page;
    HWND owner = m_hOwner ? m_hOwner : (GetParent() ? GetParent()->GetSafeHwnd() : nullptr);
    if (owner) ::SendMessage(owner, WM_QP_PAGE, 1, 0);
}

void CDlgQueryPage::OnLButtonUp(UINT, CPoint)
{
    // The link is taken from the hover flags, not from the click's point. The page tests drop
    // clicks that lead nowhere: on page 1 of 5 "first" and "previous" do nothing, while "next"
    // gives 2 and "last" gives 5.
    if (!m_bBusy) {
        if (m_nHoverFirst == 0 && m_nCurPage != 1)
            ChoosePage(1);
        else if (m_nHoverPrev == 0 && m_nCurPage > 1)
            ChoosePage(m_nCurPage - 1);
        else if (m_nHoverNext == 0 && m_nCurPage < m_nPageCount)
            ChoosePage(m_nCurPage + 1);
        else if (m_nHoverLast == 0 && m_nPageCount != m_nCurPage)
            ChoosePage(m_nPageCount);
    }
    m_bPressed = 0;
    Invalidate(FALSE);
}

LRESULT CDlgQueryPage::OnGo(WPARAM, LPARAM)
{
    CString text;
    m_editGo.GetWindowText(text);
    text.Trim();
    // Digits only, and short enough that the number cannot overflow.
    bool digits = !text.IsEmpty() && text.GetLength() <= 9;
    for (int i = 0; digits && i < text.GetLength(); ++i) digits = text[i] >= u'0' && text[i] <= u'9';
    // Empty or non-digit text becomes 0, which the range test below rejects, so the current page
    // stays.
    m_nGoPage = digits ? std::atoi(text.ToUtf8().c_str()) : 0;
    if (m_nGoPage >= 1 && m_nGoPage <= m_nPageCount && !m_bBusy) ChoosePage(m_nGoPage);
    return 0;
}
