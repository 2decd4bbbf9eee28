// The account's trade ini files in "UserData/<user>/": "TradeSetting.ini"
// (trade preferences, read and written by CTradeSettings) and "OrderInfo.ini"
// (per-symbol order defaults: last lots, digits, pip ratio; the lots are the
// trade settings' to write, CTradeSettings::RememberLots).
#pragma once

#include "win/CString.h"

// A user name that can serve as one folder name under "UserData": not empty,
// at most 64 characters, no path separators, no ":", no control characters,
// not "." or "..", and no ".." anywhere in it.
bool IsSafeAccountFolderName(const CString& name);

// "<program folder>UserData/<user>/<file>" for the current user; false (and a
// log line) when the user name is not a safe folder name.
bool GetAccountFilePath(const char16_t* fileName, CString& path);

// [symbol] "Digit" (default 0) and "Pips" (default -1) of OrderInfo.ini; true
// when the file exists and "Pips" is present.
bool LoadSymbolDigits(const CString& symbol, int& digits, int& pips);

// The folder of a file is created before a write: a first save of a new
// account must not be lost.
void EnsureFolderOf(const CString& path);
// The leading decimal number of the text, 0 when there is none; independent
// of the process locale (the files are written with a decimal point).
double ParseLotsNumber(const CString& text);
