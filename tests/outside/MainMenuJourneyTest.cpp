// The main menu of a demo login as a person finds it from the first moment:
// the Transaction menu offers no deposit and no customer centre (they belong
// to a real account), at the first start and after a restart.
#include "driver/WindowSteps.h"

using namespace outside;

class MainMenuJourney : public WindowJourney
{
protected:
    void LookAtTradeMenu(const std::string& name)
    {
        ASSERT_TRUE(ChooseMenu({"交易(T)"}));
        const bool shown = WaitUntil([](const Census& c) { return c.MenuItem("取款").has_value(); });
        SavePicture("trade-menu-" + name);
        ASSERT_TRUE(shown) << "the Transaction menu did not open";
        EXPECT_FALSE(census.MenuItem("存款")) << "a demo login offers a deposit";
        EXPECT_FALSE(census.MenuItem("客户中心")) << "a demo login offers the customer centre";
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone("QMenu"));
    }
};

TEST_F(MainMenuJourney, ADemoLoginsMainMenuHasNoDepositOrCustomerCentreFromTheStart)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(LookAtTradeMenu("first-start"));
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(LookAtTradeMenu("after-restart"));
}
