// The network tip as a person meets it: with every link up, hovering the
// status bar's connection picture brings no tip (the tip tells of links that
// are down). When the quote links drop, the program takes the person back to
// its login window, and no tip stays over it; after a login again with the
// links back, hovering brings no tip again.
#include "driver/Journey.h"
#include "driver/LinkRelay.h"
#include "driver/Readings.h"
#include "driver/TradeModeSteps.h"

#include <algorithm>

using namespace outside;

namespace {

class NetworkTipJourney : public Journey
{
protected:
    // The status bar's connection picture, once its link shows.
    Rect PicturePlace()
    {
        const std::optional<Rect> at = ConnectionPicture(census);
        return at ? *at : Rect{};
    }
    // The pointer comes to the picture from its left, as a hand does.
    void HoverPicture(const Rect& at)
    {
        for (int x = at.CenterX() - 40; x < at.CenterX(); x += 8) screen.MoveTo(x, at.CenterY());
        screen.MoveTo(at.CenterX(), at.CenterY());
    }
    // Hovers the picture, then clicks the disclaimer link beside it: when
    // the link's box opens the hover has been handled, and no tip came of it.
    void HoverFindsNoTip(const std::string& when)
    {
        SCOPED_TRACE(when);
        const auto link = WaitText("免责声明", kStatusBar);
        ASSERT_TRUE(link);
        HoverPicture(PicturePlace());
        ClickAt(link->rect);
        ASSERT_TRUE(WaitWindow(kStatusDisclaimer));
        EXPECT_FALSE(census.Find(kNetworkTip)) << "with every link up the network tip says: " << census.Dump();
        SavePicture("no-tip-" + when);
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone(kStatusDisclaimer));
        if (census.Find(kNetworkTip)) {
            ASSERT_TRUE(ClickControl(kNetworkTipClose));
            ASSERT_TRUE(WaitGone(kNetworkTip));
        }
    }

    // The tip's own lines, top to bottom.
    static std::vector<CensusText> TipLines(const Census& c)
    {
        std::vector<CensusText> lines;
        const CensusWindow* tip = c.Find(kNetworkTip);
        if (!tip) return lines;
        for (const CensusText& t : c.TextsIn(tip->rect))
            if (t.window == tip->id) lines.push_back(t);
        std::sort(lines.begin(), lines.end(),
                  [](const CensusText& a, const CensusText& b) { return a.rect.y < b.rect.y; });
        return lines;
    }
    static bool StartsWith(const std::string& text, const std::string& head)
    {
        return text.compare(0, head.size(), head) == 0;
    }

    LinkRelay quotes;
};

} // namespace

TEST_F(NetworkTipJourney, NoTipWhileEveryLinkIsUpAndNoneOverTheLoginWindowAfterTheQuoteLinksDrop)
{
    // The quote links reach the dealer through a relay that can drop them.
    ASSERT_TRUE(dealer->Start()) << dealer->Stderr();
    ASSERT_TRUE(quotes.Start(dealer->QuotePort()));
    program->RouteQuotesThrough(quotes.Port());
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_GE(quotes.Passed(), 2) << "the quote links did not go through the relay";

    // ---- every link up: hovering the picture brings nothing ----
    ASSERT_NO_FATAL_FAILURE(HoverFindsNoTip("first-login"));

    // ---- the quote links drop: the program takes the person back to its
    // login window, and the tip, had it come, goes with the main window ----
    auto link = WaitText("免责声明", kStatusBar);
    ASSERT_TRUE(link);
    const Rect picture = PicturePlace();
    quotes.Cut();
    bool tipSeen = false;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        tipSeen = tipSeen || c.Find(kNetworkTip);
        if (c.Find(kLoginWindow)) return true;
        HoverPicture(picture);
        return false;
    })) << "the program did not say that its quote links are gone";
    EXPECT_TRUE(WaitUntil([](const Census& c) { return c.Find(kLoginWindow) && !c.Find(kNetworkTip); }))
        << "the network tip stays over the login window (seen while the frame showed: " << tipSeen << ")\n"
        << census.Dump();
    SavePicture("quote-links-down");

    // ---- the links back, a login again: every link up, no tip ----
    quotes.Restore();
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    ASSERT_NO_FATAL_FAILURE(HoverFindsNoTip("login-again"));
}

// Bare only: on the window manager's larger screen the dealer's welcome
// stands over the status bar's right end, where the picture is.

// The quote links go silent (the program's tries to connect again hang):
// while the frame still shows, hovering the picture brings the tip, whose
// lines say that the quote and the history links are being connected again
// and the trading link is connected, each readable on the tip's ground.
TEST_F(NetworkTipJourney, SilentQuoteLinksAreToldAsReconnectingWhileTheTradeLinkIsUp)
{
    ASSERT_TRUE(dealer->Start()) << dealer->Stderr();
    ASSERT_TRUE(quotes.Start(dealer->QuotePort()));
    program->RouteQuotesThrough(quotes.Port());
    ASSERT_TRUE(StartAndLogIn());
    const std::string quotesDown = LanguageText(*program, "langGB.txt", 50274),
                      historyDown = LanguageText(*program, "langGB.txt", 50276),
                      tradeUp = LanguageText(*program, "langGB.txt", 50217);
    ASSERT_FALSE(quotesDown.empty() || historyDown.empty() || tradeUp.empty())
        << "the language table lacks the tip's texts";
    const auto link = WaitText("免责声明", kStatusBar);
    ASSERT_TRUE(link);
    const Rect picture = PicturePlace();

    quotes.Silence();
    std::vector<CensusText> lines;
    // Each link finds its silence by itself: the tip may first tell one of
    // them, and is read once it tells both (or the login window is back).
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        if (c.Find(kLoginWindow)) return true;
        const std::vector<CensusText> now = TipLines(c);
        if (now.size() == 3) lines = now;
        if (now.size() == 3 && StartsWith(now[0].text, quotesDown) && StartsWith(now[1].text, historyDown)) return true;
        HoverPicture(picture);
        return false;
    })) << census.Dump();
    ASSERT_EQ(lines.size(), 3u) << "the login window came back before the tip could be seen: " << census.Dump();
    // Its lines follow the links (the dots of a waiting line come and go).
    EXPECT_TRUE(StartsWith(lines[0].text, quotesDown)) << "'" << lines[0].text << "'";
    EXPECT_TRUE(StartsWith(lines[1].text, historyDown)) << "'" << lines[1].text << "'";
    EXPECT_EQ(lines[2].text, tradeUp);
    const Picture shot = screen.Capture();
    SavePicture("quote-links-silent");
    // Each line's own band, clear of the close box and the balloon's edge.
    for (const CensusText& line : lines)
        EXPECT_GE(TextContrast(shot, Rect{line.rect.x, line.rect.y + 3, line.rect.w - 30, line.rect.h - 6}), 3.0)
            << "'" << line.text << "' does not stand out";
    quotes.Restore();
}
