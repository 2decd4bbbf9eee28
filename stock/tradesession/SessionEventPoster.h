// The session library's callbacks arrive on its threads: this adapter only
// posts them as messages to the controller window, where they are handled on
// the GUI thread. Texts and records travel as owned heap copies.
#pragma once

#include "platform/ZqConSession.h"
#include "win/CString.h"

class CWnd;

class CSessionEventPoster : public IZqConSessionHandler
{
public:
    explicit CSessionEventPoster(CWnd& wnd) : m_wnd(wnd) {}
    // Reads the error text once, on the GUI thread.
    void LoadTexts();

    void NotifyConnected(int session) override;
    void NotifyConnectFailed(int session) override;
    void NotifyDisconnected(int session) override;
    void NotifyError(int code) override;
    void NotifyLoginResult(int session, BYTE result) override;
    void NotifyKeepalive(int session) override;
    void NotifyDataQueued(int session) override;
    void NotifyLoginInfo(int session, const RAVN5_USERLOGININFO& info) override;
    void NotifyPush(int type, char* text) override;

private:
    CWnd& m_wnd;
    CString m_strErrorFormat; // text 60751
};
