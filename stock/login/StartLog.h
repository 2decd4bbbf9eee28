// The start report: each time the login window opens, the client tells the
// dealer's log service its version and the campaign parameters of the
// real-account registration address. Sent once, from the login window's
// timer 1000, on a worker thread with the HTTP layer's time-outs; the answer
// is not used and a failure is only logged.
#pragma once

#include "win/CString.h"

#include <map>
#include <string>

constexpr UINT_PTR TIMER_LOGIN_START_LOG = 1000;
constexpr UINT kStartLogDelayMs = 10;
// The application's fixed package identifier in the report.
constexpr const char* kStartLogPackageName = "com.ravn5.desktop";

// "Major", "Minor" and "ThirdVer" of "config/zqsvr.ini" written one after
// the other ("3112" for 3, 1, 12).
CString GetStartLogVersionText();
// The query part of the registration address ("URL" / "RegReal" of
// "config/zqsvrReal.ini"): everything after the first "?".
std::string GetStartLogCampaign();
// The report body (a JSON object, values escaped) from the version text and
// the registration address's query.
std::string BuildStartLogBody(const CString& version, const std::string& query);
// Reads the configuration here and posts the report from a worker.
void SendStartLog();
