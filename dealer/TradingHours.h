// When the dealer's products trade: the session of each weekday (UTC hours,
// winter and summer as the client's market-hours file gives them), the
// holidays, and the trading days that follow from them. The time-sharing
// history cuts its days with these, so that a day's minutes fall on the
// slots the client lays out for the same day.
#pragma once

#include <cstdint>
#include <string>

namespace dealer {

struct DaySession
{
    int openMinute = 0; // minute of the UTC day
    int closeMinute = 0; // not after the open: the session starts the day before
    bool PastMidnight() const { return closeMinute <= openMinute; }
};

// The session of a product on the trading day that starts at `day` (00:00 UTC).
DaySession SessionOf(const std::string& symbol, uint32_t day);
// The first and the last instant of that day's session (UTC seconds).
uint32_t SessionOpenTime(const DaySession& s, uint32_t day);
uint32_t SessionCloseTime(const DaySession& s, uint32_t day);
bool IsWeekendDay(uint32_t day);
// The holidays the gateway announces (whole UTC days).
bool IsHolidayDay(uint32_t day);
bool IsTradingDay(uint32_t day);
// The trading day (UTC midnight) a time belongs to: it turns at the sessions' close.
uint32_t TradingDayOf(uint32_t t);

// The gateway's holiday list: one day.
constexpr uint32_t kChristmas2026 = 1798156800; // 2026-12-25 00:00 UTC

} // namespace dealer
