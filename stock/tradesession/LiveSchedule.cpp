#include "tradesession/LiveSchedule.h"

#include "tradesession/JsonAnswer.h"

#include "core/StringConv.h"
#include "marketdata/Data.h"
#include "win/AppFolder.h"
#include "win/Files.h"

#include <json/reader.h>
#include <json/value.h>

#include <cstdlib>
#include <ctime>
#include <memory>

namespace {

constexpr uint32_t kScheduleZoneSeconds = 8 * 3600;
constexpr int kMinutesPerDay = 24 * 60;

std::string LiveTextOf(const Json::Value& obj, const char* key)
{
    const Json::Value& v = obj[key];
    return v.isString() ? v.asString() : std::string();
}

// Both ends included. A programme whose end lies before its start runs over
// midnight: it is on from its start to the end of the day and from midnight
// to its end.
bool LiveIsOn(const tagLiveItem& item, int now)
{
    if (item.nStartMinute <= item.nEndMinute) return item.nStartMinute <= now && now <= item.nEndMinute;
    return now >= item.nStartMinute || now <= item.nEndMinute;
}

} // namespace

int CLiveSchedule::ParseClockMinutes(const std::string& text)
{
    auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    auto at = [&](size_t i) { return text[i] - '0'; };
    // "HH?MM": the hours in the first two characters, the minutes in the two
    // after the separator.
    if (text.size() >= 5) return std::atoi(text.substr(0, 2).c_str()) * 60 + std::atoi(text.substr(3, 2).c_str());
    // "H:MM": one digit of hours ("9:05" is five past nine, not midnight).
    if (text.size() == 4 && digit(0) && text[1] == ':' && digit(2) && digit(3)) return at(0) * 60 + at(2) * 10 + at(3);
    return 0;
}

int CLiveSchedule::CurrentScheduleMinute() const
{
    // The schedule is read right after the trade login, which may come
    // before the quote server has told its time: until it has, the
    // computer's clock stands in (the quote clock would count from nothing,
    // and every programme would seem over).
    const uint32_t server = m_clock ? m_clock()
        : IsQuoteServerTimeKnown()  ? GetQuoteServerTime()
                                    : static_cast<uint32_t>(std::time(nullptr));
    const time_t t = static_cast<time_t>(static_cast<uint32_t>(server + kScheduleZoneSeconds));
    std::tm tmUtc{};
    gmtime_r(&t, &tmUtc);
    return tmUtc.tm_hour * 60 + tmUtc.tm_min;
}

bool CLiveSchedule::ParseLiveList(const std::string& text)
{
    Json::Value root;
    if (!ReadJsonAnswer(text, root)) return false;
    // A missing "result" reads as 0.
    const Json::Value& result = root["result"];
    // (An integer past the signed range is not 0 either; reading it signed would throw.)
    if (!result.isNull() && (!result.isInt64() || result.asInt64() != 0)) return false;
    const Json::Value& data = root["data"];
    if (data.isNull()) return false;
    if (!data.isArray()) return true;
    for (const Json::Value& el : data) {
        if (!el.isObject()) continue;
        tagLiveItem item;
        item.strLecturer = LiveTextOf(el, "lecturer");
        if (item.strLecturer.empty()) continue;
        item.strStart = LiveTextOf(el, "startTime");
        item.strEnd = LiveTextOf(el, "endTime");
        item.strTitle = LiveTextOf(el, "title");
        item.nStartMinute = ParseClockMinutes(item.strStart);
        item.nEndMinute = ParseClockMinutes(item.strEnd);
        m_schedule.push_back(std::move(item));
    }
    return true;
}

bool CLiveSchedule::LoadLiveList()
{
    const std::string folder = m_strFolder.empty() ? GetAppFolderUtf8() : m_strFolder;
    std::string bytes;
    if (!ReadFileBytes(folder + "livelist", bytes, kMaxLiveListBytes)) return false;
    std::string text;
    if (!Utf8ToAnsi(bytes.data(), bytes.size(), text)) text = bytes;
    return ParseLiveList(text);
}

bool CLiveSchedule::FindCurrentProgramme(tagLiveItem& item) const
{
    const int now = CurrentScheduleMinute();
    for (const tagLiveItem& it : m_schedule)
        if (LiveIsOn(it, now)) {
            item = it;
            return true;
        }
    return false;
}

bool CLiveSchedule::FindNextProgramme(tagLiveItem& item) const
{
    const int now = CurrentScheduleMinute();
    const tagLiveItem* best = nullptr;
    for (const tagLiveItem& it : m_schedule)
        if (it.nStartMinute > now && (!best || it.nStartMinute < best->nStartMinute)) best = &it;
    if (!best) return false;
    item = *best;
    return true;
}

UINT CLiveSchedule::DelayTo(const tagLiveItem& next) const
{
    const int minutes = next.nStartMinute - CurrentScheduleMinute();
    return minutes > 0 && minutes < kMinutesPerDay ? static_cast<UINT>(minutes) * 60000u : 0u;
}

UINT CLiveSchedule::OnDownloaded(WPARAM result, LPARAM requestId, ILiveRoom& room)
{
    if (requestId != kRequestId) return 0;
    // A failed download leaves whatever file lay there before (or nothing):
    // the schedule in force stays as it is.
    if (result == 0) return 0;
    m_schedule.clear();
    if (!LoadLiveList()) return 0;
    tagLiveItem current, next;
    const bool hasCurrent = FindCurrentProgramme(current);
    const bool hasNext = FindNextProgramme(next);
    if (!hasCurrent && !hasNext && room.HasWindow()) room.ShowLiveRoom();
    if (!hasNext) return 0;
    m_pending = next;
    return DelayTo(next);
}

UINT CLiveSchedule::OnTimer(ILiveRoom& room)
{
    tagLiveItem next;
    const bool hasNext = FindNextProgramme(next);
    const UINT delay = hasNext ? DelayTo(next) : 0;
    // The programme that starts now is the one the timer was armed for.
    if (room.HasWindow() && !room.IsVisible()) room.ShowProgramme(m_pending);
    if (hasNext) m_pending = next;
    return delay;
}
