// The servers of the login: the trade and quote server lists of the
// environment or of the user's downloaded list, the server-list answer of the
// account centre and the user's server ini it is stored in.
#pragma once

#include "win/CString.h"

#include <cstddef>
#include <vector>

struct tagLoginServer
{
    CString strHost;
    int nPort = 0;
};

// Marks of the downloaded server list (cleared at each login click).
struct tagServerListMarks
{
    int m_bUseDownloadedTradeList = 0;
    int m_bDownloadedTradeListApplied = 0;
    int m_bUserServerIniReady = 0; // the user's server ini replaces the environment's
};
tagServerListMarks& GetServerListMarks();

// "<program folder>config/<login name>/zqsvr.ini" and the quote servers'
// file beside it ("Morrin.ini"); empty while no safe login name is set.
CString GetUserServerIniPath();
CString GetUserQuoteIniPath();

// A host the program may connect to: 1..253 characters of letters, digits,
// '.', '-', ':' (IPv6) only, not beginning with '-' or '.'.
bool IsValidServerHost(const CString& host);

// Reads "count" and the numbered host/port keys of a section; entries with
// an invalid host or a port outside 1..65535 are skipped.
std::vector<tagLoginServer> ReadServerSection(const CString& file, const char16_t* section, const char16_t* hostKey,
                                              const char16_t* portKey);
// The quote servers of a "Morrin.ini" (section "stocksvr") and the trade
// servers of a server ini (section "ZQGAMESVR").
std::vector<tagLoginServer> ReadQuoteServerFile(const CString& file);
std::vector<tagLoginServer> ReadTradeServerFile(const CString& file);
// The environment's own lists: its "Morrin.ini" and its server ini.
std::vector<tagLoginServer> GetEnvQuoteServers();
std::vector<tagLoginServer> GetEnvTradeServers();
// The trade servers of the login: the user's server ini while it is ready,
// else the environment's server ini (section "ZQGAMESVR").
std::vector<tagLoginServer> GetLoginTradeServers();
// The quote servers: the user's quote-server file while the user's server ini
// is ready, else the environment's "Morrin.ini" (section "stocksvr").
std::vector<tagLoginServer> GetLoginQuoteServers();

// Result codes of ParseServerListAnswer.
enum : int
{
    SERVER_LIST_OK = 0,
    SERVER_LIST_UNKNOWN_USER = 1,
    SERVER_LIST_REFUSED = 2,
    SERVER_LIST_NO_TRADE = 3,
    SERVER_LIST_NO_QUOTE = 4,
    SERVER_LIST_BAD_SERVER = 5,
};

// Parses the account centre's answer (UTF-8 XML of `length` bytes). With
// `store` the lists replace the user's server ini and quote-server file,
// written with the download time. Nothing is written unless the whole answer
// parses and every server has a valid host and port.
int ParseServerListAnswer(const char* text, size_t length, bool store);
