// Every trade-side hook with nothing behind it: a test's recorder derives
// from it and overrides the calls it records.
#pragma once

#include "tradesession/TradeSideHooks.h"

struct TestTradeSideHooks : ITradeSideHooks
{
    void ShowConnectState(int, int) override {}
    CString GetLoginAccount() const override { return CString(); }
    CString GetLoginPassword() const override { return CString(); }
    void SetLoginAccount(const CString&) override {}
    void SetLoginPassword(const CString&) override {}
    void SetLoginShowState(int) override {}
    bool IsPhoneLogin() const override { return false; }
    CString GetProgressText() const override { return CString(); }
    void ShowReloginPrompt(UINT) override {}
    void ShowMessage(const CString&) override {}
    void RestartLoginStateMachine() override {}
    void ShowMainWindow() override {}
    void CloseTradePane() override {}
    void ClearTradePanes() override {}
    void OnPush(int, const std::string&) override {}
    void OnOrderReply(WORD, const RAVN5_DATA_ORDER&, DWORD) override {}
    void OnPositionReply(WORD, const _st_Data2_Pos&, DWORD) override {}
    void OnSimpleResponse(WORD, DWORD, DWORD, const std::string&, DWORD) override {}
    void OnTradeAccountSwitch(int, const CString&, const CString&) override {}
    void StartSwitchedLogin() override {}
    void RefreshWindowsAfterAccountSwitch() override {}
    void ApplySwitchedDisplayModes() override {}
    void ReapplyUserTheme() override {}
    // The controller sends the report itself unless a test records it.
    int PostDeviceReport(const std::string&, const std::string&) override { return -1; }
};
