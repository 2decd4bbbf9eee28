// What the dealer tests of the trade dialogs share: a program folder, the
// demo dealer, the trade windows under test installed as the program installs
// them, English texts, recorded message boxes and sounds, and a login of the
// trading controller.
#pragma once

#include "session/SessionFixture.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "marketdata/State.h"
#include "orders/ClosePosEntry.h"
#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgOdd.h"
#include "orders/DlgPingCang.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "orders/OrderFeedback.h"
#include "shell/MessageBoxes.h"
#include "tradesession/TradeLinks.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeStartParam.h"
#include "win/AppFolder.h"
#include "platform/ClientStore.h"
#include "platform/TextRes.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

// Installs a trade windows implementation for a test's lifetime.
struct OrdersScopedTradeWindows
{
    explicit OrdersScopedTradeWindows(ITradeWindows* w) { SetTradeWindows(w); }
    ~OrdersScopedTradeWindows() { SetTradeWindows(nullptr); }
};

// The texts of the message boxes shown (every box answers OK).
inline std::vector<CString>& OrdersShownBoxes()
{
    static std::vector<CString> boxes;
    return boxes;
}

template <class TWindows>
class OrdersDealerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetAppFolderForTest();
        CTradeData::DestroyInstance();
        InstallTradeSessionLinks();
        ASSERT_TRUE(dealer.Ready());
        ASSERT_EQ(CClientStore::GetInstance()->OpenDb(u"demo01"), 1);
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(2));
        CTextRes::GetInstance()->SetLangType(2);
        CConfig::GetInstance()->m_strUserName = u"demo01";
        OrdersShownBoxes().clear();
        SetMessageBoxAnswerHook([](const CString& text, UINT) {
            OrdersShownBoxes().push_back(text);
            return 1;
        });
        SetTradeSoundPlayer([this](const CString& path) { sounds.push_back(path); });
        ResetTradeJournalSwitch();
        *GetTradeStartParam() = tagTradeStartParam();
        CState::s_bGuestLogin = false;
    }
    void TearDown() override
    {
        // A test may have stopped the dealer to hold its answers back.
        ::kill(dealer.Pid(), SIGCONT);
        DestroyCloseDialog();
        DestroyStopsDialog();
        DestroyOrderTicket();
        DestroyFlashTradePanel();
        ShutdownTradeModule();
        dlg = nullptr;
        SetMessageBoxAnswerHook(nullptr);
        SetTradeSoundPlayer(nullptr);
        CState::s_bGuestLogin = false;
        CClientStore::GetInstance()->CloseDb();
        CTradeData::DestroyInstance();
        CLangPublic::GetInstance()->SetLanguage(0);
        CTextRes::GetInstance()->SetLangType(0);
        ResetAppFolderForTest();
    }
    // Logs the controller in as the program starts it (the trade dialogs
    // find their session through it) and waits for gold's symbol.
    void Login(const char16_t* account = u"demo01", const char16_t* password = u"Demo#2024")
    {
        hooks.account = account;
        hooks.password = password;
        ini = WriteServerIni(dir, {"127.0.0.1:" + std::to_string(dealer.TradePort())}, dealer.MsgPort());
        dlg = StartTradeModule(&hooks, "", "", 2, 0, u"Demo");
        ASSERT_TRUE(dlg);
        dlg->SetServerIniPath(CString(ini));
        dlg->GetHostRotation().SetHostIndex(0, 1);
        dlg->PostMessage(WM_TRADE_START_CONNECT, 0, 0);
        const CSessionStateMachine& s = dlg->GetSessionMachine();
        ASSERT_TRUE(testsupport::WaitUntil(
            [&] { return s.GetState(0) == SESSION_LOGGED_IN && hooks.mainWindowShown > 0 && s.IsDealsComplete(); },
            10000));
        ASSERT_TRUE(testsupport::WaitUntil([] {
            auto p = CTradeResults::ProductOfTradeSymbol("XAUUSD");
            return p && p->pSymbol;
        }));
    }

    testsupport::TempAppFolder app;
    testsupport::TempDir dir;
    testsupport::DealerProcess dealer;
    RecordingHooks hooks;
    TWindows windows;
    OrdersScopedTradeWindows installed{&windows};
    CGoldTraderDlg* dlg = nullptr;
    std::string ini;
    std::vector<CString> sounds;
};
