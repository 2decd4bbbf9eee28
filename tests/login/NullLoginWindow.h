// A login window that does nothing, for the login tests that need one: each
// overrides only what it watches.
#pragma once

#include "shell/LoginDialogLink.h"

class NullLoginWindow : public ILoginWindow
{
public:
    CWnd* GetWindow() override { return nullptr; }
    void HideLogin() override {}
    void ShowLogin() override {}
    bool IsLoginVisible() const override { return false; }
    void SetLoginParams(const CString&, const CString&, const CString&, const CString&) override {}
    void KillLoginTimers() override {}
    void SetTipText(const CString&, int) override {}
    void SetLinkingState(int) override {}
    void ReloadTexts() override {}
    void RefreshFromConfig() override {}
    void FocusPassword() override {}
    void OnTypeStates(int) override {}
    void RestartDataSources(const CString&, int) override {}
    void SetChosenTradeServer(const CString&, uint16_t) override {}
};
