// Market time zones and session hours: the day entries read from the
// market-hours file and the time helpers of the time-sharing day.
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <vector>

// One day entry: 13 bytes.
#pragma pack(push, 1)
struct tagSessionDay
{
    uint8_t uptrend[3] = {}; // begin of the time-sharing day: hour, minute, second
    uint8_t uptrend2[3] = {}; // end of the time-sharing day
    uint8_t week = 0; // weekday the entry applies to
    uint8_t open[3] = {};
    uint8_t close[3] = {};
};
#pragma pack(pop)
static_assert(sizeof(tagSessionDay) == 13, "session-day record is 13 bytes");

using SessionDayList = std::vector<tagSessionDay>;

// Markets in file order.
enum EMarketZone : int
{
    MZ_FX = 0,
    MZ_GOLD,
    MZ_CNH,
    MZ_USDX,
    MZ_USOIL,
    MZ_UKOIL,
    MZ_GOLDX,
    MZ_CIF,
    MZ_HSI,
    MZ_SSI,
    MZ_ES,
    MZ_YM,
    MZ_NQ,
    MZ_COUNT
};
// The element name of a market ("FX", "Gold", ...).
const char16_t* GetMarketElementName(int market);

// "hh:mm:ss": hour from the first two characters, minute from the two after
// the first three, second from the last two; a text shorter than 8
// characters gives 0, 0, 0.
void ParseSessionTime(const CString& text, uint8_t out[3]);

// For the year of the time in local time: start = 00:00 local time of the
// second Sunday of March, end = 00:00 local time of the first Sunday of
// November.
void GetUsDstWindow(int32_t time, int64_t& start, int64_t& end);

// A count raised after any change of what a product's trading session is
// worked out from (the market hours read from the configuration, the
// dictionary, the day-start table). Whoever keeps a session between quotes
// compares it with the count it was worked out under. Any thread.
uint64_t GetSessionSourcesGeneration();
void NoteSessionSourcesChanged();

// The server-clock offset (seconds, server minus local clock) is kept by the
// market data layer; it registers its getter here. Without one the offset is 0.
using ServerClockOffsetFn = int32_t (*)();
void SetServerClockOffsetSource(ServerClockOffsetFn fn);
// -1 for time 0; else the weekday (0 Sunday), hour or minute of time plus
// the server-clock offset, broken down as GMT.
int GetWeekdayWithOffset(int64_t time);
int GetHourWithOffset(int64_t time);
int GetMinuteWithOffset(int64_t time);
