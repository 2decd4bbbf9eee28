// The login's state in the application context: the login window as it
// registers itself, the login disclaimer it owns, the server-list answers
// waiting for the window, the server's version and the flags of the first
// login. A new program (or test case) starts with none of them; the
// context's end destroys the disclaimer, as DestroyLoginDisclaimer does.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <map>
#include <mutex>
#include <string>

class CDlgLogin;
class CDlgLoginSM;

struct tagLoginState
{
    tagLoginState() = default;
    ~tagLoginState();
    tagLoginState(const tagLoginState&) = delete;
    tagLoginState& operator=(const tagLoginState&) = delete;

    CDlgLogin* pLoginWnd = nullptr;
    CDlgLoginSM* pLoginSM = nullptr;
    int nLoginDoneOnce = 0;
    // The look, read once from the configuration.
    int nLgnNewLook = -1;
    // Server-list answers waiting for the login window, by token (filled by
    // the request threads under the lock).
    std::mutex listAnswerLock;
    std::map<LPARAM, std::string> listAnswers;
    LPARAM nNextListAnswer = 1;
    CString strServerVersion;
};

tagLoginState& LoginState();
