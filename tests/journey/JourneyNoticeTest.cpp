// A notice the dealer pushes while the person works: it pops up, and one
// click on its link opens the message centre showing that notice.
#include "JourneySupport.h"

#include "core/HttpRequest.h"
#include "marketdata/Data.h"
#include "web/MessageCentre.h"
#include "web/NoticePopup.h"
#include "web/WebText.h"

#include <QTest>

#include <string>

using namespace journey;

namespace {

class JourneyNotice : public ::testing::Test
{
protected:
    // The message server the notice pages log in to: the dealer's.
    void SetUp() override
    {
        const std::string list = program.env.app.file("config/zqsvrDemo.ini");
        testsupport::WriteFile(
            list, testsupport::ReadFile(list) + "[NEWS]\nredirect=" + Web() + "\nredirectReport=" + Web() + "\n");
        ASSERT_TRUE(program.LogIn());
    }
    std::string Web() const { return "http://127.0.0.1:" + std::to_string(program.dealer.WebPort()); }
    // The dealer's push command; the dataid of the new notice.
    long long Push(const CString& title, const CString& content)
    {
        const std::string url = Web() + "/demo/pushNotice?title=" + UrlEncodeUtf8(title) +
            "&content=" + UrlEncodeUtf8(content) + "&subcolumn=1";
        std::string body;
        int length = 0;
        EXPECT_EQ(CurlHttpRequest("", url.c_str(), "", body, length, true, false, false), 0);
        long long id = 0;
        EXPECT_TRUE(FindJsonNumberValue(body, "dataid", id)) << body;
        return id;
    }
    LoggedInProgram program;
};

// The detail frame shows a page holding the text.
bool DetailShows(CWebPageDlg1* centre, const std::string& text)
{
    return !centre->m_strDetailPage.IsEmpty() &&
        testsupport::ReadFile(centre->m_strDetailPage.ToUtf8()).find(text) != std::string::npos;
}

} // namespace

// The account has private messages and the notice is a public one: the
// centre must open the notice, not the newest private message.
TEST_F(JourneyNotice, OneClickOnThePopUpsLinkOpensTheMessageCentreOnTheNotice)
{
    // The dealer greets each login with a notice: the session takes pushes.
    ASSERT_TRUE(WaitUntil([] { return FindOldestNoticePopup() != nullptr; }, kEventWaitMs));
    const long long id = Push(u"Margin notice", u"<p>notice-body-73</p>");
    ASSERT_GT(id, 0);
    CNewPopDlg* popup = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            popup = FindOldestNoticePopup();
            return popup && popup->m_nDataId == id && popup->IsWindowVisible();
        },
        kEventWaitMs))
        << "pushed " << id << ", the pop-up shows "
        << (FindOldestNoticePopup() ? FindOldestNoticePopup()->m_nDataId : -1);
    // One click of the mouse on the link, as the platform delivers it.
    QWidget* w = popup->GetWidget();
    ASSERT_TRUE(w);
    QTest::mouseMove(w, QPoint(250, 121));
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(250, 121));
    ASSERT_TRUE(WaitUntil([] { return GetNoticePopupCount() == 0; }, kEventWaitMs))
        << "the pop-up stayed after a click";
    // The clock's change, as the first ticks after a login bring it, reloads
    // the centre: it stays on the notice.
    CData::GetInstance()->NotifyObservers(DC_TIME_ZONE, 0);
    CNoticePageHolder* holder = GetNoticePageHolder();
    ASSERT_TRUE(holder && holder->GetMessageCentre());
    CWebPageDlg1* centre = holder->GetMessageCentre();
    EXPECT_TRUE(centre->IsWindowVisible());
    ASSERT_TRUE(WaitUntil([&] { return DetailShows(centre, "notice-body-73"); }, kEventWaitMs))
        << "the centre shows " << centre->m_strDetailPage.ToUtf8() << " with " << centre->m_private.size()
        << " private and " << centre->m_public.size() << " public rows";
    EXPECT_FALSE(centre->m_private.empty()) << "the account's private messages were not listed first";

    // A switch of language while it is open reloads it through the trade
    // side, on the newest message, titled in the new language.
    ASSERT_EQ(centre->m_nRequestedMessage, static_cast<int>(id));
    program.Frame()->SendMessage(WM_COMMAND, 32862, 0);
    EXPECT_TRUE(WaitUntil([&] { return centre->m_nRequestedMessage == 0; }, kEventWaitMs));
    CString title;
    centre->GetWindowText(title);
    EXPECT_FALSE(title.IsEmpty());
    EXPECT_EQ(title, CString(u"Message centre"));
    program.Frame()->SendMessage(WM_COMMAND, 32860, 0);
}
