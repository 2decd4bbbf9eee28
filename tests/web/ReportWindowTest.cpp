// The report windows offscreen against the demo dealer, as the program
// composes them: the news pages of the client configuration, the trade
// report through the web back-office login (no password typed again), a
// refused login, links that leave the view, the program's own page for a
// page that fails to load; and the text helpers of the web requests.
#include "app/AppTradeWindows.h"
#include "app/AppWebPages.h"
#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/LangPublic.h"
#include "platform/TextRes.h"
#include "shell/DlgHotKey.h"
#include "shell/MessageBoxes.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeDealerFixture.h"
#include "tradesession/TradeWindows.h"
#include "web/ReportHtml.h"
#include "web/WebText.h"
#include "WebTestPages.h"
#include "win/AppFolder.h"

#include <QIcon>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>
#include <vector>

using testsupport::ReadFile;
using testsupport::WaitUntil;
using testsupport::WriteFile;

namespace {

std::vector<CString> g_reportBoxes;
int ReportBoxHook(const CString& text, UINT)
{
    g_reportBoxes.push_back(text);
    return IDOK;
}

std::vector<CString> g_shellOpened;


class ReportWindowTest : public TradeDealerFixture
{
protected:
    void SetUp() override
    {
        TradeDealerFixture::SetUp();
        if (HasFatalFailure()) return;
        g_reportBoxes.clear();
        g_shellOpened.clear();
        // The texts of this program folder, whatever ran before.
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        web = "http://127.0.0.1:" + std::to_string(dealer.WebPort());
        const std::string urls = "[URL]\nNewsInstant=" + web + "/news/instant\nNewsSsjp=" + web +
                                 "/news/ssjp\nNewsCjrl=" + web + "/news/cjrl\nNewsComment=" + web +
                                 "/news/comment\nNewsVideo=" + web + "/news/video\n";
        // The pages of the other two languages, as the program's own file has them.
        std::string translated;
        for (const auto& [section, lang] : {std::pair{"URL2", "zh_TW"}, std::pair{"URL3", "en"}})
            translated += std::string("[") + section + "]\nNewsComment=" + web + "/news/comment?lang=" + lang +
                          "\nNewsCjrl=" + web + "/news/cjrl?lang=" + lang + "\n";
        WriteFile(app.file("config/zqsvrDemo.ini"), urls + translated);
        WriteFile(app.file("config/zqsvrReal.ini"), urls + translated);
        CConfig* cfg = CConfig::GetInstance();
        ASSERT_TRUE(cfg->SetCurrentUser(u"demo01", u"", 0));
        cfg->m_strMessageServerUrl = CString(web.c_str());
        cfg->m_strReportServerUrl = CString(web.c_str());
        cfg->ClearWebLogin();
        SetMessageBoxAnswerHook(&ReportBoxHook);
        SetShellOpenHookForTest([](const CString& url) { g_shellOpened.push_back(url); });
        ComposeWebPages();
    }
    void TearDown() override
    {
        DecomposeWebPages();
        SetShellOpenHookForTest(nullptr);
        SetMessageBoxAnswerHook(nullptr);
        ShutdownTradeModule();
        CConfig::GetInstance()->ClearWebLogin();
        TradeDealerFixture::TearDown();
    }
    // Logs the trade side in as the program starts it.
    void Login()
    {
        controller = StartTradeModule(&hooks, "", "", 0, 0, u"Demo");
        ASSERT_TRUE(controller);
        controller->SetServerIniPath(CString(ini));
        StartDealerLogin(*controller);
        ASSERT_TRUE(WaitDealerLogin(*controller, hooks));
    }
    // Waits until the view shows a page of this address (path) whose
    // element "title" has been filled.
    static bool WaitPage(CReportHtmlView& view, const std::string& path)
    {
        return WaitUntil(
            [&] {
                CWebBrowserCtrl* b = view.GetBrowser();
                return b && !b->IsBusy() && b->GetLocationURL().ToUtf8().find(path) != std::string::npos &&
                       b->IsScriptReady() &&
                       !webtest::Eval(b, u"(document.getElementById('title')||{}).textContent||''").empty();
            },
            testsupport::kEventWaitMs);
    }
    static std::string Title(CReportHtmlView& view)
    {
        return webtest::Eval(view.GetBrowser(), u"document.getElementById('title').textContent");
    }

    std::string web;
    RecordingHooks hooks;
    CGoldTraderDlg* controller = nullptr;
};

} // namespace

TEST_F(ReportWindowTest, EachNewsPageShowsInItsWindowWithItsCaption)
{
    struct Case
    {
        int type;
        int window;
        const char* path;
        const char* title;
        UINT caption;
    };
    const Case cases[] = {
        {2, 2, "/news/instant", "Live News", 0},
        {3, 2, "/news/ssjp", "Commentary", IDS_NEWS_SSJP},
        {4, 1, "/news/cjrl", "Economic Calendar", IDS_NEWS_CJRL},
        {5, 2, "/news/comment", "Market Comment", IDS_NEWS_COMMENT},
        {6, 2, "/news/video", "Finance Video", IDS_NEWS_VIDEO},
    };
    for (const Case& c : cases) {
        ShowWebReportWindow(1, c.type);
        CDlgReportHtml* w = FindWebReportWindow(c.window);
        ASSERT_NE(w, nullptr) << c.path;
        EXPECT_TRUE(w->IsWindowVisible()) << c.path;
        EXPECT_EQ(w->GetPageType(), c.type);
        ASSERT_TRUE(WaitPage(w->GetView(), c.path))
            << c.path << " shows " << w->GetView().GetBrowser()->GetLocationURL().ToUtf8() << " "
            << webtest::Eval(w->GetView().GetBrowser(), u"document.body.innerText");
        EXPECT_NE(Title(w->GetView()).find(c.title), std::string::npos) << c.path;
        if (c.caption) {
            EXPECT_EQ(w->GetWindowTextString(), LoadLangText(c.caption)) << c.path;
        }
        CRect rc;
        w->GetWindowRect(&rc);
        EXPECT_EQ(rc.Width(), c.type == 4 ? 770 : 1210) << c.path;
        // Escape hides a news window.
        w->OnCancel();
        EXPECT_FALSE(w->IsWindowVisible()) << c.path;
    }
    // Nothing of these went to the desktop's browser.
    EXPECT_TRUE(g_shellOpened.empty());
}

TEST_F(ReportWindowTest, LinksStayForTheProgramsHostsAndLeaveForOthers)
{
    ShowWebReportWindow(1, 2);
    CDlgReportHtml* w = FindWebReportWindow(2);
    ASSERT_NE(w, nullptr);
    CReportHtmlView& view = w->GetView();
    ASSERT_TRUE(WaitPage(view, "/news/instant"));
    // Another host: the desktop's browser, the view stays. A click may come
    // before the page takes input (its first frame, late on a loaded
    // machine): it is clicked again until the link was followed.
    auto opened = [] { return !g_shellOpened.empty(); };
    for (int i = 0; i < 60 && !opened(); ++i) {
        ASSERT_TRUE(webtest::ClickElement(view.GetBrowser(), "outer"));
        WaitUntil(opened, 500);
    }
    ASSERT_TRUE(opened());
    EXPECT_EQ(g_shellOpened[0], u"https://www.example.org/markets");
    const size_t outerOpens = g_shellOpened.size();
    // A mail link goes nowhere; the dealer's own page (a relative link)
    // opens in the view.
    ASSERT_TRUE(webtest::ClickElement(view.GetBrowser(), "mail"));
    ASSERT_TRUE(webtest::ClickElement(view.GetBrowser(), "inner"));
    ASSERT_TRUE(WaitPage(view, "/news/comment"));
    EXPECT_NE(Title(view).find("Market Comment"), std::string::npos);
    EXPECT_EQ(g_shellOpened.size(), outerOpens); // neither left the view
}

TEST_F(ReportWindowTest, APageThatFailsToLoadShowsTheProgramsPageWithARetry)
{
    ShowWebReportWindow(1, 5);
    CDlgReportHtml* w = FindWebReportWindow(2);
    ASSERT_NE(w, nullptr);
    CReportHtmlView& view = w->GetView();
    ASSERT_TRUE(WaitPage(view, "/news/comment"));
    // A port nobody listens on (the dealer's, once it is gone).
    const CString dead = CString(web.c_str()) + u"/news/instant?k=secret";
    dealer.Stop();
    view.Navigate2(dead, 0);
    ASSERT_TRUE(WaitPage(view, "htmlpage/loaderror.html"));
    EXPECT_EQ(view.GetFailedAddress(), dead);
    EXPECT_EQ(CString(Title(view).c_str()), LoadLangText(IDS_PAGE_FAILED_TITLE));
    const std::string shown = webtest::Eval(view.GetBrowser(), u"document.getElementById('address').textContent");
    EXPECT_EQ(shown.find("secret"), std::string::npos) << shown;
    EXPECT_EQ(webtest::Eval(view.GetBrowser(), u"document.getElementById('retry').getAttribute('href')"),
              dead.ToUtf8());
    EXPECT_EQ(CString(webtest::Eval(view.GetBrowser(), u"document.getElementById('retry').textContent").c_str()),
              LoadLangText(IDS_PAGE_RETRY));
}

TEST_F(ReportWindowTest, TheTradeReportLogsIntoTheBackOfficeAndShowsTheAccountsDeals)
{
    Login();
    if (HasFatalFailure()) return;
    RAVN5_DATA_ORDER market;
    market.Symbol = u"XAUUSD";
    market.dr = 1;
    market.Type = tradeproto::kOrderMarket;
    market.volume = 1.0;
    SendDealerOrder(*controller, market, REQ_MARKET_ORDER);

    // The report dialog runs modally: it is looked at from inside its own
    // loop, and closed from there whatever the checks found.
    CDlgReportHtml* w = nullptr;
    bool looking = false, looked = false;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CDlgWkeReport* report = CDlgWkeReport::GetOpen();
        if (looking || !report) return;
        looking = true;
        struct Closer
        {
            CDlgWkeReport* dlg;
            bool& done;
            ~Closer()
            {
                dlg->EndDialog(IDOK);
                done = true;
            }
        } closer{report, looked};
        // The window stays hidden while the chain runs.
        EXPECT_FALSE(w && w->IsWindowVisible());
        ASSERT_TRUE(WaitPage(report->GetView(), "/tradeRecord.do"));
        EXPECT_NE(Title(report->GetView()).find("Trade Report"), std::string::npos);
        CWebBrowserCtrl* b = report->GetView().GetBrowser();
        EXPECT_EQ(webtest::Eval(b, u"document.getElementById('account').textContent"), "demo01");
        // The display zone with its sign, as the trade-record address named it.
        const std::string zone = webtest::Eval(b, u"document.getElementById('zone').textContent");
        EXPECT_TRUE(std::regex_match(zone, std::regex("GMT[+-][0-9]+"))) << zone;
        ASSERT_TRUE(WaitUntil(
            [&] {
                // The deal may reach the dealer's book a moment after the order.
                if (std::stoi("0" + webtest::Eval(b, u"document.getElementById('count').textContent")) > 0)
                    return true;
                const int before = b->GetDocumentCount();
                report->GetView().Navigate2(b->GetLocationURL(), 0);
                webtest::WaitDocument(b, before);
                return false;
            },
            testsupport::kEventWaitMs));
        EXPECT_NE(webtest::Eval(b, u"document.getElementById('deals').textContent").find("XAUUSD"),
                  std::string::npos);
        EXPECT_EQ(report->GetWindowTextString(), LoadLangText(IDS_REPORT_PAGE));
    });
    poll.start();
    ShowWebReportWindow(0, 0);
    w = FindWebReportWindow(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return looked; }, testsupport::kEventWaitMs));
    poll.stop();
    ASSERT_TRUE(WaitUntil([] { return CDlgWkeReport::GetOpen() == nullptr; }, testsupport::kEventWaitMs));
    EXPECT_EQ(w->GetPageType(), -1);
    EXPECT_TRUE(g_reportBoxes.empty());

    // The web login's state: the message server's token of this trade
    // login, a session id and a report token.
    CConfig* cfg = CConfig::GetInstance();
    EXPECT_EQ(cfg->m_strWebToken, CTradeData::GetInstance()->GetAccountSessionID());
    CString sid;
    int64_t issued = 0;
    cfg->GetWebSession(sid, issued);
    EXPECT_FALSE(sid.IsEmpty());
    EXPECT_GT(issued, 0);
    EXPECT_FALSE(cfg->m_strWebData.IsEmpty());
    // The answers were emptied and are the owner's only; the logged address
    // carries neither the report token nor the session's digest.
    for (const CString& file : {w->LoginAnswerFile(), w->RegisterAnswerFile()}) {
        struct stat st{};
        ASSERT_EQ(::stat(file.ToUtf8().c_str(), &st), 0) << file.ToUtf8();
        EXPECT_EQ(st.st_size, 0) << file.ToUtf8();
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file.ToUtf8();
    }
    EXPECT_NE(w->GetLastReportForLog().Find(u"/rgsLogin.rgs"), -1);
    EXPECT_EQ(w->GetLastReportForLog().Find(u"token"), -1);
    EXPECT_EQ(w->GetLastReportForLog().Find(cfg->m_strWebData.GetString()), -1);
}

TEST_F(ReportWindowTest, ARefusedBackOfficeLoginSaysSo)
{
    Login();
    if (HasFatalFailure()) return;
    // The back office no longer takes the password the trade login used.
    hooks.password = u"not-the-password";
    ShowWebReportWindow(0, 0);
    ASSERT_TRUE(WaitUntil([] { return !g_reportBoxes.empty(); }, testsupport::kEventWaitMs));
    EXPECT_EQ(g_reportBoxes[0], LoadLangText(IDS_REPORT_REFUSED));
    EXPECT_EQ(CDlgWkeReport::GetOpen(), nullptr);
    CDlgReportHtml* w = FindWebReportWindow(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetPageType(), -1);
    EXPECT_TRUE(CConfig::GetInstance()->m_strWebToken.IsEmpty());
    EXPECT_EQ(ReadFile(w->LoginAnswerFile().ToUtf8()), "");
}

TEST_F(ReportWindowTest, TheBackOfficeTakesOnlyItsOwnSessionsAndService)
{
    auto get = [](const std::string& url) {
        std::string body;
        int length = 0;
        EXPECT_EQ(CurlHttpRequest("", url.c_str(), "", body, length, false, false, false), 0) << url;
        return body;
    };
    // A registration of a session nobody logged in: refused.
    EXPECT_EQ(get(web + "/sso/register?_sid=nobody&loginname=1&weblinkId=KITU_REPORT&fromURL=KITU&toURL=x")
                  .rfind("{\"code\":\"fail\"", 0),
              0u);
    // The back-office login with an unknown token, and the trade record
    // without a ticket, show no deals.
    EXPECT_EQ(get(web + "/rgsLogin.rgs?token=nobody&service=" + web + "/tradeRecord.do").find("deals"),
              std::string::npos);
    EXPECT_NE(get(web + "/tradeRecord.do?ticket=nobody").find("log in"), std::string::npos);
}

// A language switch through the trade side: the news window on screen shows
// its page again at the new language's address, with the caption in that
// language; a hidden window is left until it is next shown.
TEST_F(ReportWindowTest, AnOpenNewsWindowShowsItsPageInTheNewLanguage)
{
    CAppTradeDialogs dialogs;
    tagTradeWindowSlots slots;
    slots.dialogs = &dialogs;
    SetTradeWindowSlots(slots);
    ShowWebReportWindow(1, 4);
    CDlgReportHtml* calendar = FindWebReportWindow(1);
    ASSERT_NE(calendar, nullptr);
    ASSERT_TRUE(WaitPage(calendar->GetView(), "/news/cjrl"));
    calendar->OnCancel();
    ShowWebReportWindow(1, 5);
    CDlgReportHtml* news = FindWebReportWindow(2);
    ASSERT_NE(news, nullptr);
    ASSERT_TRUE(WaitPage(news->GetView(), "/news/comment"));

    struct Case
    {
        int language;
        const char* address;
        const char* title;
    };
    for (const Case& c : {Case{LANG_BIG5, "/news/comment?lang=zh_TW", "市場評論"},
                          Case{LANG_EN, "/news/comment?lang=en", "Market Comment"}}) {
        SCOPED_TRACE(c.address);
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(c.language));
        ChangeTradeLanguage(c.language);
        ASSERT_TRUE(WaitPage(news->GetView(), c.address))
            << news->GetView().GetBrowser()->GetLocationURL().ToUtf8();
        EXPECT_EQ(Title(news->GetView()), c.title);
        EXPECT_EQ(news->GetWindowTextString(), LoadLangText(IDS_NEWS_COMMENT));
        EXPECT_TRUE(news->IsWindowVisible());
        EXPECT_EQ(calendar->GetView().GetBrowser()->GetLocationURL().Find(u"lang="), -1) << "the hidden window stays";
    }
    // Shown again, the calendar opens in the language in use.
    ShowWebReportWindow(1, 4);
    EXPECT_TRUE(WaitPage(calendar->GetView(), "/news/cjrl?lang=en"));
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
    ChangeTradeLanguage(LANG_GB);
    SetTradeWindowSlots({});
}

// Each kind of report window has an icon of its own: the trade report's,
// the news pages' and the calendar's, none of them empty.
TEST_F(ReportWindowTest, TheReportWindowsShowTheirIcons)
{
    CDlgReportHtml report;
    ASSERT_TRUE(report.CreateHidden(nullptr));
    ShowWebReportWindow(1, 4);
    ShowWebReportWindow(1, 2);
    CDlgReportHtml* calendar = FindWebReportWindow(1);
    CDlgReportHtml* news = FindWebReportWindow(2);
    ASSERT_TRUE(calendar && news);
    EXPECT_EQ(report.GetIconKind(), REPORT_ICON_DEFAULT);
    EXPECT_EQ(calendar->GetIconKind(), REPORT_ICON_CALENDAR);
    EXPECT_EQ(news->GetIconKind(), REPORT_ICON_NEWS);
    std::vector<QImage> pictures;
    for (CDlgReportHtml* w : {&report, calendar, news}) {
        const QImage picture = w->GetWidget()->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(picture.isNull());
        int opaque = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) opaque += qAlpha(picture.pixel(x, y)) > 128;
        EXPECT_GT(opaque, 200) << w->GetIconKind();
        for (const QImage& other : pictures) EXPECT_NE(picture, other) << w->GetIconKind();
        pictures.push_back(picture);
    }
    // Another news page in the news window keeps the news icon.
    ShowWebReportWindow(1, 5);
    EXPECT_EQ(news->GetIconKind(), REPORT_ICON_NEWS);
}

TEST_F(ReportWindowTest, TheHotKeyHelpIsAPageInTheBrowserView)
{
    CDlgHotKey dlg;
    ASSERT_TRUE(dlg.Create(IDD_HOT_KEY, nullptr));
    auto* view = dynamic_cast<CCjrlView*>(dlg.m_pHelp);
    ASSERT_NE(view, nullptr);
    // The help's tab is not chosen yet: its page waits, unloaded.
    EXPECT_FALSE(view->IsWindowVisible());
    EXPECT_EQ(view->GetBrowser()->GetDocumentCount(), 0);
    // The tab is chosen with a click; its page loads then.
    const CPoint tab = dlg.m_rcTab[1].CenterPoint();
    dlg.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(tab.x, tab.y));
    ASSERT_TRUE(view->IsWindowVisible());
    ASSERT_TRUE(WaitUntil(
        [&] {
            return view->GetBrowser()->GetDocumentCount() > 0 && view->GetBrowser()->IsScriptReady() &&
                   !webtest::Eval(view->GetBrowser(), u"document.body.innerText").empty();
        },
        testsupport::kEventWaitMs));
    EXPECT_NE(view->GetBrowser()->GetLocationURL().Find(u"htmlpage/hotkeyhelppage.html"), -1);
    EXPECT_NE(webtest::Eval(view->GetBrowser(), u"document.body.innerText").find("F1"), std::string::npos);
}

TEST(WebText, EncodingAndAnswerHelpers)
{
    const std::pair<CString, std::string> encoded[] = {
        {u"abc 12", "abc+12"},
        {u"{", "%7B"},
        {u"中", "%E4%B8%AD"},
        {u"a\nb", "a+b"},
        {u"{\"createtime\":-1}", "%7B%22createtime%22%3A%2D1%7D"},
        {u"KITU_REPORT", "KITU%5FREPORT"},
        {u"", ""},
    };
    for (const auto& [text, want] : encoded) EXPECT_EQ(UrlEncodeUtf8(text), want) << want;
    EXPECT_EQ(ConvertUtf8ToCString("\xE4\xB8\xAD"), u"中");

    EXPECT_TRUE(IsSuccessAnswer("{\"code\":\"success\",\"data\":[]}"));
    EXPECT_FALSE(IsSuccessAnswer(" {\"code\":\"success\",\"data\":[]}"));
    EXPECT_FALSE(IsSuccessAnswer("\xEF\xBB\xBF{\"code\":\"success\"}"));

    const std::string answer = "{\"code\":\"success\",\"ravn5CustomerId\": 1234x,\"sid\":\"s1\",\"token\":\"\"}";
    EXPECT_EQ(FindJsonTextValue(answer, "sid"), "s1");
    EXPECT_EQ(FindJsonTextValue(answer, "token"), "");
    EXPECT_EQ(FindJsonTextValue(answer, "data"), "");
    long long id = 0;
    ASSERT_TRUE(FindJsonNumberValue(answer, "ravn5CustomerId", id));
    EXPECT_EQ(id, 1234);
    EXPECT_FALSE(FindJsonNumberValue("{\"ravn5CustomerId\":\"7\"}", "ravn5CustomerId", id));

    EXPECT_EQ(AddressForLog(u"http://h/rgsLogin.rgs?token=abc#x"), u"http://h/rgsLogin.rgs");
    EXPECT_TRUE(IsWebLink(u"HTTPS://x"));
    EXPECT_FALSE(IsWebLink(u"mailto:a@b"));
    EXPECT_FALSE(IsWebLink(u"file:///etc/passwd"));
    EXPECT_EQ(BuildMessageQueryUrl(u"http://m", u"", 10, 0, u"{}", u"{\"createtime\":-1}"),
              u"http://m/queryMsg/query?_limit=10&_skip=0&_doc=%7B%7D&_sort=%7B%22createtime%22%3A%2D1%7D");

    // An answer is read up to its bound and emptied afterwards.
    testsupport::TempAppFolder folder;
    const CString file = AnswerFilePath(u"redirect.txt");
    WriteFile(file.ToUtf8(), std::string(5000, 'x') + "\nsecond");
    std::string text;
    ASSERT_TRUE(ReadAnswerFile(file, 2047, text));
    EXPECT_EQ(text.size(), 2047u);
    EmptyAnswerFile(file);
    EXPECT_EQ(ReadFile(file.ToUtf8()), "");
    EXPECT_FALSE(ReadAnswerFile(AnswerFilePath(u"missing.txt"), 10, text));
}
