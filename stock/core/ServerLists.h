// Server lists, versions and the machine-wide switches of "config/zqsvr.ini".
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <vector>

// ((major * 65536) + (minor mod 65536)) * 100 + third, major and minor as
// 16-bit unsigned values.
uint32_t MakeVersionNumber(uint32_t major, uint32_t minor, uint32_t third);
// "a.b.c" in the same form; a text without "." gives 0.
uint32_t VersionTextToNumber(const CString& text);

// The trade server the login uses among the configured hosts: hosts that are
// empty or the "0.0.0.0" placeholder are never chosen; among the rest one at
// random (the caller passes the random value). -1 when there is none.
int ChooseTradeServerIndex(const std::vector<CString>& hosts, unsigned randomValue);
bool IsPlaceholderHost(const CString& host);

void SetAutoRun(int flag);
bool GetAutoRun();
void SetHideToTray(int flag);
bool GetHideToTray();
int GetAutoLockMinutes();
CString GetAutoRunName();
void DeleteServerBackupIni();
