// When a product trades on a given day: its session (from the day-start
// table, the fixed session before the history cut-over, or the market hours of
// the configuration), the intraday axis of one-minute points, and the
// conversions between a time and its index on that axis. All times are UTC
// seconds; session hours are UTC hours.
#pragma once

#include "win/WinTypes.h"

#include <cstdint>

#pragma pack(push, 1)
struct tagTradingSession
{
    int32_t nValue = 0; // the product's price digits, or 2 for a day-start session
    int32_t nCount = 1; // always one session
    uint8_t openMinute = 0;
    uint8_t openHour = 0;
    uint8_t closeMinute = 0;
    uint8_t closeHour = 0;

    int OpenMinuteOfDay() const { return openHour * 60 + openMinute; }
    int CloseMinuteOfDay() const { return closeHour * 60 + closeMinute; }
    // Close not after open: the session runs past midnight (equal: 24 hours).
    bool PastMidnight() const { return CloseMinuteOfDay() <= OpenMinuteOfDay(); }
    bool IsValid() const { return openHour <= 23 && closeHour <= 23 && openMinute <= 59 && closeMinute <= 59; }
};
#pragma pack(pop)
static_assert(sizeof(tagTradingSession) == 12, "a trading session is 12 bytes");

// The session of a product at time t (0: no particular day). Always true.
bool GetTradingSession(uint32_t t, DWORD codeId, tagTradingSession& out);
// As GetTradingSession, but times before mid-July 2011 use the day-start
// session (the old servers' day). Always true.
// The session is kept per product and thread for the run of times that
// share it, until the market hours, the dictionary, the day-start table, the
// cut-over or the machine's time zone change.
bool GetSessions(DWORD codeId, tagTradingSession& out, uint32_t t);
// The product's day start from the day-start table (false: none), kept as
// the sessions are.
bool GetProductDayStart(DWORD codeId, int& hour, int& minute);
// Off: every session is worked out afresh (to compare the kept ones with).
void SetKeepSessions(bool keep);

// Points on the axis of one session; 0 for a session with bytes out of range.
int SessionPointCount(const tagTradingSession& s);
int GetSessionPointCount(DWORD codeId, uint32_t t);
// Both ends included; seconds are dropped.
bool IsInSession(uint32_t t, const tagTradingSession& s);
bool IsOutsideSessions(DWORD codeId, uint32_t t, uint32_t sessionTime);
// -1 outside the session.
int GetMinuteIndex(DWORD codeId, uint32_t t, uint32_t sessionTime = 0);
uint32_t GetTimeOfMinuteIndex(uint32_t dayStart, DWORD codeId, int index, uint32_t t = 0);
// The two conversions on a session already looked up (for loops over a day):
// the index of t (-1 outside), and the time of an index (0 beyond the axis).
int MinuteIndexInSession(const tagTradingSession& s, uint32_t t);
uint32_t TimeOfIndexInSession(uint32_t dayStart, const tagTradingSession& s, int index, bool minusOneDay);
// The client ini switch "uptrend-1day" of "FUNCCTL" (default on).
bool IsUptrendMinusOneDay();
uint32_t GetSessionStart(DWORD codeId, uint32_t t, uint32_t sessionTime = 0);
uint32_t GetSessionEnd(DWORD codeId, uint32_t dayStart, uint32_t t = 0);
// Local midnight (machine time zone) of t's local date, and t's local minute.
uint32_t LocalDayStart(uint32_t t);
int GetLocalMinute(uint32_t t);
// The trading day of t: (t + "timespan-foreign") floored to a whole UTC day.
uint32_t GetTradingDay(uint32_t t, DWORD codeId = 0);
// "timespan-foreign" of the client ini, in seconds (kept between writes).
int32_t GetTradingDayShift();
