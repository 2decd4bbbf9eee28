// A login window standing in for the real one where a test drives the frame
// alone: it records what the frame asks of it.
#pragma once

#include "shell/LoginDialogLink.h"
#include "win/Window.h"

// Backs the login interface with one plain CWnd member, so showing, hiding and the visibility
// query all act on the same window, while the other calls store an argument, raise a counter or do
// nothing.
class FakeLoginWindow : public ILoginWindow
{
public:
    FakeLoginWindow() { m_wnd.CreateWnd(nullptr, CRect(0, 0, 300, 200), u"login", false); }
    // Points into this object, so the window is valid only while the fake lives and must not be
    // deleted by the caller.
    CWnd* GetWindow() override { return &m_wnd; }
    void HideLogin() override { m_wnd.ShowWindow(SW_HIDE); }
    void ShowLogin() override { m_wnd.ShowWindow(SW_SHOW); }
    bool IsLoginVisible() const override { return m_wnd.IsWindowVisible(); }
    void SetLoginParams(const CString&, const CString&, const CString& name, const CString&) override
    {
        m_strName = name;
    }
    void KillLoginTimers() override { ++m_nTimerKills; }
    void SetTipText(const CString& text, int kind) override
    {
        m_strTip = text;
        m_nTipKind = kind;
        // Text and kind hold just the latest tip; the count still reveals a repeat of the same
        // one.
        ++m_nTips;
    }
    void SetLinkingState(int) override {}
    void ReloadTexts() override {}
    void RefreshFromConfig() override {}
    void FocusPassword() override {}
    void OnTypeStates(int state) override { m_nState = state; }
    void RestartDataSources(const CString&, int) override {}
    void SetChosenTradeServer(const CString&, uint16_t) override {}

    CWnd m_wnd;
    CString m_strName;
    CString m_strTip;
    // Starts at -1 so that a tip of kind 0 differs from no tip yet.
    int m_nTipKind = -1;
    int m_nTips = 0;
    int m_nTimerKills = 0;
    int m_nState = -1;
};
