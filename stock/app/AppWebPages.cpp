/*
 * Keeps the report windows, the live room and the login answers in one static record, which
 * ComposeWebPages makes and DecomposeWebPages destroys. The show functions go through ReportWindow
 * and LiveRoom, which create a window hidden over the main frame on first demand and reuse it
 * afterwards; the Find functions only look. Without the record nothing can be created, so lookups
 * give null and show calls do nothing.
 */
#include "app/AppWebPages.h"

#include "core/Log.h"
#include "login/AccountCentre.h"
#include "login/RealDemoLogic.h"
#include "shell/DlgHotKey.h"
#include "shell/MainFrm.h"
#include "tradesession/GoldTraderDlg.h"
#include "web/LiveRoom.h"
#include "web/MessageCentre.h"
#include "web/NoticePopup.h"
#include "web/ReportHtml.h"

#include <array>
#include <memory>

namespace {

// The login side's answers to the back-office login.
class CAppWebLoginSite : public IWebLoginSite
{
public:
    CString GetApiUserName() const override
    {
        // The name is also the key file's: a name that could leave the
        // program folder is refused.
        const CString name = GetPhoneAccountLoginName();
        if (!IsSafeLoginName(name.ToUtf8())) {
            // A refused name is logged and comes back as an empty string, not as an error.
            WriteLog(1, u"web login: the API user name of the settings is not a plain file name");
            return {};
        }
        return name;
    }
    void StorePlatformCustomerId(bool, int32_t id) override
    {
        // The account logic keeps the id of the environment in use, which is
        // the one the web login was made in.
        CRealDemoLogic::GetInstance()->m_nPlatformCustomerId = id;
    }
    CString GetTradeAccount() const override
    {
        // Read from the session at each call, never kept here; with no controller yet the answer
        // is an empty string.
        CGoldTraderDlg* controller = GetGoldTraderDlg();
        return controller ? controller->GetSessionMachine().Hooks().GetLoginAccount() : CString();
    }
    CString GetTradePassword() const override
    {
        CGoldTraderDlg* controller = GetGoldTraderDlg();
        return controller ? controller->GetSessionMachine().Hooks().GetLoginPassword() : CString();
    }
};

struct tagWebPages
{
    CAppWebLoginSite site;
    std::array<std::unique_ptr<CDlgReportHtml>, 3> windows;
    std::unique_ptr<CDlgLiveRoom> liveRoom;
};

std::unique_ptr<tagWebPages>& WebPages()
{
    static std::unique_ptr<tagWebPages> pages;
    return pages;
}

CDlgReportHtml* ReportWindow(size_t index)
{
    auto& pages = WebPages();
    // The index is unsigned, so a negative value converted on the way in would become huge and be
    // refused here too.
    if (!pages || index >= pages->windows.size()) return nullptr;
    auto& window = pages->windows[index];
    if (!window) {
        auto made = std::make_unique<CDlgReportHtml>();
        if (!made->CreateHidden(CMainFrame::GetMainFrame())) {
            WriteLog(1, u"report window %d could not be created", static_cast<int>(index));
            return nullptr;
        }
        // The slot is filled only after creation succeeded. A failed window dies with its local
        // pointer, the slot stays null, and the next call tries again.
        window = std::move(made);
    }
    return window.get();
}

CWnd* MakeHotKeyHelpView(CWnd* parent, const CRect& rect, const CString& url)
{
    return CreateHotKeyHelpView(parent, rect, url);
}

} // namespace

void ComposeWebPages()
{
    // A second call keeps the existing record, and with it the windows already made.
    if (!WebPages()) WebPages() = std::make_unique<tagWebPages>();
    SetWebLoginSite(&WebPages()->site);
    SetHotKeyHelpViewFactory(&MakeHotKeyHelpView);
}

void ReleaseWebPages()
{
    // The notice pages and pop-ups go with the trade side's other windows.
    CloseAllNoticePopups();
    ReleaseNoticePages();
    if (!WebPages()) return;
    // Only the windows go; the record stays because its site is still registered as the web-login
    // site.
    for (auto& window : WebPages()->windows) window.reset();
    WebPages()->liveRoom.reset();
}

void DecomposeWebPages()
{
    // The order matters: the site lives inside the record, so its pointer is withdrawn before the
    // record is freed, or it would dangle.
    ReleaseWebPages();
    SetWebLoginSite(nullptr);
    SetHotKeyHelpViewFactory(nullptr);
    WebPages().reset();
}

CDlgReportHtml* FindWebReportWindow(int index)
{
    if (!WebPages() || index < 0 || index >= static_cast<int>(WebPages()->windows.size())) return nullptr;
    return WebPages()->windows[static_cast<size_t>(index)].get();
}

void ReloadWebReportPages()
{
    if (!WebPages()) return;
    for (auto& window : WebPages()->windows)
        if (window) window->OnLanguageChanged();
}

CDlgLiveRoom* FindWebLiveRoom() { return WebPages() ? WebPages()->liveRoom.get() : nullptr; }

namespace {

CDlgLiveRoom* LiveRoom()
{
    auto& pages = WebPages();
    if (!pages) return nullptr;
    if (!pages->liveRoom) {
        auto made = std::make_unique<CDlgLiveRoom>();
        if (!made->CreateHidden(CMainFrame::GetMainFrame())) {
            WriteLog(1, u"the live room could not be created");
            return nullptr;
        }
        pages->liveRoom = std::move(made);
    }
    return pages->liveRoom.get();
}

} // namespace

// Asking creates the panel if need be, so true means it can be shown, not that it was already
// there. IsWebLiveRoomVisible below creates nothing.
bool HasWebLiveRoom() { return LiveRoom() != nullptr; }

bool IsWebLiveRoomVisible()
{
    CDlgLiveRoom* room = FindWebLiveRoom();
    return room && room->IsWindowVisible();
}

void ShowWebLiveRoom()
{
    if (CDlgLiveRoom* room = LiveRoom()) room->ShowLarge();
}

void ShowWebLiveProgramme(const tagLiveItem& item)
{
    CDlgLiveRoom* room = LiveRoom();
    if (!room) return;
    room->m_bSmall = 0;
    room->UpdateLayout();
    room->SetLiveItem(1, 1, item);
    // The broadcast is announced: the panel shows itself with its card.
    room->ShowLarge();
}

bool HasWebPagesComposed() { return GetWebLoginSite() != nullptr; }

void ShowWebReportWindow(int index, int page)
{
    switch (index) {
    case 0:
        // Page 300, for example, takes the login route in window 0, while page 0 is shown directly
        // in that same window.
        if (page >= 100) {
            if (CDlgReportHtml* w = ReportWindow(0)) {
                CString unused;
                w->BuildWebLoginUrl(&unused, page);
            }
        } else if (CDlgReportHtml* w = ReportWindow(0)) {
            w->ShowPage(page);
        }
        break;
    case 1:
        // Page 4 goes to window 1 and page 2, say, to window 2, which index 2 below also uses.
        if (CDlgReportHtml* w = ReportWindow(page == 4 ? 1 : 2)) w->ShowPage(page);
        break;
    case 2:
        if (CDlgReportHtml* w = ReportWindow(2)) w->ShowPage(0);
        break;
    default: WriteLog(2, u"report window %d asked for: there is none", index); break;
    }
}
