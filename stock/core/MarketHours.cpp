/*
 * Reads the trading sessions of each market for winter and summer time from an XML file and
 * answers which hours apply to a symbol on a weekday. Loading fills the per-market day lists and
 * code texts of CConfig; a query then picks a list by matching the symbol against those codes and
 * fixed prefixes, and looks up the weekday in it. A generation counter goes up whenever a market's
 * sessions are read, so that derived results can be recognised as stale. Separate helpers compute
 * the daylight saving window and break times down with the server's clock offset.
 */
#include "core/MarketHours.h"

#include "core/Config.h"
#include "core/ConfigInternal.h"
#include "markup/Markup.h"

#include "platform/TextRes.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>

using namespace configdetail;

namespace {

// Indexed by the MZ_ market number, so the order must follow those constants. The same strings are
// the element names looked up in the XML, so changing one stops its sessions from being found.
const char16_t* const kMarketNames[MZ_COUNT] = {
    u"FX", u"Gold", u"CNH", u"USDX", u"USOIL", u"UKOIL", u"GoldX", u"CIF", u"HSI", u"SSI", u"ES", u"YM", u"NQ",
};

// Index into the kept code texts, -1 for the markets matched by prefix.
int CodeSlot(int market)
{
    // The result is the first index into m_strMarketCodes; callers must rule out -1 before using
    // it.
    switch (market) {
    case MZ_FX: return 0;
    case MZ_GOLD: return 1;
    case MZ_CNH: return 2;
    case MZ_USDX: return 3;
    case MZ_GOLDX: return 4;
    default: return -1;
    }
}

// Stays: a provider market data installs at start-up.
ServerClockOffsetFn g_clockOffset = nullptr;

// Text that does not start with a number gives 0, as atoi does.
uint8_t ByteOf(const CString& digits) { return static_cast<uint8_t>(std::atoi(digits.ToUtf8().c_str())); }

bool BeginsWith(const CString& s, const char16_t* prefix) { return s.view().starts_with(prefix); }

} // namespace

const char16_t* GetMarketElementName(int market)
{
    // A number out of range gives an empty string, never null, so the result can be used directly.
    return market >= 0 && market < MZ_COUNT ? kMarketNames[market] : u"";
}

void ParseSessionTime(const CString& text, uint8_t out[3])
{
    // Reads by position and ignores what the separators are: "21:30:00" gives 21, 30, 0. Text
    // shorter than 8 characters leaves all zeros, which cannot be told from midnight.
    out[0] = out[1] = out[2] = 0;
    if (text.GetLength() < 8) return;
    out[0] = ByteOf(text.Left(2));
    out[1] = ByteOf(text.Mid(3, 2));
    out[2] = ByteOf(text.Right(2));
}

namespace {
// 00:00 local time of the n-th Sunday (1 to 4) of the month. The day comes
// from the calendar; only its midnight asks the time zone, since each
// local-time conversion reads the zone's file again.
int64_t NthSundayMidnight(int year, int month, int nth)
{
    using namespace std::chrono;
    // Every month has at least four Sundays, so within this range the day always exists; a fifth
    // might not.
    if (nth < 1 || nth > 4) return 0;
    // For March 2024 and nth 2 this gives the 10th, as the first Sunday is the 3rd.
    const year_month_day day{sys_days{std::chrono::year{year} / std::chrono::month{unsigned(month)} / Sunday[unsigned(nth)]}};
    if (!day.ok()) return 0;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = int(unsigned(day.day()));
    // A negative value lets mktime work out whether daylight saving applies at that midnight.
    t.tm_isdst = -1;
    const time_t when = std::mktime(&t);
    // A failed conversion becomes 0, the same answer as for an nth out of range.
    return when == static_cast<time_t>(-1) ? 0 : static_cast<int64_t>(when);
}
} // namespace

// Gives the window of the year that time falls in, from the second Sunday of March to the first
// Sunday of November: 10 March to 3 November for 2024. Year and midnights both follow the
// machine's time zone. Whether time lies inside the window is left to the caller to compare.
void GetUsDstWindow(int32_t time, int64_t& start, int64_t& end)
{
    const time_t when = static_cast<time_t>(time);
    std::tm local{};
    localtime_r(&when, &local);
    const int year = local.tm_year + 1900;
    start = NthSundayMidnight(year, 3, 2);
    end = NthSundayMidnight(year, 11, 1);
}

namespace {
// Starts at 1, so a reader that begins with a remembered 0 sees a change at its first check.
std::atomic<uint64_t> g_sessionSources{1};
} // namespace

// Pairs with the increment below: a thread that reads the new number also sees what was written
// before it was raised.
uint64_t GetSessionSourcesGeneration() { return g_sessionSources.load(std::memory_order_acquire); }

void NoteSessionSourcesChanged() { g_sessionSources.fetch_add(1, std::memory_order_acq_rel); }

// A plain pointer without locking, so it must be set before other threads ask for times. Null
// means no offset.
void SetServerClockOffsetSource(ServerClockOffsetFn fn) { g_clockOffset = fn; }

namespace {
// Adds the offset in seconds and then breaks the sum down as UTC, so the machine's own zone plays
// no part. With an offset of 7200, time 79200 (Thursday 22:00) becomes Friday 00:00, so weekday
// and hour change together. Time 0 counts as no time and fails.
bool BreakDownWithOffset(int64_t time, std::tm& out)
{
    if (time == 0) return false;
    const time_t when = static_cast<time_t>(time + (g_clockOffset ? g_clockOffset() : 0));
    return gmtime_r(&when, &out) != nullptr;
}
} // namespace

// 0 is Sunday and 6 Saturday; -1 means there was no time to break down.
int GetWeekdayWithOffset(int64_t time)
{
    std::tm t{};
    return BreakDownWithOffset(time, t) ? t.tm_wday : -1;
}

int GetHourWithOffset(int64_t time)
{
    std::tm t{};
    return BreakDownWithOffset(time, t) ? t.tm_hour : -1;
}

int GetMinuteWithOffset(int64_t time)
{
    std::tm t{};
    return BreakDownWithOffset(time, t) ? t.tm_min : -1;
}

// ---------------------------------------------------------------------------

void CConfig::ReadMarketSessions(CMarkup& xml, int market, bool summer)
{
    // A market missing from this season leaves its codes, its list and the generation as they
    // were.
    if (!xml.FindElem(kMarketNames[market])) return;
    const int slot = CodeSlot(market);
    if (slot >= 0) m_strMarketCodes[slot][summer ? 1 : 0] = xml.GetAttrib(u"code");
    // Must be matched by OutOfElem below, or the next market would be searched for among this
    // one's days.
    xml.IntoElem();
    SessionDayList& list = m_sessions[market][summer ? 1 : 0];
    while (xml.FindElem(u"day")) {
        tagSessionDay day;
        ParseSessionTime(xml.GetAttrib(u"UPTREND"), day.uptrend);
        ParseSessionTime(xml.GetAttrib(u"UPTREND2"), day.uptrend2);
        ParseSessionTime(xml.GetAttrib(u"open"), day.open);
        ParseSessionTime(xml.GetAttrib(u"close"), day.close);
        day.week = static_cast<uint8_t>(std::atoi(xml.GetAttrib(u"week").ToUtf8().c_str()));
        list.push_back(day);
    }
    xml.OutOfElem();
    // Raised only after the list is filled, once for each market found.
    NoteSessionSourcesChanged();
}

bool CConfig::LoadMarketTimeZonesFrom(const CString& path)
{
    CMarkup xml;
    if (!xml.Load(path)) return false;
    // True only says that the file could be loaded; without this element no sessions are read.
    if (!xml.FindElem(u"TIMEZONE")) return true;
    xml.IntoElem();
    // FindElem searches onward from the current element, which the loop over the days also relies
    // on, so the sections are looked up in the order they are expected in the file.
    if (xml.FindElem(u"WINTER")) {
        xml.IntoElem();
        for (int m = 0; m < MZ_COUNT; ++m) ReadMarketSessions(xml, m, false);
        xml.OutOfElem();
    }
    if (xml.FindElem(u"SUMMER")) {
        xml.IntoElem();
        for (int m = 0; m < MZ_COUNT; ++m) ReadMarketSessions(xml, m, true);
        xml.OutOfElem();
    }
    // Without a HISTORY element the earlier history time stays.
    if (xml.FindElem(u"HISTORY"))
        m_nHistoryTime = static_cast<int32_t>(std::strtoll(xml.GetAttrib(u"time").ToUtf8().c_str(), nullptr, 10));
    return true;
}

void CConfig::LoadMarketTimeZones()
{
    const char16_t* file = nullptr;
    // The sessions come from the file of the text library's current language; any other type loads
    // nothing.
    switch (CTextRes::GetInstance()->GetLangType()) {
    case 0: file = u"config/gamename.xml"; break;
    case 1: file = u"config/gamename1.xml"; break;
    case 2: file = u"config/gamename2.xml"; break;
    default: return;
    }
    LoadMarketTimeZonesFrom(AppPath(file));
}

void CConfig::GetSessionList(const CString& symbol, SessionDayList& out, bool summer) const
{
    // Three steps follow, and a later match replaces an earlier one. A symbol that matches nowhere
    // leaves out untouched, so callers pass in an empty list.
    if (symbol.IsEmpty()) return;
    const int season = summer ? 1 : 0;
    for (int market : {MZ_FX, MZ_GOLD, MZ_CNH, MZ_USDX, MZ_GOLDX}) {
        // The symbol is searched for inside the market's code text, so part of a listed code
        // matches as well. There is no break: when several markets match, the last one wins.
        if (m_strMarketCodes[CodeSlot(market)][season].Find(symbol.GetString()) >= 0) out = m_sessions[market][season];
    }
    // Symbols containing CLWTI would otherwise match the CL prefix; they keep what the code texts
    // gave. A symbol such as "CLZ4" takes the USOIL sessions whatever was found above.
    if (symbol.Find(u"CLWTI") < 0) {
        if (BeginsWith(symbol, u"CL") || BeginsWith(symbol, u"USOil"))
            out = m_sessions[MZ_USOIL][season];
        else if (BeginsWith(symbol, u"B") || BeginsWith(symbol, u"UKOil"))
            out = m_sessions[MZ_UKOIL][season];
    }
    static const std::pair<const char16_t*, int> kPrefixes[] = {
        {u"CHINA300", MZ_CIF}, {u"HK50", MZ_HSI}, {u"JPN225", MZ_SSI},
        {u"SP500", MZ_ES},     {u"DJ30", MZ_YM},  {u"Tech100", MZ_NQ},
    };
    // Matching is case-sensitive. No prefix here begins another, so their order does not matter.
    for (const auto& [prefix, market] : kPrefixes) {
        if (BeginsWith(symbol, prefix)) {
            out = m_sessions[market][season];
            break;
        }
    }
}

namespace {
void HoursFrom(const SessionDayList& list, uint8_t weekday, uint8_t def, uint8_t& bh, uint8_t& bm, uint8_t& eh,
               uint8_t& em)
{
    // The first entry for the weekday wins. uptrend supplies the beginning and uptrend2 the end,
    // with the seconds dropped; open and close are not used here.
    for (const tagSessionDay& d : list) {
        if (d.week == weekday) {
            bh = d.uptrend[0];
            bm = d.uptrend[1];
            eh = d.uptrend2[0];
            em = d.uptrend2[1];
            return;
        }
    }
    // Without an entry, begin and end are the same full hour: def 3 gives 3:00 to 3:00.
    bh = def;
    bm = 0;
    eh = def;
    em = 0;
}
} // namespace

void CConfig::GetSummerTradingHours(const CString& symbol, uint8_t weekday, uint8_t& bh, uint8_t& bm, uint8_t& eh,
                                    uint8_t& em) const
{
    // Starts empty, so an unknown symbol ends up with the default hour, 3 in summer and 4 in the
    // winter version below.
    SessionDayList list;
    GetSessionList(symbol, list, true);
    HoursFrom(list, weekday, 3, bh, bm, eh, em);
}

void CConfig::GetWinterTradingHours(const CString& symbol, uint8_t weekday, uint8_t& bh, uint8_t& bm, uint8_t& eh,
                                    uint8_t& em) const
{
    SessionDayList list;
    GetSessionList(symbol, list, false);
    HoursFrom(list, weekday, 4, bh, bm, eh, em);
}
