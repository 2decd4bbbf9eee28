// The session library's callbacks arrive on its threads: this adapter only
// posts them as messages to the controller window, where they are handled on
// the GUI thread. Texts and records travel as owned heap copies.
#pragma once

#include "platform/ZqConSession.h"
#include "win/CString.h"

#include <atomic>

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

    // Session messages carry the generation they were posted in (bits 8 and
    // up of wParam; the session index stays in the low byte). A reset starts
    // a new generation, and the controller drops what an older one posted.
    // Generation 0 is never posted: it marks a direct call of the program.
    void NextGeneration()
    {
        uint32_t next = (m_nGeneration.load() + 1) & 0xFFFFFF;
        m_nGeneration = next ? next : 1;
    }
    bool IsCurrent(WPARAM wParam) const
    {
        const WPARAM gen = wParam >> 8;
        return gen == 0 || gen == (m_nGeneration.load() & 0xFFFFFF);
    }
    static int SessionOf(WPARAM wParam) { return (wParam & 0xFF) == 1 ? 1 : 0; }

private:
    WPARAM Tag(int session) const
    {
        return static_cast<WPARAM>((m_nGeneration.load() & 0xFFFFFF) << 8) | static_cast<WPARAM>(session & 0xFF);
    }

    CWnd& m_wnd;
    CString m_strErrorFormat; // text 60751
    std::atomic<uint32_t> m_nGeneration{1};
};
