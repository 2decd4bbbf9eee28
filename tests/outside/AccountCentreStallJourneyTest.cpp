// The login's end asks the account centre whether the account is activated.
// With the dealer holding that answer back, the login goes on: the main frame
// comes and takes a click while the answer is still held, and the answer is
// taken when the dealer lets it go.
#include "driver/Journey.h"

#include <json/json.h>

#include <memory>

using namespace outside;

namespace {

// What the program logs once the account centre's exchange has ended (a
// time-out included), and once it ended with the centre's answer.
constexpr const char* kActivationEnded = "Logic::CheckAccountActivateTime ret=[";
constexpr const char* kActivationAnswered = "Logic::CheckAccountActivateTime ret=[2]";

} // namespace

class AccountCentreStallJourney : public Journey
{
protected:
    // The dealer's count of activation answers it holds back now (-1 when
    // it does not tell).
    int HeldAnswers()
    {
        std::string body;
        if (dealer->Http("GET", "/demo/stallActivation", &body) != 200) return -1;
        Json::Value v;
        std::string errors;
        const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
        if (!reader->parse(body.data(), body.data() + body.size(), &v, &errors) || !v["held"].isInt()) return -1;
        return v["held"].asInt();
    }
    bool ActivationEnded() const { return program->DailyLog().find(kActivationEnded) != std::string::npos; }
};

TEST_F(AccountCentreStallJourney, TheMainFrameComesAndTakesClicksWhileTheAnswerIsHeld)
{
    ASSERT_TRUE(Launch());
    ASSERT_EQ(dealer->Http("POST", "/demo/stallActivation?on=1"), 200);
    ASSERT_TRUE(LogIn("demo01", "Demo#2024"));
    ASSERT_TRUE(WaitFor([&] { return HeldAnswers() == 1; }, kWaitMs, "the dealer to hold the activation answer"));

    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    EXPECT_FALSE(ActivationEnded()) << "the main frame came only after the program had given up on the answer";

    // A click on the frame's system menu opens it, the answer still held.
    const CensusWindow* bar = nullptr;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        bar = c.Find("QMenuBar");
        return bar && !bar->items.empty();
    }));
    ClickAt(bar->items.front().rect);
    ASSERT_TRUE(WaitWindow("QMenu"));
    SavePicture("menu-while-held");
    EXPECT_EQ(HeldAnswers(), 1);
    EXPECT_FALSE(ActivationEnded()) << "the click was taken only after the program had given up on the answer";
    screen.Key("Escape");
    ASSERT_TRUE(WaitGone("QMenu"));

    // Let go, the answer reaches the program, which goes on as it was.
    ASSERT_EQ(dealer->Http("POST", "/demo/stallActivation?on=0"), 200);
    EXPECT_TRUE(program->WaitLog(kActivationAnswered));
    EXPECT_EQ(HeldAnswers(), 0);
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.Find(kMainWindow) && c.Find(kMainView); }));
    ASSERT_TRUE(QuitThroughMenu());
}
