// The hot-key table and the chart-period cycle kept by the configuration.
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <vector>

// One hot key as stored in the user's hot-key blob: 124 bytes.
#pragma pack(push, 1)
struct tagHotKeyItem
{
    int32_t nId = 0; // hot-key command number
    char16_t szName[20] = {}; // language name of the command, at most 19 characters
    char16_t szKey[40] = {}; // "F5", "CTRL+1", "0+ENTER", or empty for no key
};
#pragma pack(pop)
static_assert(sizeof(tagHotKeyItem) == 124, "hot-key record is 124 bytes");

// One entry of the chart-period cycle; the blob keeps the first two members.
struct tagPeriodCycleItem
{
    int32_t nPeriod = 0; // K-line period code; 0 the time-sharing chart
    int32_t nShow = 0; // 1 when the period is in the cycle
    CString strName;
};

// Copies text into a fixed field, cut to size-1 characters and terminated.
void SetHotKeyText(char16_t* field, int size, const CString& text);
// The text of a field up to its terminator, never past the field's end.
CString GetHotKeyText(const char16_t* field, int size);

// The built-in table: (id, key text) in table order.
struct tagHotKeyDefault
{
    int32_t nId;
    const char16_t* szKey;
};
const std::vector<tagHotKeyDefault>& GetDefaultHotKeys();
// (period code, shown flag) of the built-in cycle in order.
const std::vector<std::pair<int32_t, int32_t>>& GetDefaultPeriodCycle();

// The display name of a hot-key command / a period in the current language.
CString GetHotKeyCommandName(int nId);
CString GetPeriodName(int nPeriod);
