// The account centre's server list, asked after a login: the client ini's
// [ServerList] "Url" with "?loginName=" and the user's name, fetched on a
// worker thread into a file of the config folder, then handed to the login
// window as the full answer (0xBD2), which stores it in the user's server ini.
// The session that runs keeps its servers: the list serves the next login.
// Without an address in the client ini nothing is asked.
#pragma once

#include "win/CString.h"

#include <memory>

struct HWND__;
using HWND = HWND__*;
class CHttpFileDownload;

// The request number of the download's report (0x4C8 to the login window).
constexpr long kServerListRequestId = 103;

// The address for that login name; empty without a configured address or
// for a name that is not a safe login name.
CString BuildServerListUrl(const CString& loginName);
// The answer file of the download.
CString GetServerListAnswerFile();

// Starts the download; false when nothing was asked (no address, bad name,
// no worker).
bool AskServerList(CHttpFileDownload& downloader, HWND login, const CString& loginName);
// The download's report: the answer is posted to the login window as 0xBD2
// (an empty answer when the download failed) and its file removed.
void DeliverServerListAnswer(HWND login, bool ok);
