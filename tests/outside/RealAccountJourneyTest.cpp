// A demo customer asks for a real account from the top bar (模拟账户 → 真实)
// while the account centre is slow to answer: the wait box stands over the
// program, small and turning, until the centre's exchange ends, and then
// goes. It used to come up as a blank white square, its picture never shown.
#include "driver/Journey.h"
#include "driver/LinkRelay.h"

using namespace outside;

namespace {

class RealAccountJourney : public Journey
{
protected:
    LinkRelay web;
};

} // namespace

TEST_F(RealAccountJourney, TheWaitBoxTurnsWhileTheAccountCentreIsSilent)
{
    // The account centre is reached through a relay that can go silent.
    ASSERT_TRUE(dealer->Start()) << dealer->Stderr();
    ASSERT_TRUE(web.Start(dealer->WebPort()));
    program->RouteWebThrough(web.Port());
    ASSERT_TRUE(StartAndLogIn());

    web.Silence();
    ASSERT_TRUE(ClickText("模拟账户", kTopBar)) << census.Dump();
    ASSERT_TRUE(ChoosePopup("真实")) << census.Dump();
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.Find(kWaitBox) != nullptr; }))
        << "no wait box while the centre is silent: " << census.Dump();
    const Rect box = census.Find(kWaitBox)->rect;
    EXPECT_EQ(box.w, 80);
    EXPECT_EQ(box.h, 80);
    // Its face is a picture, not one flat colour, and the picture moves.
    Picture first;
    ASSERT_TRUE(
        WaitScreen([&](const Picture& p) { return p.Count(box, p.Commonest(box)) < box.w * box.h * 9 / 10; }, first))
        << "the wait box shows no picture";
    ASSERT_TRUE(Look().Find(kWaitBox)) << "the box went before its picture was seen: " << census.Dump();
    SavePicture("wait-box");
    Picture later;
    EXPECT_TRUE(
        WaitScreen([&](const Picture& p) { return p.Crop(box).DifferenceShare(first.Crop(box)) > 0.02; }, later))
        << "the wait box's picture stands still";
    ASSERT_TRUE(Look().Find(kWaitBox)) << "the box went while the centre was silent: " << census.Dump();

    // The centre's exchange ends (the held connection closes): the box goes.
    web.Restore();
    EXPECT_TRUE(WaitGone(kWaitBox, kLongWaitMs)) << census.Dump();
}
JOURNEY_UNDER_WINDOW_MANAGER(RealAccountJourney, TheWaitBoxTurnsWhileTheAccountCentreIsSilent);
