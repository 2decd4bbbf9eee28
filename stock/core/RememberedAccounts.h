// The remembered accounts of the login window in "UserData/User.ini".
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <vector>

// The most entries read from one section (a damaged count is cut there).
constexpr int kMaxRememberedAccounts = 1000;

struct tagAccountItem
{
    CString strName;
    bool bRemember = false;
    int32_t nLang = 0;
    int32_t nStyle = 0;
    int64_t nLastTime = 0; // seconds since 1970 (UTC)
    CString strEncrypt; // hexadecimal DES cipher text of the password, may be empty
};
using AccountList = std::vector<tagAccountItem>;

// "<program folder>UserData/User.ini".
CString GetUserIniPath();

// True when the file has a section of exactly that name (case-sensitive,
// among the names in the first 1024 characters of the section list).
bool IniSectionExists(const CString& file, const CString& section);

// Empties the list; reads "account", or else "Demo" then "Real" of the older
// layout. Newest first.
void LoadAccountList(AccountList& list);
void ReadAccountSection(AccountList& list);
// kind 0 "Real", 1 "Demo".
void ReadLegacyAccountSection(int kind, AccountList& list);
bool CompareAccountTimeDesc(const tagAccountItem& a, const tagAccountItem& b);

// Writes one entry's keys with the index.
void WriteAccountEntry(const tagAccountItem& item, const CString& section, int index, const CString& file);
// Writes "count" and the entries with a name; an empty list deletes the section.
void WriteAccountSection(const CString& file, const CString& section, const AccountList& list);
// Removes the first entry whose name equals the name without regard to case
// and rewrites the section. Always 1.
int DeleteAccountFromUserIni(const CString& name);
