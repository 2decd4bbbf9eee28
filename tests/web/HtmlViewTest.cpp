// The browser view offscreen: link clicks, script message boxes, the page's
// external methods, the address policy and the host's decisions.
#include "web/ZQHtmlView.h"

#include "WebTestPages.h"
#include "shell/MessageBoxes.h"
#include "support/TestSupport.h"
#include "win/AppFolder.h"
#include "win/Dialog.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <filesystem>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

using testsupport::TempAppFolder;
using testsupport::WaitUntil;
using testsupport::WriteFile;

namespace {

// A view as the derived views use it: records its links and serves one
// external method.
class HtmlViewProbe : public CZQHtmlView
{
public:
    void OnLinkClicked(const char* url) override
    {
        m_links.emplace_back(url);
        CZQHtmlView::OnLinkClicked(url);
    }
    std::vector<std::string> OnGetExternal() override { return {"echo"}; }
    HRESULT InvokeExternal(const std::string& method, const std::vector<CString>& args, CString& result) override
    {
        m_calls.push_back(method);
        result = CString(u"echo:") + (args.empty() ? CString() : args[0]);
        return S_OK;
    }
    HRESULT OnShowContextMenu(DWORD id, CPoint point) override
    {
        const HRESULT hr = CZQHtmlView::OnShowContextMenu(id, point);
        m_menus.emplace_back(id, hr);
        return hr;
    }
    std::vector<std::string> m_links;
    std::vector<std::string> m_calls;
    std::vector<std::pair<DWORD, HRESULT>> m_menus;
};

const char* const kHtmlTestPage = R"(<!DOCTYPE html><html><head><meta charset="utf-8"></head><body>
<a id="pic" href="http://127.0.0.1:18080/next.html"><img id="img" src="none.png" width="20" height="20"></a>
<p id="plain" onclick="document.title='plain clicked'">plain text</p>
<a id="nohref">no address</a>
<input id="edit" style="position:absolute; left:200px; top:150px; width:150px; height:30px">
</body></html>)";

std::vector<std::pair<std::string, UINT>> g_htmlBoxes;
int HtmlBoxAnswer(const CString& text, UINT style)
{
    g_htmlBoxes.emplace_back(text.ToUtf8(), style);
    return 2; // the second button: Cancel of a confirm
}

std::vector<std::string> g_htmlShellOpened;

struct HtmlViewFixture : ::testing::Test
{
    TempAppFolder home;
    CWnd host;
    HtmlViewProbe view;

    void SetUp() override
    {
        g_htmlBoxes.clear();
        g_htmlShellOpened.clear();
        WriteFile(home.file("htmlpage/test.html"), kHtmlTestPage);
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 400, 300)));
        ASSERT_TRUE(view.Create(&host, CRect(0, 0, 400, 300), 700));
        ASSERT_TRUE(webtest::LoadAndWait(view.GetBrowser(), GetAppFolder() + u"htmlpage/test.html"));
    }
    void TearDown() override
    {
        SetMessageBoxAnswerHook(nullptr);
        SetShellOpenHookForTest(nullptr);
    }
    std::string Eval(const CString& e) { return webtest::Eval(view.GetBrowser(), e); }
    // A person's left click on the middle of the element with this id.
    void Click(const char* id) { ASSERT_TRUE(webtest::ClickElement(view.GetBrowser(), id)) << id; }
};

} // namespace

TEST_F(HtmlViewFixture, LinkClicksAreCancelledAndReportedPlainClicksKeepTheirEffect)
{
    EXPECT_NE(view.GetEventCookie(), 0u);
    CWebBrowserCtrl* b = view.GetBrowser();
    const CString page = b->GetLocationURL();
    // A picture inside a link: the walk climbs to the link.
    Click("img");
    ASSERT_TRUE(WaitUntil([&] { return !view.m_links.empty(); }, testsupport::kEventWaitMs));
    EXPECT_EQ(view.m_links[0], "http://127.0.0.1:18080/next.html");
    // An anchor without an address posts nothing; plain text posts nothing
    // and the page's own handler runs. A click made by a script is no
    // person's: it reaches no link handler of the host.
    Click("nohref");
    Click("plain");
    ASSERT_TRUE(WaitUntil([&] { return Eval(u"document.title") == "plain clicked"; }, testsupport::kEventWaitMs));
    b->ExecScript(u"document.getElementById('img').click()");
    // The clicks of the bridge arrive in order: one more link proves that
    // nothing came in between.
    Click("img");
    ASSERT_TRUE(WaitUntil([&] { return view.m_links.size() >= 2; }, testsupport::kEventWaitMs));
    EXPECT_EQ(view.m_links.size(), 2u);
    EXPECT_EQ(b->GetLocationURL(), page); // no link was followed
    EXPECT_EQ(b->GetDocumentCount(), 1);
}

TEST_F(HtmlViewFixture, OnlyLongHttpLinksOpenInTheDesktopBrowser)
{
    SetShellOpenHookForTest([](const CString& url) { g_htmlShellOpened.push_back(url.ToUtf8()); });
    view.OnLinkClicked("https://example.com/a");
    EXPECT_TRUE(g_htmlShellOpened.empty()); // the flag is off
    view.m_bOpenLinksInShell = TRUE;
    for (const char* url : {"http://a", "https://example.com/a", "http://", "ftp://example.com", "file:///etc/passwd"})
        view.OnLinkClicked(url);
    EXPECT_EQ(g_htmlShellOpened, (std::vector<std::string>{"http://a", "https://example.com/a"}));
}

TEST_F(HtmlViewFixture, ScriptBoxesUseTheProgramsMessageBox)
{
    SetMessageBoxAnswerHook(HtmlBoxAnswer);
    EXPECT_EQ(Eval(u"alert('hello'); String(confirm('sure?'))"), "false");
    ASSERT_EQ(g_htmlBoxes.size(), 2u);
    EXPECT_EQ(g_htmlBoxes[0].first, "hello");
    EXPECT_EQ(g_htmlBoxes[1].first, "sure?");
    EXPECT_EQ(g_htmlBoxes[1].second & 0xF, MB_OKCANCEL);
}

TEST_F(HtmlViewFixture, PagesReachOnlyTheDeclaredExternalMethods)
{
    view.GetBrowser()->ExecScript(u"window.external.echo('hi').then(function (r) { document.title = r; })");
    ASSERT_TRUE(WaitUntil([&] { return Eval(u"document.title") == "echo:hi"; }, testsupport::kEventWaitMs));
    // The page's world has only the declared methods: no web channel, no
    // host object, nothing else on window.external.
    EXPECT_EQ(Eval(u"typeof qt + ',' + typeof QWebChannel + ',' + Object.keys(window.external).join(',')"),
              "undefined,undefined,echo");
    // A name outside the list, asked for the way the methods ask, is refused
    // before it reaches the view.
    view.GetBrowser()->ExecScript(
        u"document.addEventListener('ravn5-answer', function (e) { var a = JSON.parse(e.detail);"
        u"  if (a.id === 99) document.title = 'secret:' + a.result; });"
        u"document.dispatchEvent(new CustomEvent('ravn5-call', { detail: JSON.stringify({ id: 99, name: 'secret',"
        u"  args: [] }) }));");
    ASSERT_TRUE(WaitUntil([&] { return Eval(u"document.title").rfind("secret:", 0) == 0; }, testsupport::kEventWaitMs));
    EXPECT_EQ(Eval(u"document.title"), "secret:");
    EXPECT_EQ(view.m_calls, (std::vector<std::string>{"echo"}));
}

TEST_F(HtmlViewFixture, AddressesOutsideTheProgramAndTheLoopbackAreNotShown)
{
    CWebBrowserCtrl* b = view.GetBrowser();
    const int before = b->GetDocumentCount();
    view.Navigate2(u"http://example.invalid/");
    view.Navigate2(u"/etc/hostname");
    b->ExecScript(u"location.href = 'https://example.invalid/x'");
    // A page of the program folder loads after them, and only it.
    WriteFile(home.file("htmlpage/second.html"), "<html><body>second</body></html>");
    ASSERT_TRUE(webtest::LoadAndWait(b, GetAppFolder() + u"htmlpage/second.html"));
    EXPECT_EQ(b->GetDocumentCount(), before + 1);
    EXPECT_EQ(Eval(u"document.body.innerText"), "second");
}

TEST_F(HtmlViewFixture, PartsOfAPageComeOnlyFromAllowedAddresses)
{
    // A listener on a loopback address outside the list that accepts and
    // never answers: a request let through would hang, a blocked one fails
    // at once.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000002); // 127.0.0.2
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(fd, 16), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const std::string outside = "http://127.0.0.2:" + std::to_string(ntohs(a.sin_port));
    ASSERT_FALSE(IsAllowedPageAddress(CString(outside + "/")));

    view.GetBrowser()->ExecScript(CString(
        "var n = 0; function done(what) { n++; document.title += what + ';'; }"
        "var img = new Image(); img.onerror = function () { done('img'); }; img.src = '" + outside + "/p.png';"
        "fetch('" + outside + "/data').then(function () { done('fetched'); }, function () { done('fetch'); });"
        "var s = document.createElement('script'); s.onerror = function () { done('script'); };"
        "s.src = '" + outside + "/x.js'; document.body.appendChild(s);"
        "try { var ws = new WebSocket('ws://127.0.0.2:" + std::to_string(ntohs(a.sin_port)) + "/');"
        "  ws.onerror = function () { done('socket'); }; } catch (e) { done('socket'); }"
        "navigator.sendBeacon('" + outside + "/b', 'x');"));
    ASSERT_TRUE(WaitUntil([&] { return Eval(u"String(n)") == "4"; }, testsupport::kEventWaitMs)) << Eval(u"document.title");
    const std::string title = Eval(u"document.title");
    for (const char* part : {"img;", "fetch;", "script;", "socket;"}) EXPECT_NE(title.find(part), std::string::npos) << title;
    // Nothing reached the listener.
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 200), 0) << "a part of the page was fetched from outside the list";
    ::close(fd);
}

TEST(HtmlViewPolicy, AddressPolicy)
{
    TempAppFolder home;
    const CString folder = GetAppFolder();
    const struct
    {
        CString url;
        bool allowed;
    } cases[] = {
        {u"file://" + folder + u"htmlpage/Disclaimer.html", true},
        {u"file://" + folder + u"webdlg/WebPageDlg.htm", true},
        {u"file://" + folder + u"htmlpage/../../outside.html", false},
        {u"file:///etc/passwd", false},
        // The program folder outside its page folders: settings, user data.
        {u"file://" + folder + u"UserData/User.ini", false},
        {u"file://" + folder + u"config/zqclt.ini", false},
        {u"file://" + folder + u"htmlpage/../UserData/User.ini", false},
        {u"file://" + folder + u"htmlpageX/a.html", false},
        // Loopback: the dealer's web port of the configuration, spelled 127.0.0.1.
        {u"http://127.0.0.1:18080/page", true},
        {u"http://user@127.0.0.1:18080/page", true},
        {u"http://127.0.0.1:18081/page", false},
        {u"http://127.0.0.1/page", false},
        {u"https://localhost/page", false},
        {u"http://localhost:18080/page", false},
        {u"http://[::1]:18080/page", false},
        {u"http://0x7f000001:18080/page", false},
        {u"http://2130706433:18080/page", false},
        {u"http://127.1:18080/page", false},
        {u"http://127.0.0.2:18080/page", false},
        {u"http://0.0.0.0:18080/page", false},
        {u"http://[::ffff:127.0.0.1]:18080/page", false},
        {u"http://127.0.0.%31:18080/page", false},
        {u"https://example.com/", false},
        {u"javascript:alert(1)", false},
        {u"ftp://127.0.0.1/x", false},
        {u"about:blank", true},
    };
    for (const auto& c : cases) EXPECT_EQ(IsAllowedPageAddress(c.url), c.allowed) << c.url.ToUtf8();
    // A link inside a page folder that leads out of it is followed to where it leads.
    std::filesystem::create_directories(folder.ToUtf8() + "UserData");
    std::filesystem::create_directories(folder.ToUtf8() + "htmlpage");
    std::filesystem::create_symlink(folder.ToUtf8() + "UserData", folder.ToUtf8() + "htmlpage/data");
    EXPECT_FALSE(IsAllowedPageAddress(u"file://" + folder + u"htmlpage/data/User.ini"));
    AddAllowedPageHost(u"Reports.Example.com");
    EXPECT_TRUE(IsAllowedPageAddress(u"https://reports.example.com/x"));
}

TEST(HtmlViewPolicy, UrlActionsAndContextMenus)
{
    const struct
    {
        DWORD action;
        DWORD cb;
        HRESULT hr;
        DWORD policy; // 0xEEEE: not written
    } actions[] = {
        {0x1400, 4, S_OK, URLPOLICY_ALLOW},
        {0x1200, 4, S_OK, URLPOLICY_ALLOW},
        {0x15FF, 8, S_OK, URLPOLICY_ALLOW},
        {0x1406, 4, S_OK, URLPOLICY_DISALLOW},
        {0x1400, 2, S_FALSE, 0xEEEE},
        {0x1605, 4, INET_E_DEFAULT_ACTION, 0xEEEE},
        {0x1C00, 4, INET_E_DEFAULT_ACTION, 0xEEEE},
    };
    for (const auto& a : actions) {
        DWORD policy[2] = {0xEEEE, 0xEEEE};
        EXPECT_EQ(ZQProcessUrlAction(a.action, reinterpret_cast<BYTE*>(policy), a.cb), a.hr) << a.action;
        EXPECT_EQ(policy[0], a.policy) << a.action;
    }

    CZQHtmlView v;
    DOCHOSTUIINFO info;
    ASSERT_EQ(v.OnGetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, 0x40004u);
    EXPECT_EQ(info.cbSize, 20u);
    // Modes by menu kind: control (2), selection (4), anything else (0).
    const struct
    {
        int mode;
        HRESULT control, selection, other;
    } menus[] = {{0, S_OK, S_OK, S_OK},
                 {1, S_FALSE, S_FALSE, S_FALSE},
                 {2, S_FALSE, S_FALSE, S_OK},
                 {3, S_OK, S_FALSE, S_OK},
                 {7, S_FALSE, S_FALSE, S_FALSE}};
    for (const auto& m : menus) {
        v.m_nContextMenuMode = m.mode;
        EXPECT_EQ(v.OnShowContextMenu(CONTEXT_MENU_CONTROL, CPoint()), m.control) << m.mode;
        EXPECT_EQ(v.OnShowContextMenu(CONTEXT_MENU_TEXTSELECT, CPoint()), m.selection) << m.mode;
        EXPECT_EQ(v.OnShowContextMenu(CONTEXT_MENU_DEFAULT, CPoint()), m.other) << m.mode;
    }
    EXPECT_EQ(BrowserContextMenuKind(true, true, false, false), CONTEXT_MENU_CONTROL);
    EXPECT_EQ(BrowserContextMenuKind(false, true, true, true), CONTEXT_MENU_TEXTSELECT);
    EXPECT_EQ(BrowserContextMenuKind(false, false, false, true), CONTEXT_MENU_ANCHOR);
}

namespace {
const DialogTemplate kHtmlHostTemplate{4711, 200, 150, u"host", 8, true, {{791, u"STATIC", 10, 20, 120, 80, 0, u""}}};
RAVN5_DIALOG_TEMPLATE(kHtmlHostTemplate);
} // namespace

TEST(HtmlViewPlaceholder, TakesThePlaceholdersPlaceOrReportsItMissing)
{
    TempAppFolder home;
    CDialog dlg(4711);
    ASSERT_TRUE(dlg.Create(4711, nullptr));
    CRect holder;
    dlg.GetDlgItem(791)->GetWindowRect(&holder);
    CZQHtmlView view;
    EXPECT_FALSE(view.CreateFromPlaceholder(792, &dlg));
    EXPECT_FALSE(view.CreateFromPlaceholder(791, nullptr));
    ASSERT_TRUE(view.CreateFromPlaceholder(791, &dlg));
    EXPECT_EQ(view.m_bViewMode, FALSE);
    EXPECT_TRUE(view.GetBrowser()->get_Silent());
    EXPECT_EQ(dlg.GetDlgItem(791), &view);
    CRect placed;
    view.GetWindowRect(&placed);
    EXPECT_EQ(placed, holder);
    // A page of the program folder shows in it.
    WriteFile(home.file("htmlpage/p.html"), "<html><body>in place</body></html>");
    ASSERT_TRUE(webtest::LoadAndWait(view.GetBrowser(), GetAppFolder() + u"htmlpage/p.html"));
    EXPECT_EQ(webtest::Eval(view.GetBrowser(), u"document.body.innerText"), "in place");
    view.DestroyWindow();
}

TEST_F(HtmlViewFixture, RightClicksAskTheViewsMenuPolicy)
{
    // A right click in an edit box asks for the control menu, elsewhere for
    // the default one; policy 2 lets the browser show only the former.
    view.m_nContextMenuMode = 2;
    QWidget* target = webtest::PageInput(view.GetBrowser());
    ASSERT_TRUE(target);
    auto rightClick = [&](QPoint at) {
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, target->mapToGlobal(at), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(target, &e);
        }
    };
    rightClick(QPoint(250, 165));
    ASSERT_TRUE(WaitUntil([&] { return !view.m_menus.empty(); }, testsupport::kEventWaitMs));
    EXPECT_EQ(view.m_menus[0], std::make_pair(CONTEXT_MENU_CONTROL, S_FALSE));
    if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
    rightClick(QPoint(300, 60));
    ASSERT_TRUE(WaitUntil([&] { return view.m_menus.size() >= 2; }, testsupport::kEventWaitMs));
    EXPECT_EQ(view.m_menus[1], std::make_pair(CONTEXT_MENU_DEFAULT, S_OK));
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}
