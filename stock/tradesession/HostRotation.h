// The server lists of the two sessions (0 trading gateway, 1 message server)
// and the rotation through their hosts: the current host of each session, the
// list's size and the hosts tried in the running round.
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <string>

// The proxy settings of the environment's server ini.
struct tagProxySetting
{
    int nKind = 0; // PROXY_NONE unless 1 or 2
    std::string strHost;
    uint16_t nPort = 0;
    std::string strUser;
    std::string strPassword;
};

// The proxy password lives only in the user's own file (owner-only), not in
// the shared server ini: "<program folder>UserData/proxy.ini", section
// "SetWeb", key "Password". Tests may point it elsewhere (empty restores).
CString ProxyPasswordIniPath();
void SetProxyPasswordIniPathForTest(const CString& path);

class CHostRotation
{
public:
    // Tests: the server ini (default the environment's server ini of the
    // configuration, or the account's downloaded list).
    void SetServerIniPath(const CString& path) { m_strServerIni = path; }
    bool HasServerIniPath() const { return !m_strServerIni.IsEmpty(); }

    // Reads both lists' sizes, picks the message host at random and the trade
    // host configured for the account (else at random); no round running.
    void LoadServerLists();
    int FindConfiguredTradeServer();
    CString ChooseServerIni() const;
    CString EnvServerIni() const;
    // False for an empty entry.
    bool ReadHost(int session, int index, std::string& host, uint16_t& port) const;
    tagProxySetting ReadProxy() const;

    // A new round starts at the current host (it counts as tried).
    void StartRound(int session) { m_nHostTries[session] = 1; }
    void ResetTries(int session) { m_nHostTries[session] = 0; }
    // Moves to the next host; false when the round is over.
    bool NextHost(int session);

    int GetHostIndex(int session) const { return m_nHostIndex[session]; }
    void SetHostIndex(int session, int index) { m_nHostIndex[session] = index; }
    int GetHostCount(int session) const { return m_nHostCount[session]; }
    int GetHostTries(int session) const { return m_nHostTries[session]; }

private:
    CString m_strServerIni;
    int m_nHostIndex[2] = {1, 1};
    int m_nHostCount[2] = {1, 1};
    int m_nHostTries[2] = {0, 0};
};
