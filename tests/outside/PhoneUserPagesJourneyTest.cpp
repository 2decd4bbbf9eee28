// A phone user's day with the trade side's web pages: the login by mobile
// number lands in the bound demo account and keeps the account centre's
// server list for the next start; a notice from the dealer pops up, and its
// link opens the message centre on that notice; a row of the list opens its
// message; F3 shows the trade report after the web back office's login; the
// finance video opens from the trade menu. Web pages are judged by the files
// the program writes for them and by the screen.
#include "driver/Journey.h"
#include "driver/Readings.h"

#include <filesystem>

using namespace outside;

namespace {

// The dealer's phone user, whose bound demo account is the demo account.
constexpr const char* kPhone = "13800138000";
// A phone user with the second demo account bound and the first one offered
// for binding: its login asks for that account's password first.
constexpr const char* kPhoneToBind = "13900139000";
constexpr const char* kSecondDemoPassword = "Demo#2025";

// The title of the message the centre's detail page shows.
std::string DetailTitle(const Program& program)
{
    const std::string page = program.ReadFile("webdlg/right.html");
    const size_t open = page.find("<h2 id=\"title\">");
    if (open == std::string::npos) return {};
    const size_t from = open + 15, close = page.find("</h2>", from);
    return close == std::string::npos ? std::string() : page.substr(from, close - from);
}

} // namespace

TEST_F(Journey, APhoneUserReadsANoticeItsMessagesTheTradeReportAndTheVideo)
{
    ASSERT_TRUE(Launch());
    // The login window asks the advertisement cache, which keeps its folder
    // beside the program even while it has nothing to show.
    EXPECT_TRUE(std::filesystem::is_directory(program->File("ad")));
    ASSERT_TRUE(LogIn(kPhone, kDemoPassword));
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    // The mobile number's bound demo account is the one logged in.
    ASSERT_TRUE(WaitText(std::string(kDemoAccount) + "(USD)")) << census.Dump();
    // The account centre's server list is kept for the next start by the
    // login name, the mobile number.
    const std::string ini = std::string("config/") + kPhone + "/zqsvr.ini";
    ASSERT_TRUE(WaitFor([&] { return !program->IniValue(ini, "LastDownTime", "Time").empty(); }, kWaitMs,
                        "the account's server list"));
    EXPECT_EQ(program->IniValue(ini, "ZQGAMESVR", "count"), "1");
    EXPECT_EQ(program->IniValue(ini, "ZQGAMESVR", "port1"), std::to_string(dealer->TradePort()));
    EXPECT_EQ(program->IniValue(std::string("config/") + kPhone + "/Morrin.ini", "stocksvr", "port1"),
              std::to_string(dealer->QuotePort()));

    // The notice stands where the screen shows it, as the census says.
    ASSERT_TRUE(WaitPlaced(kNoticePopup)) << census.Dump();
    ASSERT_TRUE(DealerPushesNotice()) << census.Dump();
    ASSERT_TRUE(WaitPlaced(kNoticePopup)) << census.Dump();
    Picture before = screen.Capture();
    ASSERT_TRUE(ClickText("查看详情", kNoticePopup));
    const auto placed = WaitPlaced(kMessageCentre);
    ASSERT_TRUE(placed) << census.Dump();
    const Rect centre = placed->rect;
    // It opens on the notice of the pop-up, not on the first message.
    EXPECT_TRUE(WaitFor([&] { return DetailTitle(*program) == "RavnNotice"; }, kWaitMs, "the notice's detail"))
        << DetailTitle(*program);
    // The messages listed are marked as read for the login name.
    EXPECT_TRUE(WaitFor(
        [&] {
            return program->IniValue("config/webmsg_account.ini", kPhone, "LastReadId1").find('|') != std::string::npos;
        },
        kWaitMs, "the account's read marks"));
    // The second row (the list's rows stand one under the other from its
    // top left) opens its own message, in the detail on the right.
    const Rect titleBand{centre.x + centre.w * 2 / 5, centre.y + 10, centre.w / 2, 50};
    // The page is dark over a dark chart: its detail is judged by the title
    // line, which the chart under it did not show.
    const Picture underBand = before.Crop(titleBand);
    ASSERT_TRUE(WaitFor(
        [&] {
            const Picture band = screen.Capture(titleBand);
            return band.DistinctColours(Rect{0, 0, band.Width(), band.Height()}) > 4 &&
                band.DifferenceShare(underBand) > 0.02;
        },
        kWaitMs, "the notice's title drawn"));
    const Picture noticeTitle = screen.Capture(titleBand);
    ClickAt(Rect{centre.x + 40, centre.y + 76, 10, 6});
    EXPECT_TRUE(WaitFor(
        [&] {
            const std::string title = DetailTitle(*program);
            return !title.empty() && title != "RavnNotice";
        },
        kWaitMs, "the second row's message"))
        << DetailTitle(*program);
    EXPECT_TRUE(WaitFor([&] { return screen.Capture(titleBand).DifferenceShare(noticeTitle) > 0.02; }, kWaitMs,
                        "the second row's title drawn"));
    SavePicture("message-centre");
    ASSERT_TRUE(screen.Key("Escape"));
    ASSERT_TRUE(WaitGone(kMessageCentre));

    // F3: the trade report, shown once the web back office let the account in.
    before = screen.Capture();
    ASSERT_TRUE(screen.Key("F3"));
    const auto report = WaitPlaced(kTradeReport, kLongWaitMs);
    ASSERT_TRUE(report) << census.Dump();
    EXPECT_TRUE(WaitPageDrawn(report->rect, before));
    SavePicture("trade-report");
    ASSERT_TRUE(screen.Key("Escape"));
    ASSERT_TRUE(WaitGone(kTradeReport));

    // The finance video: a wide window in the middle of the screen.
    before = screen.Capture();
    ASSERT_TRUE(ChooseMenu({"交易(T)", "财经视频"}));
    const auto video = WaitPlaced(kWebPagesWindow);
    ASSERT_TRUE(video) << census.Dump();
    EXPECT_EQ(video->rect.w, 1210);
    EXPECT_EQ(video->rect.h, 628);
    EXPECT_NEAR(video->rect.x + video->rect.w / 2, screen.Width() / 2, 2);
    EXPECT_TRUE(WaitPageDrawn(video->rect, before));
    SavePicture("finance-video");
    ASSERT_TRUE(screen.Key("Escape"));
    EXPECT_TRUE(WaitGone(kWebPagesWindow));
}

JOURNEY_UNDER_WINDOW_MANAGER(Journey, APhoneUserReadsANoticeItsMessagesTheTradeReportAndTheVideo);

// A phone user whose account is offered for binding logs in: the program asks
// for that account's password before it goes on. Blanks are no password, a
// wrong one is refused by the account centre and can be typed over, and the
// right one binds the account and the login goes on to the main frame.
TEST_F(Journey, APhoneUserBindsTheOfferedAccountWithItsPasswordAndLogsIn)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kPhoneToBind, kSecondDemoPassword));
    ASSERT_TRUE(WaitWindow(kConfirmPassword)) << census.Dump();
    // It names the account to bind by its password and the one it joins.
    const auto prompt = census.TextsContaining(kDemoAccount, kConfirmPassword);
    ASSERT_EQ(prompt.size(), 1u) << census.Dump();
    EXPECT_NE(prompt[0].text.find("demo02"), std::string::npos) << prompt[0].text;
    const auto passwordBox = [&]() -> std::optional<Rect> {
        const CensusWindow* dialog = Look().Find(kConfirmPassword);
        if (!dialog) return std::nullopt;
        for (const CensusWindow* box : census.FindAll(kTextBox))
            if (census.Within(*box, *dialog)) return box->rect;
        return std::nullopt;
    };
    // The error line: the dialog's text under the password box.
    const auto errorLine = [](const Census& c) { return PasswordErrorLine(c, kConfirmPassword); };

    auto box = passwordBox();
    ASSERT_TRUE(box) << census.Dump();
    TypeInto(*box, "   ");
    ASSERT_TRUE(ClickControl(kConfirmPasswordOk));
    const std::string noPassword = LanguageText(*program, "langGB.txt", 4156);
    ASSERT_FALSE(noPassword.empty());
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return errorLine(c) == noPassword; })) << census.Dump();

    box = passwordBox();
    ASSERT_TRUE(box);
    TypeInto(*box, "Wrong#123");
    ASSERT_TRUE(ClickControl(kConfirmPasswordOk));
    // The account centre's refusal, and the password ready to be typed over.
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        const std::string line = errorLine(c);
        const CensusWindow* focus = c.Focused();
        return !line.empty() && line != noPassword && focus && focus->cls == kTextBox;
    })) << census.Dump();
    ASSERT_TRUE(screen.Type(kDemoPassword));
    // The typed password took the refused one's place, and the refusal left
    // the line; Enter binds as the OK button does.
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* focus = c.Focused();
        return errorLine(c).empty() && focus && focus->secret == static_cast<int>(std::string(kDemoPassword).size());
    })) << census.Dump();
    ASSERT_TRUE(screen.Key("Return"));
    ASSERT_TRUE(WaitGone(kConfirmPassword)) << census.Dump();
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
}

JOURNEY_UNDER_WINDOW_MANAGER(Journey, APhoneUserBindsTheOfferedAccountWithItsPasswordAndLogsIn);
