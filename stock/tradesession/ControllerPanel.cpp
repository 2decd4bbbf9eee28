/*
 * Lays out, hit-tests and paints the controller's caption-less panel, and picks its status text
 * from the session's state. Layout has to run first for a client size, because it sets the item
 * rectangles that ItemAt, HitTest and Paint read. The hovered item and the pressed flag choose the
 * face of each item in Paint, which creates the fonts and image lists on its first run.
 */
#include "tradesession/ControllerPanel.h"

#include "core/ImageHelpers.h"
#include "core/Log.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/SessionStateMachine.h"
#include "win/Gdi.h"
#include "win/ImageList.h"
#include "win/Window.h"
#include "platform/TextRes.h"

namespace {

constexpr COLORREF kPanelBack = 0xC7D0D4;
constexpr COLORREF kTitleBack = 0xA54932;
constexpr COLORREF kItemText = RGB(255, 255, 255);
constexpr COLORREF kItemHover = 0x00FFFF;
constexpr COLORREF kItemPressed = 0x80FF00;

// Four fills one pixel thick, all inside the rectangle: right and bottom are exclusive, so those
// edges lie at right - 1 and bottom - 1.
void FrameSolid(CDC& dc, const CRect& r, COLORREF color)
{
    dc.FillSolidRect(r.left, r.top, r.Width(), 1, color);
    dc.FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, color);
    dc.FillSolidRect(r.left, r.top, 1, r.Height(), color);
    dc.FillSolidRect(r.right - 1, r.top, 1, r.Height(), color);
}

// Face 0 normal, 1 hovered, 2 hovered and pressed.
int FaceState(int hover, int pressed, int item)
{
    // The pressed flag belongs to the hovered item, so the others stay normal while the button is
    // down.
    if (hover != item) return 0;
    return pressed ? 2 : 1;
}

} // namespace

CControllerPanel::CControllerPanel(CWnd& wnd) : m_wnd(wnd) {}

CControllerPanel::~CControllerPanel() = default;

int CControllerPanel::ItemAt(const CPoint& pt) const
{
    for (int item = 11; item <= 16; ++item)
        if (m_rcItems[item].PtInRect(pt)) return item;
    return m_rcItems[0].PtInRect(pt) ? 0 : -1;
}

void CControllerPanel::Layout(int width, int height)
{
    const CRect client(0, 0, width, height);
    // Slots 1 to 10 stay empty; an empty rectangle contains no point, so they are never hit.
    for (CRect& r : m_rcItems) r = CRect();
    // At a width of 300 the close button spans 281 to 296 and the expand button 265 to 280.
    m_rcItems[0] = CRect(client.right - 19, 4, client.right - 4, 19);
    m_rcItems[16] = CRect(m_rcItems[0].left - 16, 4, m_rcItems[0].right - 16, 19);
    const bool english = g_nWebLangSelector == 1;
    // Items 14 .. 11 from the right, left of the expand button.
    int right = m_rcItems[16].left - 4;
    for (int item = 14; item >= 11; --item) {
        const int w = english ? (item == 14 ? 60 : 43) : 40;
        m_rcItems[item] = CRect(right - w, 5, right, 20);
        // The step is the item's width plus a gap of 5. At a width of 300 and 40-pixel items, item
        // 14 spans 221 to 261 and item 13 spans 176 to 216.
        right -= english ? w + 5 : 45;
    }
    const int shift = english ? 45 : 0;
    m_rcItems[15] = CRect(client.left + 91 + shift, 5, client.left + 141 + shift, 20);
    // The place is 136 pixels high when expanded and 66 when collapsed.
    m_rcTradeWnd = m_bExpanded ? CRect(client.left + 1, 21, client.right - 3, 157)
                               : CRect(client.left + 1, 19, client.right - 3, 85);
    const int cx = (client.left + client.right) / 2, cy = (client.top + client.bottom) / 2;
    // The integer division gives 10, so the button's top lies one pixel above the centre line.
    const int top = cy + 9 - 21 / 2;
    m_rcReconnect = CRect(cx - 33, top, cx - 33 + 69, top + 23);
}

int CControllerPanel::HitTest(const CPoint& pt)
{
    // Recovers the client width from the close button, which Layout ends 4 pixels before the right
    // edge; both numbers must change together.
    const int width = m_rcItems[0].right + 4;
    const CRect strip(1, 1, width - 1, 21);
    if (!strip.PtInRect(pt)) return kHitClient;
    for (int item : {0, 11, 12, 13, 14, 15, 16})
        if (m_rcItems[item].PtInRect(pt)) return kHitClient;
    // Over a caption area Windows sends non-client mouse messages instead of the client ones, so
    // the hover is dropped here; otherwise the last item would stay lit.
    if (m_nHoverItem != -1) {
        m_nHoverItem = -1;
        m_bPressed = 0;
        if (m_wnd.m_hWnd) m_wnd.Invalidate();
    }
    return kHitCaption;
}

void CControllerPanel::CreateResources()
{
    auto makeFont = [](int height, int weight, BYTE underline) {
        auto font = std::make_unique<CFont>();
        font->CreateFont(height, 0, 0, 0, weight, FALSE, underline, FALSE, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY,
                         FF_SWISS, u"宋体");
        return font;
    };
    m_fontBold = makeFont(13, FW_BOLD, FALSE);
    m_fontUnderline = makeFont(12, 400, TRUE);
    // A missing bitmap leaves its list empty: that button is then not drawn.
    auto makeList = [](UINT bitmapId, int grow) {
        auto list = std::make_unique<CImageList>();
        // The mask goes with the white colour given to Add, which makes white pixels transparent
        // and cuts the strip into 16-pixel faces.
        list->Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, grow);
        CBitmap bitmap;
        if (LoadBitmapResource(bitmap, bitmapId))
            list->Add(&bitmap, RGB(255, 255, 255));
        else
            WriteLog(1, u"panel bitmap %u missing", bitmapId);
        return list;
    };
    m_imgClose = makeList(33522, 3);
    m_imgExpand = makeList(450, 8);
}

void CControllerPanel::Paint(CDC& dc, const CRect& rc, const CString& statusLine)
{
    // The bold font stands for all four resources, since they are created together.
    if (!m_fontBold) CreateResources();
    CTextRes* texts = CTextRes::GetInstance();

    dc.FillSolidRect(&rc, kPanelBack);
    FrameSolid(dc, rc, RGB(0, 0, 0));
    const CRect title(2, 2, rc.right - 2, 21);
    dc.FillSolidRect(&title, kTitleBack);
    // A frame in the panel's colour over the fill makes the title bar look one pixel smaller on
    // each side.
    FrameSolid(dc, title, kPanelBack);

    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(m_fontBold.get());
    dc.SetTextColor(kItemText);
    CRect titleText(5, 4, 125, 24);
    dc.DrawText(texts->LoadStringW(12000, 1), &titleText, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);

    dc.SelectObject(m_fontUnderline.get());
    // Indexed by item - 11, so it covers items 11 to 14; item 15 takes its text from the mini-mode
    // flag.
    static constexpr UINT kItemTexts[] = {12003, 12006, 12009, 12066};
    for (int item = 11; item <= 15; ++item) {
        const UINT id = item == 15 ? (m_bMiniMode ? 40363 : 40360) : kItemTexts[item - 11];
        const int state = FaceState(m_nHoverItem, m_bPressed, item);
        dc.SetTextColor(state == 2 ? kItemPressed : state == 1 ? kItemHover : kItemText);
        CRect r = m_rcItems[item];
        dc.DrawText(texts->LoadStringW(id, 1), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    const int closeFace = FaceState(m_nHoverItem, m_bPressed, 0);
    if (closeFace < m_imgClose->GetImageCount())
        m_imgClose->Draw(&dc, closeFace, m_rcItems[0].TopLeft(), ILD_TRANSPARENT);
    // The collapsed faces follow the three expanded ones: collapsed and hovered gives 1 + 3 = 4.
    const int expandFace = FaceState(m_nHoverItem, m_bPressed, 16) + (m_bExpanded ? 0 : 3);
    if (expandFace < m_imgExpand->GetImageCount())
        m_imgExpand->Draw(&dc, expandFace, m_rcItems[16].TopLeft(), ILD_TRANSPARENT);

    // The status line, centred below the title (the trade window covers it
    // once it is shown).
    dc.SelectObject(m_fontBold.get());
    dc.SetTextColor(RGB(0, 0, 0));
    CRect status(rc.left + 1, 21, rc.right - 1, rc.bottom - 1);
    dc.DrawText(statusLine, &status, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // GDI fonts must not be deleted while selected, so the DC gets its former font back.
    if (oldFont) dc.SelectObject(oldFont);
}

CString CControllerPanel::StatusLine(const CSessionStateMachine& session)
{
    CTextRes* tr = CTextRes::GetInstance();
    switch (session.GetState(0)) {
    case SESSION_IDLE:
        // An idle session shows the reconnect countdown first, then the progress text unless it
        // was kicked out, and last the reason for the kick.
        if (session.IsAutoReconnect()) {
            CString text;
            // The language text is itself the format, so each translation needs one place for the
            // countdown number.
            text.Format(tr->LoadStringW(23221).GetString(), session.GetReconnectCountdown());
            return text;
        }
        if (!session.IsKickedOut()) return session.Hooks().GetProgressText();
        return tr->LoadStringW(session.GetKickReason() == 1 ? 32027 : 12012);
    case SESSION_CONNECTING: return tr->LoadStringW(12015);
    case SESSION_CONNECTED: return tr->LoadStringW(12018);
    default: return tr->LoadStringW(8839);
    }
}
