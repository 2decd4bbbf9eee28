// What the dealer tests of the trade dialogs share: a program folder, the
// demo dealer, the trade windows under test installed as the program installs
// them, English texts, recorded message boxes and sounds, and a login of the
// trading controller.
#pragma once

#include "tradesession/QuoteSnapshot.h"
#include "tradesession/RecordingTradeWindows.h"
#include "tradesession/TradeDealerFixture.h"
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

// The texts of the message boxes shown (every box answers OK).
inline std::vector<CString>& OrdersShownBoxes()
{
    static std::vector<CString> boxes;
    return boxes;
}

// Whether a button's text fits it whole in the button's font (a text wider
// than its button is drawn cut, with an ellipsis).
inline bool ButtonTextFits(CPngButtonEx& b)
{
    CClientDC dc(&b);
    CFont* old = dc.SelectObject(b.m_pTextFont ? b.m_pTextFont : &b.m_font);
    const CSize size = dc.GetTextExtent(b.GetWindowTextString());
    if (old) dc.SelectObject(old);
    CRect rc;
    b.GetClientRect(&rc);
    return size.cx > 0 && size.cx <= rc.Width() - 4;
}

template <class TWindows>
class OrdersDealerTest : public TradeDealerFixture
{
protected:
    void SetUp() override
    {
        TradeDealerFixture::SetUp();
        if (this->HasFatalFailure()) return;
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(2));
        CTextRes::GetInstance()->SetLangType(2);
        CConfig::GetInstance()->m_strUserName = u"demo01";
        OrdersShownBoxes().clear();
        SetMessageBoxAnswerHook([](const CString& text, UINT) {
            OrdersShownBoxes().push_back(text);
            return 1;
        });
        SetTradeSoundPlayer([this](const CString& path) { sounds.push_back(path); });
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
        CLangPublic::GetInstance()->SetLanguage(0);
        CTextRes::GetInstance()->SetLangType(0);
        TradeDealerFixture::TearDown();
    }
    // A quote of the product: last price, ask (buy) and bid (sell).
    static tagQuoteSnapshot Quote(const char* symbol, double last, double ask, double bid)
    {
        tagQuoteSnapshot q;
        InitQuoteSnapshot(q);
        q.strSymbol = symbol;
        q.dValues[0] = last;
        q.dValues[1] = ask;
        q.dValues[2] = bid;
        return q;
    }
    // Logs the controller in as the program starts it (the trade dialogs
    // find their session through it) and waits for gold's symbol.
    void Login(const char16_t* account = u"demo01", const char16_t* password = u"Demo#2024")
    {
        hooks.account = account;
        hooks.password = password;
        // As the login window leaves it for the trade side.
        GetTradeStartParam()->strLoginAccount = account;
        dlg = StartTradeModule(&hooks, "", "", 2, 0, u"Demo");
        ASSERT_TRUE(dlg);
        dlg->SetServerIniPath(CString(ini));
        StartDealerLogin(*dlg);
        ASSERT_TRUE(WaitDealerLogin(*dlg, hooks));
        ASSERT_TRUE(testsupport::WaitUntil([] {
            auto p = CTradeResults::ProductOfTradeSymbol("XAUUSD");
            return p && p->pSymbol;
        }));
    }

    RecordingHooks hooks;
    TWindows windows;
    ScopedTradeWindows installed{&windows};
    CGoldTraderDlg* dlg = nullptr;
    std::vector<CString> sounds;
};
