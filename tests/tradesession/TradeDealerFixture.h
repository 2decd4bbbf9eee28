// What the tests of the trading controller against the demo dealer share: a
// program folder, the dealer with a server ini pointing at it, the program's
// own trade store links and the first account's client store; and the steps
// of a login on that dealer.
#pragma once

#include "session/SessionFixture.h"
#include "tradesession/TradeLinks.h"
#include "win/AppFolder.h"
#include "platform/ClientStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Starts a login on the dealer, the first host of the server ini.
inline void StartDealerLogin(CGoldTraderDlg& controller)
{
    controller.GetHostRotation().SetHostIndex(0, 1);
    controller.PostMessage(WM_TRADE_START_CONNECT, 0, 0);
}

// Waits until a login is through: logged in (as the given account, where one
// is given), the deals complete and the main window shown.
inline bool WaitDealerLogin(CGoldTraderDlg& controller, const RecordingHooks& hooks, DWORD accountId = 0)
{
    const CSessionStateMachine& s = controller.GetSessionMachine();
    return testsupport::WaitUntil(
        [&] {
            return s.GetState(0) == SESSION_LOGGED_IN && (accountId == 0 || s.GetAccountId() == accountId) &&
                   s.IsDealsComplete() && hooks.mainWindowShown > 0;
        },
        testsupport::kEventWaitMs);
}

// Sends an order recorded as a request of the given kind.
inline DWORD SendDealerOrder(CGoldTraderDlg& controller, RAVN5_DATA_ORDER o, DWORD kind,
                             ITradeRequestSink* asker = nullptr)
{
    o.seq = NextRequestNumber();
    o.AccountID = controller.GetSessionMachine().GetAccountId();
    CTradeData::GetInstance()->AddRequest({o.seq, kind, asker, kind == REQ_MARKET_CLOSE ? o.pos : 0});
    EXPECT_EQ(controller.GetSession()->PendOrder(o), 1);
    return o.seq;
}

class TradeDealerFixture : public ::testing::Test
{
protected:
    // A fixture that adds its own set-up returns when this one failed.
    void SetUp() override
    {
        ResetAppFolderForTest();
        CTradeData::DestroyInstance();
        // The program's own environment answers the trade store.
        InstallTradeSessionLinks();
        ASSERT_TRUE(dealer.Ready());
        ASSERT_EQ(CClientStore::GetInstance()->OpenDb(u"demo01"), 1);
        ini = WriteServerIni(dir, {"127.0.0.1:" + std::to_string(dealer.TradePort())}, dealer.MsgPort());
    }
    // A fixture that adds its own tear-down closes its windows first.
    void TearDown() override
    {
        CClientStore::GetInstance()->CloseDb();
        CTradeData::DestroyInstance();
        ResetAppFolderForTest();
    }
    // Creates a controller on the dealer's server ini, reporting to the hooks;
    // false when its window could not be created.
    [[nodiscard]] bool CreateController(std::unique_ptr<CGoldTraderDlg>& controller, ITradeSideHooks* hooks)
    {
        controller = std::make_unique<CGoldTraderDlg>(u"Demo");
        controller->SetServerIniPath(CString(ini));
        controller->SetHooks(hooks);
        return controller->Create();
    }

    testsupport::TempAppFolder app;
    testsupport::TempDir dir;
    testsupport::DealerProcess dealer;
    std::string ini;
};
