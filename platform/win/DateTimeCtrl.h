// The date picker control: a date (and time of day) typed or chosen from a
// drop-down calendar.
#pragma once

#include "win/Dialog.h"

#include <cstdint>

class CDateTimeCtrl : public CWnd
{
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    // The picker's moment as UTC seconds of its local date and time.
    BOOL SetTime(int64_t utc);
    int64_t GetTime() const;
    // The date in local time as "%Y-%m-%d".
    CString FormatDate() const;
};
