#include "dealer/TradingHours.h"

#include <ctime>

namespace dealer {

namespace {

// 00:00 UTC of the n-th Sunday of a month.
int64_t NthSunday(int year, int month, int n)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = 1;
    const int64_t first = int64_t(timegm(&t));
    const int wd = int((first / 86400 + 4) % 7); // 0 Sunday
    return first + int64_t((7 - wd) % 7 + 7 * (n - 1)) * 86400;
}

// Summer hours between the second Sunday of March and the first of November.
bool IsSummer(uint32_t day)
{
    const time_t when = time_t(day);
    std::tm t{};
    gmtime_r(&when, &t);
    const int year = t.tm_year + 1900;
    return int64_t(day) >= NthSunday(year, 3, 2) && int64_t(day) < NthSunday(year, 11, 1);
}

bool StartsWith(const std::string& s, const char* p) { return s.rfind(p, 0) == 0; }

bool InList(const std::string& symbol, const char* list) { return std::string(list).find(symbol) != std::string::npos; }

} // namespace

DaySession SessionOf(const std::string& symbol, uint32_t day)
{
    const bool summer = IsSummer(day);
    const int wd = int((day / 86400u + 4u) % 7u); // 0 Sunday
    auto hm = [](int h, int m) { return h * 60 + m; };
    DaySession s{hm(summer ? 3 : 4, 0), hm(summer ? 3 : 4, 0)}; // the whole day when nothing names the product
    if (symbol.empty() || wd == 0 || wd == 6) return s;
    const DaySession metals{hm(summer ? 22 : 23, 0), hm(summer ? 21 : 22, 0)};
    const DaySession fx{hm(summer ? 21 : 22, 0), hm(summer ? 21 : 22, 0)};
    if (InList(symbol, "EURUSD,GBPUSD,USDJPY,AUDUSD,USDCHF,USDCAD,NZDUSD,EURJPY,GBPJPY,EURGBP")) s = fx;
    // The index futures, US crude and gas the client's file lists with gold.
    if (InList(symbol, "XAUUSD,XAGUSD,GOLD,SILVER,US30,US500,NAS100,JP225,USOIL,NGAS")) s = metals;
    if (InList(symbol, "USDCNH")) s = fx;
    if (InList(symbol, "USDX,DXY")) s = metals;
    if (InList(symbol, "XAUCNH,XAGCNH")) s = metals;
    if (symbol.find("CLWTI") == std::string::npos) {
        if (StartsWith(symbol, "CL") || StartsWith(symbol, "USOil"))
            s = metals;
        else if (StartsWith(symbol, "B") || StartsWith(symbol, "UKOil"))
            s = DaySession{hm(summer ? 0 : 1, 0), hm(summer ? 21 : 22, 0)};
    }
    if (StartsWith(symbol, "CHINA300")) s = DaySession{hm(1, 0), hm(20, 45)};
    else if (StartsWith(symbol, "HK50")) s = DaySession{hm(1, 15), hm(19, 0)};
    else if (StartsWith(symbol, "JPN225") || StartsWith(symbol, "SP500") || StartsWith(symbol, "DJ30") ||
             StartsWith(symbol, "Tech100"))
        s = metals;
    return s;
}

uint32_t SessionOpenTime(const DaySession& s, uint32_t day)
{
    return day + uint32_t(s.openMinute) * 60u - (s.PastMidnight() ? 86400u : 0u);
}

uint32_t SessionCloseTime(const DaySession& s, uint32_t day) { return day + uint32_t(s.closeMinute) * 60u; }

bool IsWeekendDay(uint32_t day)
{
    const int wd = int((day / 86400u + 4u) % 7u);
    return wd == 0 || wd == 6;
}

bool IsHolidayDay(uint32_t day) { return day / 86400u * 86400u == kChristmas2026; }

uint32_t TradingDayOf(uint32_t t)
{
    // Every session closes at 22:00 UTC in winter and 21:00 in summer; the
    // next trading day starts then, not while today's session still runs.
    const uint32_t day = t / 86400u * 86400u;
    return t >= day + uint32_t(IsSummer(day) ? 21 : 22) * 3600u ? day + 86400u : day;
}

bool IsTradingDay(uint32_t day) { return !IsWeekendDay(day) && !IsHolidayDay(day); }

} // namespace dealer
