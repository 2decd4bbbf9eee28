// The controller's extras against the dealer. The trade login switch: from
// one account to another and back, each time with that account's identity, lists and user folder, and
// nothing of the previous account's events; the journal and the event lines
// after a trade.
#include "RecordingTradeWindows.h"
#include "TradeDealerFixture.h"
#include "core/Config.h"
#include "marketdata/State.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/TradeEventStore.h"
#include "tradesession/TradeLinks.h"
#include "tradesession/TradeStartParam.h"
#include "win/AppFolder.h"
#include "platform/ClientStore.h"
#include "support/TradeClock.h"
#include "platform/TradeProtocol.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;

namespace {

// The login side of a switch: the new login is started as the login
// window's state machine would start it.
struct SwitchHooks : RecordingHooks
{
    CGoldTraderDlg* dlg = nullptr;
    std::vector<std::pair<int, CString>> switches; // env, account
    int logins = 0;
    void OnTradeAccountSwitch(int env, const CString& acc, const CString&) override { switches.push_back({env, acc}); }
    void StartSwitchedLogin() override
    {
        ++logins;
        StartDealerLogin(*dlg);
    }
};

class ControllerExtrasDealerTest : public TradeDealerFixture
{
protected:
    void SetUp() override
    {
        TradeDealerFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(CreateController(dlg, &hooks));
        hooks.dlg = dlg.get();
    }
    void TearDown() override
    {
        // The login's symbols and lists go with the controller.
        if (dlg) dlg->OnClose();
        dlg.reset();
        TradeDealerFixture::TearDown();
    }
    bool WaitLoggedIn(DWORD accountId) { return WaitDealerLogin(*dlg, hooks, accountId); }

    SwitchHooks hooks;
    RecordingTradeWindows windows;
    ScopedTradeWindows installed{&windows};
    std::unique_ptr<CGoldTraderDlg> dlg;
};

} // namespace

TEST_F(ControllerExtrasDealerTest, SwitchingToAnotherAccountAndBack)
{
    StartDealerLogin(*dlg);
    ASSERT_TRUE(WaitLoggedIn(50001));
    tagRealInfoItem old;
    old.strContent = u"an event of demo01";
    CTradeEventStore::GetInstance()->AddLine(old);

    // To the "real" side with the second account.
    hooks.mainWindowShown = 0;
    dlg->SwitchLoginEx(true, u"demo02", u"Demo#2025");
    EXPECT_TRUE(CTradeEventStore::GetInstance()->CopyEventList().empty());
    EXPECT_FALSE(CConfig::GetInstance()->IsDemo());
    EXPECT_EQ(dlg->GetSessionMachine().GetEnv(), CString(u"Real"));
    EXPECT_EQ(CConfig::GetInstance()->GetUserName(), CString(u"demo02"));
    EXPECT_EQ(hooks.account, CString(u"demo02"));
    ASSERT_EQ(hooks.switches.size(), 1u);
    EXPECT_EQ(hooks.switches[0].first, 0);
    EXPECT_TRUE(std::filesystem::exists(GetAppFolderUtf8() + "UserData/demo02/ClientStore.db"));
    ASSERT_TRUE(WaitLoggedIn(50002)) << "logged in as demo02";
    EXPECT_EQ(CTradeData::GetInstance()->GetCurrentAccount().AccID, 50002u);
    EXPECT_TRUE(dlg->GetSessionMachine().IsAutoReconnect());
    EXPECT_EQ(GetTradeStartParam()->strEnv, CString(u"Real"));
    // The hand-over of the switched login refreshes the windows, once.
    EXPECT_EQ(hooks.windowsRefreshed, 1);
    EXPECT_EQ(hooks.displayModesApplied, 1);
    EXPECT_FALSE(dlg->GetSessionMachine().IsAccountSwitch());
    // The switch is over: a forced logout from another client counts again.
    EXPECT_EQ(g_bLoginSwitchingAccount, 0);

    // And back to the demo side.
    hooks.mainWindowShown = 0;
    dlg->SwitchLoginEx(false, u"demo01", u"Demo#2024");
    EXPECT_TRUE(CConfig::GetInstance()->IsDemo());
    EXPECT_EQ(dlg->GetSessionMachine().GetEnv(), CString(u"Demo"));
    ASSERT_TRUE(WaitLoggedIn(50001)) << "logged in as demo01 again";
    EXPECT_EQ(CTradeData::GetInstance()->GetCurrentAccount().AccID, 50001u);
    EXPECT_EQ(CConfig::GetInstance()->GetUserName(), CString(u"demo01"));
    EXPECT_EQ(hooks.logins, 2);
}

TEST_F(ControllerExtrasDealerTest, SwitchWithoutSessionObjectStillRunsEveryStep)
{
    // A controller that never opened its session object.
    CGoldTraderDlg bare;
    SwitchHooks bareHooks;
    bareHooks.dlg = &bare;
    bare.SetHooks(&bareHooks);
    bare.SetRealTimers(false);
    ASSERT_EQ(bare.GetSession(), nullptr);
    CState::GetInstance()->SetTradeServerState(1);
    bare.SwitchLoginEx(false, u"demo02", u"Demo#2025");
    EXPECT_EQ(CState::GetInstance()->m_nTradeServerState.load(), 0);
    EXPECT_TRUE(CConfig::GetInstance()->IsDemo());
    EXPECT_EQ(bare.GetSessionMachine().GetEnv(), CString(u"Demo"));
    EXPECT_EQ(bareHooks.password, CString(u"Demo#2025"));
    EXPECT_EQ(bareHooks.logins, 1);
}

TEST_F(ControllerExtrasDealerTest, JournalAndEventLinesAfterATrade)
{
    WriteFile(dir.file("openoutput.txt"), "");
    dlg->GetJournal().SetFolder(dir.path() + "/");
    StartDealerLogin(*dlg);
    ASSERT_TRUE(WaitLoggedIn(50001));

    ASSERT_TRUE(testsupport::WaitPastTheSessionsFirstSecond());

    // The order ticket leaves its success text; the market order's result
    // writes the journal of this action.
    dlg->GetJournal().SetPendingText(u"市价开仓成功,交易账号=\"50001\",订单号=\"1\"");
    RAVN5_DATA_ORDER o;
    o.Symbol = u"XAUUSD";
    o.dr = 1;
    o.Type = tradeproto::kOrderMarket;
    o.volume = 0.5;
    o.seq = NextRequestNumber();
    o.AccountID = dlg->GetSessionMachine().GetAccountId();
    CTradeData::GetInstance()->AddRequest({o.seq, REQ_MARKET_ORDER});
    ASSERT_EQ(dlg->GetSession()->PendOrder(o), 1);

    ASSERT_TRUE(WaitUntil([&] { return dlg->GetJournal().GetPendingText().IsEmpty(); }, kEventWaitMs));
    const std::string journal = ReadFile(dir.file("output.txt"));
    EXPECT_NE(journal.find("市价开仓成功,交易账号=\"50001\""), std::string::npos) << journal;
    EXPECT_NE(journal.find("仓位动态-持仓,交易账号=\"50001\""), std::string::npos) << journal;
    EXPECT_NE(journal.find("仓位动态-实时动态"), std::string::npos) << journal;

    // The opening deal became an event line of the session.
    ASSERT_TRUE(WaitUntil([] {
        for (const tagRealInfoItem& l : CTradeEventStore::GetInstance()->CopyEventList())
            if (l.type == 1 && l.strKind == CString(u"市价开仓")) return true;
        return false;
    }));
}
