// The usage-statistics reporter: each event (category, action, value, label)
// goes to the statistics service of the client ini ("risk" / "host") as one
// HTTP GET on a worker thread of its own, with the device and platform
// parameters of one process-wide table. Nothing comes back to the caller;
// without an address nothing is sent.
//
// The table is filled and changed on the GUI thread only.
#pragma once

#include <string>

class CString;
class CWinThread;

class CBehaviorStatsParams
{
public:
    // Fills the table from the client ini, "config/custom.ini", the machine id
    // and the server ini "config/zqsvr.ini" (the session fields are cleared).
    void Init();

    // Sends one event; returns nothing and reports no failure.
    void ReportBehaviorEvent(const std::string& category, const std::string& action, const std::string& value,
                             const std::string& label);
    // The login token: kept as the session text, sent as its MD5 digest text.
    void SetBehaviorStatsSessionId(const std::string& text);

    std::string m_strHost; // statistics address
    std::string m_strLogType; // "logType"
    std::string m_strDeviceId; // "deviceId"
    std::string m_strDeviceType; // "deviceType"
    std::string m_strPlatformType; // "platformType"
    std::string m_strPlatformName; // "platformName"
    std::string m_strChannel; // "channel"
    std::string m_strBusinessPlatform; // "businessPlatform"
    std::string m_strClientVersion; // "platformVersion"
    std::string m_strSessionText; // not sent
    std::string m_strSessionId; // "AccountSessionID"
    CWinThread* m_pThread = nullptr; // the last event's thread; nobody waits for it
};

// The table, filled at the first call.
CBehaviorStatsParams* GetBehaviorStatsParams();

// Shorthands on the process-wide table.
inline void ReportBehaviorEvent(const std::string& category, const std::string& action, const std::string& value,
                                const std::string& label)
{
    GetBehaviorStatsParams()->ReportBehaviorEvent(category, action, value, label);
}
inline void SetBehaviorStatsSessionId(const std::string& text)
{
    GetBehaviorStatsParams()->SetBehaviorStatsSessionId(text);
}

// "%d.%d.%d" of "Major", "Minor", "ThirdVer" of section "Version" of
// "config/zqsvr.ini" (each 1 when absent).
std::string GetClientVersionString();
// The machine's id (/etc/machine-id, else the D-Bus copy); empty when unreadable.
std::string GetMachineGuid();

// The logged-in account of the trade data store, registered by the trading
// side; without one the configuration's user name is sent.
using PFN_BEHAVIOR_ACCOUNT = CString (*)();
PFN_BEHAVIOR_ACCOUNT SetBehaviorStatsAccountSource(PFN_BEHAVIOR_ACCOUNT source);

// The query of one event: seventeen key=value pairs in their fixed order,
// every value percent-encoded.
std::string BuildBehaviorStatsQuery(const CBehaviorStatsParams& params, const std::string& userType,
                                    const std::string& accountType, const std::string& account,
                                    const std::string& resolution, const std::string& category,
                                    const std::string& action, const std::string& value, const std::string& label);
// Events whose worker has not ended yet.
int GetBehaviorStatsInFlight();
