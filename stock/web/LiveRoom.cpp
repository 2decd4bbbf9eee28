/*
 * Runs a small popup that draws its own texts, frame and card, with two skin buttons and a browser
 * view as children. Three flags hold the state: m_bSmall, m_bShowCard and m_bLinkHidden.
 * SetLiveItem, Click, ShowLarge and the mode button change them, and UpdateLayout turns them into
 * a visible or hidden view, a page to load and a window place. OnSize then derives the layout
 * rectangles from the client size. Painting, hit testing and header dragging read these same
 * rectangles, so what is drawn and what reacts stay in step.
 */
#include "web/LiveRoom.h"

#include "core/ClientConfig.h"
#include "core/LangPublic.h"
#include "core/StringConv.h"
#include "widgets/MemDCLy.h"
#include "win/AppFolder.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

// Made hidden (no WS_VISIBLE); the controller shows it.
const DialogTemplate kLiveRoomTemplate{IDD_LIVE_ROOM,
                                       188,
                                       94,
                                       u"",
                                       8,
                                       false,
                                       {
                                           {IDC_LIVE_VIEW, u"STATIC", 3, 24, 182, 66, 0, u""},
                                           {IDC_LIVE_LABEL, u"STATIC", 110, 40, 70, 14, 0, u""},
                                           {IDC_LIVE_TITLE, u"STATIC", 30, 60, 150, 14, 0, u""},
                                       },
                                       false};
RAVN5_DIALOG_TEMPLATE(kLiveRoomTemplate);

// Pixels, while the template counts in dialog units: OnInitDialog resizes the window to the small
// size, so the template's 188 x 94 does not last.
constexpr int kSmallW = 260, kSmallH = 90, kLargeW = 820, kLargeH = 420;
constexpr COLORREF kGold = RGB(187, 143, 48), kText = RGB(72, 72, 72), kFrame = RGB(153, 153, 153);
// DT_VCENTER works only together with DT_SINGLELINE. DT_END_ELLIPSIS shortens a long title to its
// rectangle instead of cutting a character in half.
constexpr UINT kTextFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;

} // namespace

// WM_NCHITTEST and WM_ERASEBKGND are mapped as plain messages, so their handlers unpack the
// parameters themselves and their return value is the answer the system gets.
BEGIN_MESSAGE_MAP(CDlgLiveRoom, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_MESSAGE(WM_LIVE_MODE, OnModeButton)
ON_MESSAGE(WM_LIVE_CLOSE, OnCloseButton)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

CDlgLiveRoom::CDlgLiveRoom(CWnd* parent) : CDialog(IDD_LIVE_ROOM, parent)
{
    m_fontBold.CreateFont(14, 0, 0, 0, FW_BOLD, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY, FF_SWISS, u"宋体");
    m_fontNormal.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY, FF_SWISS, u"宋体");
}

CDlgLiveRoom::~CDlgLiveRoom()
{
    // The window goes here, while the member buttons and the view still exist; members are
    // destroyed only after this body has run.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CDlgLiveRoom::CreateHidden(CWnd* parent)
{
    // The template is hidden: the dialog first appears when it is shown.
    return Create(IDD_LIVE_ROOM, parent);
}

BOOL CDlgLiveRoom::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (CSkinButton* b : {&m_btnMode, &m_btnClose}) {
        b->m_crBack = kGold;
        b->m_crText = RGB(255, 255, 255);
    }
    // Glyphs, not words: the mode button shows what a click makes of the panel.
    m_btnMode.Create(u"□", CRect(0, 0, 23, 23), this, IDC_LIVE_MODE, static_cast<int>(WM_LIVE_MODE));
    // Both buttons start at 0,0 with the 23 x 23 size of m_rcMode and m_rcClose; OnSize moves them
    // to their real places.
    m_btnClose.Create(u"×", CRect(0, 0, 23, 23), this, IDC_LIVE_CLOSE, static_cast<int>(WM_LIVE_CLOSE));
    m_view.m_bOpenLinksInShell = TRUE;
    // The panel starts in the small mode, which has no browser view; UpdateLayout shows it when
    // the large mode needs it.
    if (m_view.CreateFromPlaceholder(IDC_LIVE_VIEW, this)) m_view.ShowWindow(SW_HIDE);
    // The two statics carry their texts but stay hidden, because OnPaint draws the label and the
    // title itself.
    for (UINT id : {IDC_LIVE_LABEL, IDC_LIVE_TITLE})
        if (CWnd* s = GetDlgItem(static_cast<int>(id))) s->ShowWindow(SW_HIDE);
    if (CWnd* s = GetDlgItem(static_cast<int>(IDC_LIVE_LABEL))) s->SetWindowText(LoadLangText(IDS_LIVE_WATCH).GetString());
    // Read once, at creation. With an empty address UpdateLayout shows the view without loading a
    // page into it.
    m_strLiveUrl = CClientConfig::GetInstance()->GetWebPageUrl(WEB_LIVE_ROOM);
    CRect rc;
    GetWindowRect(&rc);
    // Sets the size alone and keeps the position; the corner of the screen is chosen by
    // GetPlacement at the first UpdateLayout.
    MoveWindow(rc.left, rc.top, kSmallW, kSmallH, FALSE);
    return TRUE;
}

// Takes over a new announcement without showing the window. With a card the panel is switched to
// the large mode; without one the current mode stays and the texts are repainted.
void CDlgLiveRoom::SetLiveItem(int hideLink, int showCard, const tagLiveItem& item)
{
    m_item = item;
    m_bLinkHidden = hideLink;
    m_bShowCard = showCard;
    m_strStart = AnsiToCString(item.strStart);
    m_strTitle = AnsiToCString(item.strTitle);
    if (CWnd* s = GetDlgItem(static_cast<int>(IDC_LIVE_TITLE))) s->SetWindowText(m_strTitle.GetString());
    if (showCard) {
        m_bSmall = 0;
        UpdateLayout();
    }
    Invalidate(FALSE);
}

// Hiding the view would leave the live page running behind it; loading a blank local page replaces
// it.
void CDlgLiveRoom::NavigateBlank()
{
    if (m_view.GetSafeHwnd()) m_view.Navigate2(GetAppFolder() + u"htmlpage/blank.html", 0);
}

// Applies the flags to the children and to the window's place. Set m_bSmall and m_bShowCard first:
// they are read here and not changed.
void CDlgLiveRoom::UpdateLayout()
{
    m_btnMode.SetText(m_bSmall ? u"□" : u"－");
    if (m_bSmall) {
        if (m_view.GetSafeHwnd()) m_view.ShowWindow(SW_HIDE);
        NavigateBlank();
    } else {
        for (UINT id : {IDC_LIVE_LABEL, IDC_LIVE_TITLE})
            if (CWnd* s = GetDlgItem(static_cast<int>(id))) s->ShowWindow(SW_HIDE);
        if (m_view.GetSafeHwnd()) {
            // The card is painted on the panel itself, so a visible view would cover it.
            m_view.ShowWindow(m_bShowCard ? SW_HIDE : SW_SHOW);
            // The live page of the configuration, once the card is gone.
            if (!m_bShowCard && !m_strLiveUrl.IsEmpty()) m_view.Navigate2(m_strLiveUrl, 0);
        }
    }
    m_btnMode.Invalidate(FALSE);
    m_btnClose.Invalidate(FALSE);
    CRect place;
    GetPlacement(place);
    MoveWindow(place.left, place.top, place.Width(), place.Height(), TRUE);
    // A move that keeps the size need not bring a WM_SIZE, so one is posted. OnSize ignores the
    // parameters and reads the client area, so the zero size sent here does no harm.
    PostMessage(WM_SIZE, SIZE_RESTORED, 0);
}

void CDlgLiveRoom::GetPlacement(CRect& rect) const
{
    // The work area already leaves out a bottom panel of the desktop.
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    const int w = m_bSmall ? kSmallW : kLargeW;
    const int h = m_bSmall ? kSmallH : kLargeH;
    // The bottom edge is the same in both modes, so the panel grows upwards. In a work area 1040
    // high starting at 0, the small top is 1040 - 90 - 25 = 925 and the large top 595; both end at
    // 1015.
    const int top = area.y() + area.height() - h - 25;
    rect = CRect(area.x() + 5, top, area.x() + 5 + w, top + h);
}

void CDlgLiveRoom::ShowLarge()
{
    m_bSmall = 0;
    // Placed before it is shown, so the panel does not appear in its old place and then jump. If
    // m_bShowCard is set, the card comes up rather than the live page.
    UpdateLayout();
    ShowWindow(SW_SHOW);
    if (QWidget* w = GetWidget()) w->raise();
}

// Computes the rectangles of both modes at each call; the flags decide later which of them are
// painted or hit.
void CDlgLiveRoom::OnSize(UINT, int, int)
{
    CRect rc;
    GetClientRect(&rc);
    const int W = rc.Width(), H = rc.Height();
    // Top of the start-time row. For a height of 90 it is 35: that row takes 35 to 55 and the
    // title row 65 to 85.
    const int m = (H - 20) / 2;
    m_rcHeader = CRect(10, 5, W / 2 + 10, 31);
    m_rcClose = CRect(W - 28, 5, W - 5, 28);
    m_rcMode = CRect(W - 51, 5, W - 28, 28);
    m_rcStartLabel = CRect(10, m, 80, m + 20);
    m_rcStart = CRect(80, m, 140, m + 20);
    m_rcWatch = CRect(W - 105, m, W - 5, m + 20);
    m_rcTitleLabel = CRect(10, m + 30, 50, m + 50);
    m_rcTitle = CRect(50, m + 30, W - 10, m + 50);
    m_rcBand = CRect(0, 0, W, 31);
    // The 343 x 154 card is centred across and sits 26 px below the middle. For 820 x 420, x is
    // 238 and y is 26 + 133 = 159.
    const int x = (W - 343) / 2, y = 26 + (H - 154) / 2;
    m_rcCard = CRect(x, y, x + 343, y + 154);
    m_rcCardHeader = CRect(x, y, x + 343, y + 28);
    m_rcCardLabel = CRect(x + 10, y + 48, x + 86, y + 73);
    m_rcCardTitle = CRect(x + 87, y + 48, x + 338, y + 73);
    const int b = x + 73;
    m_rcCardButton1 = CRect(b, y + 113, b + 98, y + 144);
    m_rcCardButton2 = CRect(b + 118, y + 113, b + 216, y + 144);
    // WM_SIZE can arrive while the dialog is being created, before OnInitDialog has made the
    // children, hence the handle tests.
    if (m_btnClose.GetSafeHwnd()) {
        m_btnClose.MoveWindow(m_rcClose.left, m_rcClose.top, m_rcClose.Width(), m_rcClose.Height(), TRUE);
        m_btnClose.ShowWindow(SW_SHOW);
    }
    if (m_btnMode.GetSafeHwnd()) {
        m_btnMode.MoveWindow(m_rcMode.left, m_rcMode.top, m_rcMode.Width(), m_rcMode.Height(), TRUE);
        m_btnMode.ShowWindow(SW_SHOW);
    }
    // Leaves 5 px free at the sides and the bottom and starts below the header strip: for a height
    // of 420 the view runs from 36 to 415.
    if (m_view.GetSafeHwnd()) m_view.MoveWindow(5, 36, W - 10, H - 41, TRUE);
    Invalidate(FALSE);
}

void CDlgLiveRoom::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    mem.SetBkMode(TRANSPARENT);
    CPen frame;
    frame.CreatePen(PS_SOLID, 1, kFrame);
    // The frame pen is declared after mem and so destroyed before it. The old objects are kept and
    // selected back at the end, so mem is not left holding a deleted pen.
    CPen* oldPen = mem.SelectObject(&frame);
    // With the null brush, Rectangle and RoundRect draw outlines and leave what is already painted
    // inside them.
    CBrush* oldBrush = static_cast<CBrush*>(mem.SelectStockObject(NULL_BRUSH));
    mem.Rectangle(&rc);
    if (m_bShowCard && !m_bSmall) mem.FillSolidRect(&m_rcBand, kGold);
    CFont* oldFont = mem.SelectObject(&m_fontBold);
    mem.SetTextColor(kText);
    // DrawText takes a rectangle it may change, so it gets a copy: HitArea relies on the member
    // rectangles.
    CRect r = m_rcHeader;
    mem.DrawText(LoadLangText(IDS_LIVE_HEADER), &r, kTextFormat);
    if (m_bSmall) {
        mem.SelectObject(&m_fontNormal);
        r = m_rcStartLabel;
        mem.DrawText(LoadLangText(IDS_LIVE_START), &r, kTextFormat);
        r = m_rcStart;
        mem.DrawText(m_strStart, &r, kTextFormat);
        if (!m_bLinkHidden) {
            mem.SelectObject(&m_fontBold);
            // m_nHover holds a HitArea code: 2 is the watch link and 1, further down, the title.
            // The area under the mouse turns blue.
            mem.SetTextColor(m_nHover == 2 ? RGB(0, 0, 255) : kGold);
            r = m_rcWatch;
            mem.DrawText(LoadLangText(IDS_LIVE_WATCH), &r, kTextFormat);
        }
        mem.SelectObject(&m_fontNormal);
        mem.SetTextColor(kText);
        r = m_rcTitleLabel;
        mem.DrawText(LoadLangText(IDS_LIVE_TITLE), &r, kTextFormat);
        mem.SetTextColor(m_nHover == 1 ? RGB(0, 0, 255) : kText);
        r = m_rcTitle;
        mem.DrawText(m_strTitle, &r, kTextFormat);
    } else if (m_bShowCard) {
        CPen cardPen;
        cardPen.CreatePen(PS_SOLID, 1, RGB(181, 145, 48));
        mem.SelectObject(&cardPen);
        mem.Rectangle(&m_rcCard);
        mem.SelectObject(&m_fontNormal);
        mem.SetTextColor(RGB(0, 0, 0));
        r = m_rcCardHeader;
        mem.DrawText(LoadLangText(IDS_LIVE_CARD_HEADER), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        mem.SetTextColor(kText);
        r = m_rcCardLabel;
        mem.DrawText(LoadLangText(IDS_LIVE_CARD_LABEL), &r, kTextFormat);
        mem.SetTextColor(RGB(155, 113, 132));
        r = m_rcCardTitle;
        mem.DrawText(m_strTitle, &r, kTextFormat);
        CPen buttonPen;
        buttonPen.CreatePen(PS_SOLID, 1, RGB(223, 100, 0));
        mem.SelectObject(&buttonPen);
        mem.SetTextColor(kText);
        const std::pair<const CRect*, UINT> buttons[] = {{&m_rcCardButton1, IDS_LIVE_CARD_WATCH},
                                                         {&m_rcCardButton2, IDS_LIVE_CARD_LATER}};
        for (const auto& [rect, text] : buttons) {
            mem.RoundRect(rect, CPoint(3, 3));
            r = *rect;
            mem.DrawText(LoadLangText(text), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
        // The card and button pens end with this block, so the frame pen is selected before they
        // are destroyed.
        mem.SelectObject(&frame);
    }
    mem.SelectObject(oldFont);
    mem.SelectObject(oldBrush);
    mem.SelectObject(oldPen);
}

// Names the area under a point by a code that depends on the mode: 1 title, 2 watch link, 3 or 5
// mode button, 4 or 6 close button, 7 and 8 the card's buttons, 0 nothing. OnPaint and Click
// compare against these numbers, so they must change together.
int CDlgLiveRoom::HitArea(CPoint p) const
{
    if (m_rcClose.PtInRect(p)) return m_bSmall ? 4 : 6;
    if (m_rcMode.PtInRect(p)) return m_bSmall ? 3 : 5;
    if (m_bSmall) {
        if (m_rcTitle.PtInRect(p)) return 1;
        if (!m_bLinkHidden && m_rcWatch.PtInRect(p)) return 2;
        return 0;
    }
    if (m_bShowCard && m_rcCardButton1.PtInRect(p)) return 7;
    if (m_bShowCard && m_rcCardButton2.PtInRect(p)) return 8;
    return 0;
}

void CDlgLiveRoom::OnMouseMove(UINT, CPoint point)
{
    const int hover = HitArea(point);
    // Repaints when the area changes, not at each mouse step.
    if (hover == m_nHover) return;
    m_nHover = hover;
    Invalidate(FALSE);
}

void CDlgLiveRoom::Click(CPoint point)
{
    m_nHover = HitArea(point);
    if ((m_bSmall && (m_nHover == 1 || m_nHover == 2)) || (!m_bSmall && m_nHover == 7)) {
        // The card flag must be cleared before UpdateLayout runs, since it keeps the view hidden
        // and the live page unloaded while the flag is set.
        m_bLinkHidden = 0;
        m_bShowCard = 0;
        m_bSmall = 0;
        UpdateLayout();
    } else if (!m_bSmall && m_nHover == 8) {
        m_bLinkHidden = 0;
        m_bShowCard = 0;
        ShowWindow(SW_HIDE);
    }
    Invalidate(FALSE);
}

void CDlgLiveRoom::OnLButtonUp(UINT, CPoint point) { Click(point); }

LRESULT CDlgLiveRoom::OnModeButton(WPARAM, LPARAM)
{
    // m_bShowCard is left alone, so a card that was shrunk away comes back when the panel is
    // enlarged again.
    m_bSmall = m_bSmall ? 0 : 1;
    UpdateLayout();
    return 0;
}

LRESULT CDlgLiveRoom::OnCloseButton(WPARAM, LPARAM)
{
    // Closing hides the window and keeps its announcement; the blank page comes first so the live
    // page does not run on unseen.
    NavigateBlank();
    ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CDlgLiveRoom::OnNcHitTest(WPARAM, LPARAM lParam)
{
    // The message carries screen coordinates. These macros keep the sign, which matters on a
    // monitor left of or above the primary one.
    CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    ScreenToClient(&pt);
    CRect rc;
    GetClientRect(&rc);
    // The panel is dragged by its header strip.
    const CRect strip = m_bSmall ? CRect(2, 2, m_rcMode.left - 2, 31) : CRect(5, 0, rc.Width() - 5, 31);
    // HTCAPTION lets the system drag a window that has no caption. The two buttons are left out,
    // or pressing them would start a drag.
    if (strip.PtInRect(pt) && !m_rcMode.PtInRect(pt) && !m_rcClose.PtInRect(pt)) return HTCAPTION;
    return HTCLIENT;
}

LRESULT CDlgLiveRoom::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CDialog::WindowProc(message, wParam, lParam);
}
