// The message centre, the latest-notice page and the notice pop-up offscreen
// against the demo dealer, as the program composes them: a notice the dealer
// pushes pops up at the bottom right and its link opens the message centre;
// the centre lists the account's private messages and the company's notices
// with new marks that stay cleared after a restart; the page's frames stay on
// the program's pages; the latest-notice page asks at each trade login and
// keeps the account's choice.
#include "app/AppTradeWindows.h"
#include "core/UserUsageHabit.h"
#include "app/AppWebPages.h"
#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/LangPublic.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "platform/TextRes.h"
#include "shell/MessageBoxes.h"
#include "tradesession/TradeDealerFixture.h"
#include "web/MessageCentre.h"
#include "web/NoticePopup.h"
#include "web/WebText.h"
#include "WebTestPages.h"
#include "win/AppFolder.h"
#include "win/Profile.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

using testsupport::ReadFile;
using testsupport::WaitUntil;
using testsupport::WriteFile;

namespace {

std::vector<CString> g_opened;

int AnswerBoxes(const CString&, UINT) { return IDOK; }

class MessageCentreTest : public TradeDealerFixture
{
protected:
    void SetUp() override
    {
        TradeDealerFixture::SetUp();
        if (HasFatalFailure()) return;
        g_opened.clear();
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        web = "http://127.0.0.1:" + std::to_string(dealer.WebPort());
        CConfig* cfg = CConfig::GetInstance();
        ASSERT_TRUE(cfg->SetCurrentUser(u"demo01", u"", 0));
        cfg->m_strMessageServerUrl = CString(web.c_str());
        cfg->m_strReportServerUrl = CString(web.c_str());
        cfg->ClearWebLogin();
        SetMessageBoxAnswerHook(&AnswerBoxes);
        SetShellOpenHookForTest([](const CString& url) { g_opened.push_back(url); });
        ComposeWebPages();
        // The program's provider of the notice role; the other roles are not
        // what these tests look at.
        tagTradeWindowSlots slots;
        slots.notices = &notices;
        SetTradeWindowSlots(slots);
    }
    void TearDown() override
    {
        DecomposeWebPages();
        SetTradeWindowSlots({});
        SetShellOpenHookForTest(nullptr);
        SetMessageBoxAnswerHook(nullptr);
        ShutdownTradeModule();
        CConfig::GetInstance()->ClearWebLogin();
        TradeDealerFixture::TearDown();
    }
    void Login()
    {
        controller = StartTradeModule(&hooks, "", "", 0, 0, u"Demo");
        ASSERT_TRUE(controller);
        controller->SetServerIniPath(CString(ini));
        StartDealerLogin(*controller);
        ASSERT_TRUE(WaitDealerLogin(*controller, hooks));
    }
    // The dealer's push command; the dataid of the new notice.
    long long Push(const CString& title, const CString& content, int subcolumn)
    {
        const std::string url = web + "/demo/pushNotice?title=" + UrlEncodeUtf8(title) +
                                "&content=" + UrlEncodeUtf8(content) + "&subcolumn=" + std::to_string(subcolumn);
        std::string body;
        int length = 0;
        EXPECT_EQ(CurlHttpRequest("", url.c_str(), "", body, length, true, false, false), 0);
        long long id = 0;
        EXPECT_TRUE(FindJsonNumberValue(body, "dataid", id)) << body;
        return id;
    }
    static CWebPageDlg1* Centre()
    {
        CNoticePageHolder* h = GetNoticePageHolder();
        return h ? h->GetMessageCentre() : nullptr;
    }
    // The centre's page has loaded and shows the list the program set.
    static bool WaitListShown(CWebPageDlg1* centre, size_t publicAtLeast)
    {
        const bool ok = WaitUntil(
            [&] {
                CWebBrowserCtrl* b = centre->GetView().GetBrowser();
                return centre->m_public.size() >= publicAtLeast && b && !b->IsBusy() && b->IsScriptReady() &&
                       webtest::Eval(b, u"String(document.querySelectorAll('#content-i3 li').length)") ==
                           std::to_string(centre->m_private.size() + centre->m_public.size());
            },
            30000);
        if (!ok) {
            CWebBrowserCtrl* b = centre->GetView().GetBrowser();
            ADD_FAILURE() << "private " << centre->m_private.size() << " public " << centre->m_public.size()
                          << " page " << (b ? b->GetLocationURL().ToUtf8() : std::string()) << " rows "
                          << (b ? webtest::Eval(b, u"document.body.innerHTML") : std::string());
        }
        return ok;
    }
    static int NewMarksShown(CWebPageDlg1* centre)
    {
        return std::stoi("0" + webtest::Eval(centre->GetView().GetBrowser(),
                                             u"String(document.querySelectorAll('#content-i3 img').length)"));
    }
    // Clicks a row until the page took the click (a page may not take input
    // in its first frames on a loaded machine).
    static bool ClickRowUntil(CWebPageDlg1* centre, int row, const std::function<bool()>& done)
    {
        const std::string id = "ButtonList" + std::to_string(row);
        for (int i = 0; i < 60 && !done(); ++i) {
            if (!webtest::ClickElement(centre->GetView().GetBrowser(), id.c_str())) return false;
            WaitUntil(done, 500);
        }
        return done();
    }

    std::string web;
    RecordingHooks hooks;
    CAppTradeNotices notices;
    CGoldTraderDlg* controller = nullptr;
};

} // namespace

TEST_F(MessageCentreTest, APushedNoticePopsUpAndItsLinkOpensTheCentre)
{
    ASSERT_NO_FATAL_FAILURE(Login());
    // The dealer's welcome notice in the client's language pops up first.
    ASSERT_TRUE(WaitUntil([] { return FindOldestNoticePopup() != nullptr; }, 20000));
    const CString title = u"保证金 <b>调整</b> \"1%\"";
    const long long id = Push(title, u"<p>第一行</p><script>alert(1)</script><p onclick=\"x()\">第二行</p>", 1);
    ASSERT_GT(id, 0);
    ASSERT_TRUE(WaitUntil(
        [&] { return FindOldestNoticePopup() && FindOldestNoticePopup()->m_strTitle == title; }, 20000));
    CNewPopDlg* popup = FindOldestNoticePopup();
    EXPECT_EQ(GetNoticePopupCount(), 1); // the new notice replaced the old in the same window
    EXPECT_EQ(popup->GetWindowTextString(), u"重要公告");
    EXPECT_EQ(popup->m_nDataId, id);
    EXPECT_TRUE(popup->IsWindowVisible());
    CRect rc;
    popup->GetWindowRect(&rc);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(rc.right, area.x() + area.width());
    EXPECT_EQ(rc.bottom, area.y() + area.height());
    EXPECT_EQ(rc.Width(), 300);
    // Its link: the notice has no address, so the message centre opens; the
    // pop-up asks to be closed by its handle and is gone.
    const HWND handle = popup->GetSafeHwnd();
    popup->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(250, 120));
    ASSERT_TRUE(WaitUntil([] { return GetNoticePopupCount() == 0; }, 10000));
    EXPECT_FALSE(::IsWindow(handle));
    // A close request for a pop-up that is gone finds nothing.
    ::SendMessageW(GetNoticePopupReceiver(), WM_PUSH_CLOSE, reinterpret_cast<WPARAM>(handle), 0);
    CWebPageDlg1* centre = Centre();
    ASSERT_NE(centre, nullptr);
    EXPECT_TRUE(centre->IsWindowVisible());
    EXPECT_EQ(centre->m_nRequestedMessage, id);
    ASSERT_TRUE(WaitListShown(centre, 1));
    EXPECT_TRUE(g_opened.empty());
    // The pushed notice's row: its detail shows the title as text and none of
    // the body's script.
    int row = 0;
    for (size_t j = 0; j < centre->m_public.size(); ++j)
        if (centre->m_public[j].id == id) row = static_cast<int>(centre->m_private.size() + j + 1);
    ASSERT_GT(row, 0);
    const std::string rowHtml = centre->GetView().GetElementHtml(u"content-i3").ToUtf8();
    EXPECT_EQ(rowHtml.find("<b>调整"), std::string::npos) << rowHtml;
    auto shows = [&] {
        return !centre->m_strDetailPage.IsEmpty() &&
               ReadFile(centre->m_strDetailPage.ToUtf8()).find("第二行") != std::string::npos;
    };
    ASSERT_TRUE(ClickRowUntil(centre, row, shows));
    const std::string page = ReadFile(centre->m_strDetailPage.ToUtf8());
    EXPECT_NE(page.find("保证金 &lt;b&gt;调整&lt;/b&gt; &quot;1%&quot;"), std::string::npos) << page;
    EXPECT_EQ(page.find("<script>alert"), std::string::npos) << page;
    EXPECT_EQ(page.find("onclick"), std::string::npos) << page;
    EXPECT_NE(page.find("<p>第一行</p>"), std::string::npos) << page;
    // Each answer file of the centre is gone once read; none is readable by others.
    for (const char* name : {"webmsg_msg2.txt", "webmsg_msg3.txt", "webmsgD_msg.txt"}) {
        struct stat st{};
        EXPECT_NE(::stat(app.file(std::string("config/") + name).c_str(), &st), 0) << name;
    }
    struct stat st{};
    ASSERT_EQ(::stat(app.file("config/redirect_msg.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);
    EXPECT_EQ(st.st_size, 0);
}

TEST_F(MessageCentreTest, NewMarksClearWhenSeenAndStayClearedAfterARestart)
{
    ASSERT_NO_FATAL_FAILURE(Login());
    OpenMessageCentre(0);
    CWebPageDlg1* centre = Centre();
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(WaitListShown(centre, 3));
    // A fresh account: everything is new, newest first; the deleted and the
    // withdrawn ones are not listed.
    ASSERT_EQ(centre->m_private.size(), 3u);
    for (const tagMessageItem& m : centre->m_private) EXPECT_EQ(m.bNew, 1) << m.id;
    for (const tagMessageItem& m : centre->m_public) EXPECT_EQ(m.bNew, 1) << m.id;
    for (size_t i = 1; i < centre->m_public.size(); ++i)
        EXPECT_GE(centre->m_public[i - 1].time, centre->m_public[i].time);
    const int marks = NewMarksShown(centre);
    EXPECT_EQ(marks, static_cast<int>(centre->m_private.size() + centre->m_public.size()));
    // The ids are recorded as seen, in the account's section.
    const CString saved = GetPrivateProfileCString(u"demo01", u"LastReadId1", u"", NoticeAccountIniPath().GetString());
    for (const tagMessageItem& m : centre->m_public)
        EXPECT_NE(saved.Find(CString(ReadIdToken(m.id).c_str())), -1) << m.id;
    // Opening a new row removes its mark at once.
    auto opened = [&] { return centre->m_private[1].bNew == 0; };
    ASSERT_TRUE(ClickRowUntil(centre, 2, opened));
    ASSERT_TRUE(WaitUntil([&] { return NewMarksShown(centre) == marks - 1; }, 10000));
    ASSERT_TRUE(WaitUntil(
        [&] {
            return !centre->m_strDetailPage.IsEmpty() &&
                   ReadFile(centre->m_strDetailPage.ToUtf8()).find(centre->m_private[1].title) != std::string::npos;
        },
        20000));

    // A restart: the pages are made again and read the marks back.
    ReleaseNoticePages();
    OpenMessageCentre(0);
    centre = Centre();
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(WaitListShown(centre, 3));
    for (const tagMessageItem& m : centre->m_private) EXPECT_EQ(m.bNew, 0) << m.id;
    for (const tagMessageItem& m : centre->m_public) EXPECT_EQ(m.bNew, 0) << m.id;
    EXPECT_EQ(NewMarksShown(centre), 0);

    // Another display time zone: the open centre loads again with the new times.
    const std::string before = centre->m_private[0].time;
    const int zone = g_nDisplayTimeZone;
    g_nDisplayTimeZone = zone + 1;
    CData::GetInstance()->NotifyObservers(DC_TIME_ZONE, 0);
    const bool moved = WaitUntil([&] { return !centre->m_private.empty() && centre->m_private[0].time != before; }, 20000);
    g_nDisplayTimeZone = zone;
    EXPECT_TRUE(moved);
}

TEST_F(MessageCentreTest, ThePageAndItsFramesStayOnTheProgramsPages)
{
    ASSERT_NO_FATAL_FAILURE(Login());
    OpenMessageCentre(0);
    CWebPageDlg1* centre = Centre();
    ASSERT_NE(centre, nullptr);
    ASSERT_TRUE(WaitListShown(centre, 1));
    CWebBrowserCtrl* b = centre->GetView().GetBrowser();
    // HTML reaches the page as a script string, whatever it holds.
    centre->GetView().SetElementHtml(u"content-i3", u"<b id=\"probe\">a\"b'c\\d&lt;/script&gt;\u2028e</b>");
    ASSERT_TRUE(WaitUntil([&] { return !webtest::Eval(b, u"(document.getElementById('probe')||{}).textContent||''").empty(); },
                          10000));
    EXPECT_EQ(webtest::Eval(b, u"document.getElementById('probe').textContent"), "a\"b'c\\d</script>\u2028e");
    // A frame sent to a web address: the navigation is cancelled and the
    // address goes to the desktop's browser; a file outside the program
    // folder goes nowhere.
    const std::string news = web + "/news/instant";
    b->ExecScript(CString(("document.getElementById('mainiframe').src='file:///etc/hostname';"
                           "document.getElementById('mainiframe').src='" + news + "';").c_str()));
    ASSERT_TRUE(WaitUntil([] { return !g_opened.empty(); }, 20000));
    EXPECT_EQ(g_opened.size(), 1u);
    EXPECT_EQ(g_opened[0], CString(news.c_str()));
    // The close marker hides the centre; nothing leaves for it.
    BOOL cancel = FALSE;
    centre->OnBeforeNavigate2(kNoticeCloseUrl, TRUE, &cancel);
    EXPECT_TRUE(cancel);
    EXPECT_FALSE(centre->IsWindowVisible());
    cancel = FALSE;
    centre->OnBeforeNavigate2(u"javascript:alert('http://x')", TRUE, &cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(g_opened.size(), 1u);

    // A skin chosen while the centre was hidden: opened again, it shows the
    // page of that skin.
    CUserUsageHabit::GetInstance()->SetTheme(1);
    OpenMessageCentre(0);
    const bool white = WaitUntil(
        [&] { return b->GetLocationURL().ToUtf8().find("WebPageDlg1_white.htm") != std::string::npos; }, 20000);
    CUserUsageHabit::GetInstance()->SetTheme(0);
    EXPECT_TRUE(white);
}

TEST_F(MessageCentreTest, TheLatestNoticePageAsksAtEachTradeLoginAndKeepsTheChoice)
{
    ASSERT_NO_FATAL_FAILURE(Login());
    CNoticePageHolder* holder = GetNoticePageHolder();
    ASSERT_NE(holder, nullptr);
    CWebPageDlg* page = holder->GetLatestPage();
    ASSERT_TRUE(WaitUntil([&] { return page->m_nDetailAnswers > 0; }, 20000));
    // The company's latest notices of the client's language, newest first,
    // the withdrawn one left out; the detail of the newest was asked for.
    ASSERT_EQ(page->m_notices.size(), 3u);
    EXPECT_EQ(page->m_notices[0].id, 1004);
    EXPECT_EQ(page->m_notices[0].title, "重要公告：保证金比例调整");
    EXPECT_EQ(page->m_nDetailAsked, 1004);
    EXPECT_FALSE(page->IsWindowVisible());
    EXPECT_FALSE(notices.IsLatestNoticePageVisible());
    // While the page is on screen, pushed notices are not shown.
    page->ShowWindow(SW_SHOW);
    EXPECT_TRUE(notices.IsLatestNoticePageVisible());
    CWebBrowserCtrl* b = page->GetView().GetBrowser();
    ASSERT_TRUE(WaitUntil([&] { return b && !b->IsBusy() && b->IsScriptReady() &&
                                       webtest::Eval(b, u"String(!!document.getElementById('zq_chk1'))") == "true"; },
                          30000));
    auto skip = [] {
        return GetPrivateProfileCString(u"demo01", u"SkipOldMsg", u"", NoticeAccountIniPath().GetString());
    };
    for (int i = 0; i < 60 && skip() != u"1"; ++i) {
        ASSERT_TRUE(webtest::ClickElement(b, "zq_chk1"));
        WaitUntil([&] { return skip() == u"1"; }, 500);
    }
    ASSERT_EQ(skip(), u"1");
    ASSERT_TRUE(webtest::ClickElement(b, "zq_chk1"));
    ASSERT_TRUE(WaitUntil([&] { return skip() == u"0"; }, 10000));
    // The close link hides the page.
    ASSERT_TRUE(WaitUntil([&] { return webtest::Eval(b, u"String(!!document.getElementById('zq_text2'))") == "true"; },
                          10000));
    ASSERT_TRUE(webtest::ClickElement(b, "zq_text2"));
    ASSERT_TRUE(WaitUntil([&] { return !page->IsWindowVisible(); }, 10000));
    EXPECT_TRUE(g_opened.empty());
}

// A change of the display time zone reaches the notice pop-up on screen and
// the latest-notice page's notices, not only the message centre.
TEST_F(MessageCentreTest, ATimeZoneChangeReachesThePopUpAndTheLatestNotices)
{
    ASSERT_NO_FATAL_FAILURE(Login());
    CWebPageDlg* page = GetNoticePageHolder()->GetLatestPage();
    ASSERT_TRUE(WaitUntil([&] { return page->m_nDetailAnswers > 0; }, 20000));
    ASSERT_FALSE(page->m_notices.empty());
    // The message session is logged in once the welcome notice has popped up.
    ASSERT_TRUE(WaitUntil([] { return FindOldestNoticePopup() != nullptr; }, 20000));
    const long long id = Push(u"Zone", u"<p>time</p>", 1);
    ASSERT_TRUE(WaitUntil([&] { return FindOldestNoticePopup() && FindOldestNoticePopup()->m_nDataId == id; }, 20000));
    CNewPopDlg* popup = FindOldestNoticePopup();
    ASSERT_GT(popup->m_nTimeMs, 0);
    const tagMessageItem first = page->m_notices[0];
    ASSERT_GT(first.timeMs, 0);

    // The user's zone read at the end of a login (the pop-up of a notice that
    // came during it showed the zone before), then the status bar's choice.
    const int zone = g_nDisplayTimeZone;
    for (const int hours : {zone == 9 ? 3 : 9, zone}) {
        SCOPED_TRACE(hours);
        if (hours != zone) {
            SetTimeZoneGmt(hours);
            LoadTimeZoneSetting();
        } else {
            SetTimeZoneSetting(hours);
        }
        const CString shown = FormatMessageTime(popup->m_nTimeMs, hours);
        // The pop-up paints the time again in the zone.
        EXPECT_TRUE(WaitUntil([&] { return popup->GetDrawnTime() == shown; }, 10000))
            << popup->GetDrawnTime().ToUtf8() << " for " << shown.ToUtf8();
        EXPECT_TRUE(WaitUntil([&] { return page->m_notices[0].time == FormatMessageTime(first.timeMs, hours).ToUtf8(); },
                              10000))
            << page->m_notices[0].time;
    }
}
