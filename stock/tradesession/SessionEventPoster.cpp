/*
 * Turns the session library's callbacks into messages for the controller window. Session events
 * carry the session and generation from Tag in wParam, and lParam holds a result or a heap object.
 * Each heap object is posted with a function that deletes it as its real type. LoadTexts has to
 * run before NotifyError, which otherwise has no lead text to print.
 */
#include "tradesession/SessionEventPoster.h"

#include "tradesession/ControllerTypes.h"
#include "platform/TextRes.h"
#include "win/Window.h"

void CSessionEventPoster::LoadTexts()
{
    m_strErrorFormat = CTextRes::GetInstance()->LoadStringW(60751);
    if (m_strErrorFormat.IsEmpty()) m_strErrorFormat = u"Trading session error";
}

void CSessionEventPoster::NotifyConnected(int session)
{
    ::PostMessage(m_wnd.m_hWnd, session == 0 ? WM_TRADE_CONNECT0 : WM_TRADE_CONNECT1, Tag(session), 0);
}

// Uses the same message as a successful connect; only the 1 in lParam tells the two apart.
void CSessionEventPoster::NotifyConnectFailed(int session)
{
    ::PostMessage(m_wnd.m_hWnd, session == 0 ? WM_TRADE_CONNECT0 : WM_TRADE_CONNECT1, Tag(session), 1);
}

void CSessionEventPoster::NotifyDisconnected(int session)
{
    ::PostMessage(m_wnd.m_hWnd, session == 0 ? WM_TRADE_DISCONNECT0 : WM_TRADE_DISCONNECT1, Tag(session), 0);
}

void CSessionEventPoster::NotifyError(int code)
{
    auto* text = new CString();
    // The loaded text is an argument and not the format, so a percent sign in it is printed as it
    // stands. The code appears in hexadecimal: 26 is shown as 1a.
    text->Format(u"%s %x", m_strErrorFormat, code);
    ::PostMessageOwned(m_wnd.m_hWnd, WM_TRADE_SHOW_ERROR, 0, reinterpret_cast<LPARAM>(text),
                       [](WPARAM, LPARAM l) { delete reinterpret_cast<CString*>(l); });
}

void CSessionEventPoster::NotifyLoginResult(int session, BYTE result)
{
    // The trade login is reported through the login information only.
    if (session == 1) ::PostMessage(m_wnd.m_hWnd, WM_TRADE_LOGIN1, Tag(1), result);
}

void CSessionEventPoster::NotifyKeepalive(int session)
{
    ::PostMessage(m_wnd.m_hWnd, WM_TRADE_KEEPALIVE, Tag(session), 0);
}

void CSessionEventPoster::NotifyDataQueued(int) { ::PostMessage(m_wnd.m_hWnd, WM_TRADE_COMMAND, 0, 0); }

void CSessionEventPoster::NotifyLoginInfo(int, const RAVN5_USERLOGININFO& info)
{
    auto* copy = new RAVN5_USERLOGININFO(info);
    ::PostMessageOwned(m_wnd.m_hWnd, WM_TRADE_LOGIN0, Tag(0), reinterpret_cast<LPARAM>(copy),
                       [](WPARAM, LPARAM l) { delete reinterpret_cast<RAVN5_USERLOGININFO*>(l); });
}

// Takes over text, which must come from new[] because it is released with delete[]. wParam holds
// the push type here, not a generation tag.
void CSessionEventPoster::NotifyPush(int type, char* text)
{
    ::PostMessageOwned(m_wnd.m_hWnd, WM_TRADE_PUSH, static_cast<WPARAM>(type), reinterpret_cast<LPARAM>(text),
                       [](WPARAM, LPARAM l) { delete[] reinterpret_cast<char*>(l); });
}
