/*
 * Answers the trading controller's requests to other windows when no real window has been
 * supplied. Requests to show or change something mostly end as a log line naming the call, while
 * routine notifications and a few questions return in silence. Callers share one object, handed
 * out by reference, so they need no null check.
 */
#include "tradesession/TradeSideHooks.h"

#include "core/Log.h"

namespace {

class CUnwiredTradeSideHooks final : public ITradeSideHooks
{
    static void Unwired(const char16_t* call) { WriteLog(1, u"TradeSideHooks: no provider for %s", call); }

public:
    void ShowConnectState(int, int) override { Unwired(u"ShowConnectState"); }
    // The comma operator logs first and then yields the empty CString as the result.
    CString GetLoginAccount() const override { return Unwired(u"GetLoginAccount"), CString(); }
    CString GetLoginPassword() const override { return Unwired(u"GetLoginPassword"), CString(); }
    void SetLoginAccount(const CString&) override { Unwired(u"SetLoginAccount"); }
    void SetLoginPassword(const CString&) override { Unwired(u"SetLoginPassword"); }
    void SetLoginShowState(int) override {}
    bool IsPhoneLogin() const override { return false; }
    CString GetProgressText() const override { return CString(); }
    void ShowReloginPrompt(UINT) override { Unwired(u"ShowReloginPrompt"); }
    void ShowMessage(const CString& text) override
    {
        // The text goes into the log as well, because no message box will show it.
        WriteLog(1, u"TradeSideHooks: no provider for ShowMessage \"%s\"", text);
    }
    void RestartLoginStateMachine() override { Unwired(u"RestartLoginStateMachine"); }
    void ShowMainWindow() override { Unwired(u"ShowMainWindow"); }
    void CloseTradePane() override { Unwired(u"CloseTradePane"); }
    void ClearTradePanes() override { Unwired(u"ClearTradePanes"); }
    // This and the three reply methods below drop their data; nothing is queued for hooks supplied
    // later.
    void OnPush(int, const std::string&) override {}
    void OnOrderReply(WORD, const RAVN5_DATA_ORDER&, DWORD) override {}
    void OnPositionReply(WORD, const _st_Data2_Pos&, DWORD) override {}
    void OnSimpleResponse(WORD, DWORD, DWORD, const std::string&, DWORD) override {}
    void OnTradeAccountSwitch(int, const CString&, const CString&) override { Unwired(u"OnTradeAccountSwitch"); }
    void StartSwitchedLogin() override { Unwired(u"StartSwitchedLogin"); }
    void RefreshWindowsAfterAccountSwitch() override { Unwired(u"RefreshWindowsAfterAccountSwitch"); }
    void ApplySwitchedDisplayModes() override { Unwired(u"ApplySwitchedDisplayModes"); }
    void ReapplyUserTheme() override {}
    // Any other value would count as the result code of a request already made, and the controller
    // would not send the report itself.
    int PostDeviceReport(const std::string&, const std::string&) override { return -1; }
};

} // namespace

ITradeSideHooks& UnwiredTradeSideHooks()
{
    // Stateless: one for the process.
    static CUnwiredTradeSideHooks hooks;
    return hooks;
}
