/*
 * Shows a pushed notice in a small top-most window and manages the lives of these windows.
 * ShowNoticePopup takes the oldest registered pop-up, or creates and registers one, and hands it
 * the notice; ShowNotice copies the fields, builds the texts and forces a paint, which lays out
 * the body. A click on the link or a switch to another language sends WM_CLOSE, which hides the
 * window and posts its handle to a receiver window, and that calls CloseNoticePopup. The registry
 * and the receiver are function-local statics shared by the free functions here.
 */
#include "web/NoticePopup.h"

#include "core/BehaviorReport.h"
#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "web/MessageCentre.h"
#include "web/NoticeText.h"
#include "web/ZQHtmlView.h"
#include "widgets/MemDCLy.h"
#include "core/StringConv.h"
#include "win/Sync.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace {

const DialogTemplate kNoticePopupTemplate{IDD_NOTICE_POPUP, 186, 93, u"", 8, true, {}};
RAVN5_DIALOG_TEMPLATE(kNoticePopupTemplate);

// The rectangles in OnPaint and LinkRect are fixed pixel positions inside this size, so a change
// here means changing them as well.
constexpr int kPopupW = 300, kPopupH = 165;
constexpr UINT kBoxFormat = DT_WORDBREAK | DT_NOPREFIX | DT_EDITCONTROL;

// The registered pop-ups by window handle; they own themselves here.
std::map<HWND, std::unique_ptr<CNewPopDlg>>& Registry()
{
    static std::map<HWND, std::unique_ptr<CNewPopDlg>> registry;
    return registry;
}

// The receiver of the close requests: a message window of its own, so a
// request for a pop-up that is already gone finds nothing and does nothing.
class CNoticePopupReceiver : public CWnd
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PUSH_CLOSE) {
            CloseNoticePopup(reinterpret_cast<HWND>(wParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// Made on first use; it goes with the pop-ups at the trade side's end, while
// the toolkit still runs.
std::unique_ptr<CNoticePopupReceiver>& ReceiverSlot()
{
    static std::unique_ptr<CNoticePopupReceiver> receiver;
    return receiver;
}

CNoticePopupReceiver& Receiver()
{
    auto& receiver = ReceiverSlot();
    if (!receiver) receiver = std::make_unique<CNoticePopupReceiver>();
    if (!receiver->GetSafeHwnd()) receiver->CreateMessageWindow();
    return *receiver;
}

// Drops one run of carriage returns, then one run of line feeds, and reports how many characters
// went so the caller can move its offset in the uncut text. From CR LF CR LF abc it removes 2 and
// leaves CR LF abc.
CString StripLeadingBreaks(const CString& s, int& removed)
{
    int i = 0;
    while (i < s.GetLength() && s[i] == u'\r') ++i;
    while (i < s.GetLength() && s[i] == u'\n') ++i;
    removed = i;
    return s.Mid(i);
}

} // namespace

// Here start is the offset of the first character not yet placed. Each pass takes the rest from
// there, finds how many characters n the line uses, and advances by the breaks removed plus n.
// Text that runs out early gives fewer than three lines, and an empty text gives none.
std::vector<CString> LayoutPopupBody(const CString& text, int width, const std::function<int(const CString&)>& measure)
{
    std::vector<CString> lines;
    int start = 0;
    for (int line = 0; line < 3; ++line) {
        int removed = 0;
        CString rest = StripLeadingBreaks(text.Mid(start), removed);
        if (rest.IsEmpty()) break;
        if (line == 2) {
            CString cut = rest.Left(20);
            const int blank = cut.ReverseFind(u' ');
            // With the last blank at 15 the line keeps 15 characters; with it at 5 all 20 stay.
            // The dots are added even when nothing was cut off.
            if (blank >= 11 && blank <= 19) cut = cut.Left(blank);
            lines.push_back(cut + u"...");
            break;
        }
        // As many characters as fit, up to a line break.
        int n = 0;
        while (n < rest.GetLength() && rest[n] != u'\r' && rest[n] != u'\n' && measure(rest.Left(n + 1)) <= width) ++n;
        // Takes one character even if it is wider than the box or is a line break; with n at 0,
        // start would not move past it.
        if (n == 0) n = 1;
        if (n < rest.GetLength() && rest[n] != u'\r' && rest[n] != u'\n') {
            // A word that would be cut moves to the next line.
            const int blank = rest.Left(n).ReverseFind(u' ');
            // The blank stays on this line so that the next one starts with the word. If 8
            // characters of "hello world" fit, the last blank is at 5 and n becomes 6: this line
            // shows "hello" after the trim, and "world" follows.
            if (blank > 0) n = blank + 1;
        }
        CString shown = rest.Left(n);
        shown.TrimRight();
        lines.push_back(shown);
        start += removed + n;
    }
    return lines;
}

BEGIN_MESSAGE_MAP(CNewPopDlg, CDialog)
ON_WM_PAINT()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
END_MESSAGE_MAP()

CNewPopDlg::CNewPopDlg() : CDialog(IDD_NOTICE_POPUP, nullptr)
{
    m_fontTitle.CreateFont(12, 0, 0, 0, 700, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY, FF_SWISS, u"宋体");
    m_fontBody.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY, FF_SWISS, u"宋体");
}

CNewPopDlg::~CNewPopDlg()
{
    // Done in this destructor and not left to the base: while this body runs, virtual calls still
    // reach this class's WindowProc, whose WM_DESTROY branch takes the window off both observer
    // lists.
    if (GetSafeHwnd()) DestroyWindow();
}

BOOL CNewPopDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The time shown follows the display time zone.
    CData::GetInstance()->AddObserver(GetSafeHwnd());
    // Its caption and link follow the interface's language.
    CLangPublic::GetInstance()->AddObserver(GetSafeHwnd());
    // ShowNoticePopup registers the pop-up only after Create has returned, so this one is not
    // counted yet and the first gets 0.
    m_nStackIndex = static_cast<int>(Registry().size());
    PlaceAtCorner();
    SetWindowText(LoadLangText(IDS_NOTICE_LATEST).GetString());
    return TRUE;
}

void CNewPopDlg::PlaceAtCorner()
{
    // The first pop-up sits at the bottom right of the work area; one made
    // while another is registered keeps its own place.
    if (m_nStackIndex != 0) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
    MoveWindow(area.x() + area.width() - kPopupW, area.y() + area.height() - kPopupH, kPopupW, kPopupH, FALSE);
}

void CNewPopDlg::ShowNotice(const tagPushNotice& notice)
{
    m_dwShownTick = GetTickCount();
    m_notice = notice;
    m_nLanguage = notice.nLang;
    m_nDataId = notice.nDataId;
    m_strTitle = notice.strTitle;
    // Must come after m_notice and m_nLanguage are set, because it reads both.
    LoadTexts();
    m_strUrl = notice.strUrl;
    m_nTimeMs = notice.nUpdateTimeMs;
    m_strTimeSent = notice.strUpdateTime;
    if (QWidget* w = GetWidget()) {
        // Qt hides a window when its flags change, so the flag is set only when absent, and the
        // ShowWindow below brings the window back.
        if (!(w->windowFlags() & Qt::WindowStaysOnTopHint)) w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    }
    Invalidate(FALSE);
    if (!IsWindowVisible()) PlaceAtCorner();
    ShowWindow(SW_SHOW);
    if (QWidget* w = GetWidget()) w->raise();
    UpdateWindow();
}

void CNewPopDlg::LoadTexts()
{
    SetWindowText(GetNoticeCategoryText(m_notice.nSubColumn).GetString());
    HtmlToPopupText(m_notice.strDescription, m_nLanguage, m_strText, m_strLinkCaption);
}

void CNewPopDlg::OnLanguageChanged()
{
    // A notice is pushed in one language, and one of another language than
    // the interface's is never shown: after a switch its pop-up goes.
    if (m_nLanguage != CLangPublic::GetInstance()->m_nLangType) {
        SendMessage(WM_CLOSE);
        return;
    }
    LoadTexts();
    Invalidate(FALSE);
}

CString CNewPopDlg::GetTimeText() const
{
    return m_nTimeMs != 0 ? FormatMessageTime(m_nTimeMs, g_nDisplayTimeZone) : m_strTimeSent;
}

LRESULT CNewPopDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DATA_CHANGED) {
        if (wParam == DC_TIME_ZONE) Invalidate(FALSE);
        if (wParam == DC_LANGUAGE) OnLanguageChanged();
        return 0;
    }
    if (message == WM_DESTROY) {
        CData::GetInstance()->RemoveObserver(GetSafeHwnd());
        CLangPublic::GetInstance()->RemoveObserver(GetSafeHwnd());
    }
    // Only hides and posts, because the request may come from one of the pop-up's own handlers,
    // such as OnLButtonUp or OnLanguageChanged; destroying the object here would free it while
    // that handler still runs.
    if (message == WM_CLOSE) {
        // The receiver destroys the pop-up later; it learns which by handle.
        ::PostMessageW(GetNoticePopupReceiver(), WM_PUSH_CLOSE, reinterpret_cast<WPARAM>(GetSafeHwnd()), 0);
        ShowWindow(SW_HIDE);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

namespace {
// The pop-up's ground, title, body and link colours in the black and the
// white skin.
struct tagPopupColours
{
    COLORREF ground, title, body, link, linkText;
};
constexpr tagPopupColours kPopupBlack{RGB(26, 26, 26), RGB(215, 215, 215), RGB(153, 153, 153), RGB(73, 71, 73),
                                      RGB(215, 215, 215)};
constexpr tagPopupColours kPopupWhite{RGB(251, 251, 251), RGB(51, 51, 51), RGB(102, 102, 102), RGB(218, 231, 239),
                                      RGB(51, 51, 51)};
} // namespace

void CNewPopDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc(0, 0, kPopupW, kPopupH);
    CMemDCLy mem(&dc, rc);
    const tagPopupColours& c = CColorManager::GetInstance()->IsWhiteSkin() ? kPopupWhite : kPopupBlack;
    mem.FillSolidRect(&rc, c.ground);
    CFont* old = mem.SelectObject(&m_fontTitle);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(c.title);
    CString title = m_strTitle;
    while (!title.IsEmpty() && title[0] == u'\r') title = title.Mid(1);
    while (!title.IsEmpty() && title[0] == u'\n') title = title.Mid(1);
    CRect titleBox(10, 13, 285, 32);
    mem.DrawText(title, &titleBox, kBoxFormat | DT_CENTER);
    mem.SelectObject(&m_fontBody);
    mem.SetTextColor(c.body);
    m_strDrawnTime = GetTimeText();
    CRect timeBox(10, 34, 285, 50);
    mem.DrawText(m_strDrawnTime, &timeBox, DT_SINGLELINE | DT_NOPREFIX | DT_CENTER | DT_VCENTER);
    // The body font must already be selected, because the measure uses the font in mem. The width
    // of 272 equals that of each box below, from 13 to 285.
    m_lines = LayoutPopupBody(m_strText, 285 - 13, [&mem](const CString& s) { return mem.GetTextExtent(s).cx; });
    const CRect boxes[3] = {CRect(13, 54, 285, 72), CRect(13, 72, 285, 90), CRect(13, 90, 285, 110)};
    for (size_t i = 0; i < m_lines.size() && i < 3; ++i) {
        CRect box = boxes[i];
        mem.DrawText(m_lines[i], &box, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | DT_TOP);
    }
    CBrush fill;
    fill.CreateSolidBrush(c.link);
    CPen edge;
    edge.CreatePen(PS_SOLID, 1, c.link);
    CBrush* oldBrush = mem.SelectObject(&fill);
    CPen* oldPen = mem.SelectObject(&edge);
    const CRect link = LinkRect();
    mem.RoundRect(link.left, link.top, link.right, link.bottom, 2, 2);
    // The pen and brush are declared after mem and so are destroyed before it; they must be out of
    // the context by then.
    mem.SelectObject(oldPen);
    mem.SelectObject(oldBrush);
    mem.SetTextColor(c.linkText);
    CRect linkBox = link;
    mem.DrawText(m_strLinkCaption, &linkBox, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    mem.SelectObject(old);
}

void CNewPopDlg::OnMouseMove(UINT, CPoint point)
{
    if (QWidget* w = GetWidget())
        w->setCursor(LinkRect().PtInRect(point) ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void CNewPopDlg::OnLButtonUp(UINT, CPoint point)
{
    if (!LinkRect().PtInRect(point)) return;
    CString value;
    value.Format(u"%d", m_nDataId);
    if (!m_strUrl.IsEmpty()) {
        if (!OpenLinkInDesktop(m_strUrl)) WriteLog(1, u"notice pop-up: the notice's address is not a web address");
        ReportBehaviorEvent("Main", "ClickPush", value.ToUtf8(), CStringToAnsi(m_strUrl));
    } else {
        // The message centre opens on this notice.
        OpenMessageCentre(m_nDataId);
        ReportBehaviorEvent("Main", "ClickPush", value.ToUtf8(), "");
    }
    SendMessage(WM_CLOSE);
}

CNewPopDlg* FindOldestNoticePopup()
{
    CNewPopDlg* oldest = nullptr;
    // The comparison below is strict, so of pop-ups with equal ticks the first in handle order
    // wins.
    DWORD smallest = 0xFFFFFFFFu;
    for (auto& [hwnd, popup] : Registry()) {
        if (popup->m_dwShownTick < smallest) {
            smallest = popup->m_dwShownTick;
            oldest = popup.get();
        }
    }
    return oldest;
}

void CloseNoticePopup(HWND hWnd)
{
    if (!hWnd) return;
    auto it = Registry().find(hWnd);
    if (it == Registry().end()) return;
    // The pop-up leaves the registry before its window is destroyed, so code that runs during
    // DestroyWindow no longer finds it there. The object itself is freed on return.
    std::unique_ptr<CNewPopDlg> popup = std::move(it->second);
    Registry().erase(it);
    if (popup->GetSafeHwnd()) popup->DestroyWindow();
}

void CloseAllNoticePopups()
{
    // The pop-ups move to a local map first, so the registry is already empty while their windows
    // go. The clear after it is needed because a moved-from map has no promised content.
    auto all = std::move(Registry());
    Registry().clear();
    for (auto& [hwnd, popup] : all)
        if (popup->GetSafeHwnd()) popup->DestroyWindow();
    all.clear();
    // The receiver goes last: GetNoticePopupReceiver makes a new one on demand, so a close request
    // from a pop-up still alive would bring it back.
    if (auto& receiver = ReceiverSlot()) {
        if (receiver->GetSafeHwnd()) receiver->DestroyWindow();
        receiver.reset();
    }
}

int GetNoticePopupCount() { return static_cast<int>(Registry().size()); }

HWND GetNoticePopupReceiver() { return Receiver().GetSafeHwnd(); }

void ShowNoticePopup(const tagPushNotice& notice)
{
    CNewPopDlg* popup = FindOldestNoticePopup();
    if (!popup) {
        auto made = std::make_unique<CNewPopDlg>();
        if (!made->Create(IDD_NOTICE_POPUP, nullptr)) {
            WriteLog(1, u"notice pop-up: the window could not be created");
            return;
        }
        popup = made.get();
        // The plain pointer is taken beforehand because made is empty after this line. The move
        // happens inside the assignment itself, so the key is still read from a full pointer.
        Registry()[made->GetSafeHwnd()] = std::move(made);
    }
    popup->ShowNotice(notice);
    if (QWidget* w = popup->GetWidget()) {
        w->raise();
        w->activateWindow();
    }
}
