// The day's live-room programme schedule: the "livelist" file fetched into
// the program folder, the programme on now and the one that starts next, and
// the one-shot timer that hands the live room each programme at its start
// minute. Minutes count from midnight of the schedule clock, the quote
// server's clock shown as UTC+8 whatever the computer's time zone.
#pragma once

#include "win/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct tagLiveItem
{
    std::string strStart; // "startTime": hh:mm
    std::string strEnd; // "endTime": hh:mm
    std::string strLecturer; // never empty in a stored entry
    std::string strTitle;
    int nStartMinute = 0;
    int nEndMinute = 0;
};

// What the schedule asks of the live room (the controller forwards it to the
// trade windows).
class ILiveRoom
{
public:
    virtual ~ILiveRoom() = default;
    virtual bool HasWindow() const = 0;
    virtual bool IsVisible() const = 0;
    // Placement, display mode 0, layout, to the top, shown.
    virtual void ShowLiveRoom() = 0;
    // Display mode 0, layout, then the programme with both flags 1.
    virtual void ShowProgramme(const tagLiveItem& item) = 0;
};

class CLiveSchedule
{
public:
    // The download request number of the schedule file.
    static constexpr int kRequestId = 201;
    // A day's programmes take a few KiB: a longer answer or file is no schedule.
    static constexpr size_t kMaxLiveListBytes = size_t(256) << 10;

    // Tests: the quote-server clock (seconds; default GetQuoteServerTime) and
    // the folder of the file (default the program folder).
    void SetClock(std::function<uint32_t()> clock) { m_clock = std::move(clock); }
    void SetFolder(const std::string& folder) { m_strFolder = folder; }

    // A finished download (0x4C8). Returns the milliseconds to arm the
    // schedule timer with, 0 to leave it as it is.
    UINT OnDownloaded(WPARAM result, LPARAM requestId, ILiveRoom& room);
    // The schedule timer fired (the caller has stopped it). Returns the
    // milliseconds to arm it again with, 0 for none.
    UINT OnTimer(ILiveRoom& room);

    bool LoadLiveList();
    // Appends the programmes of a valid schedule text.
    bool ParseLiveList(const std::string& text);
    static int ParseClockMinutes(const std::string& text);
    int CurrentScheduleMinute() const;
    bool FindCurrentProgramme(tagLiveItem& item) const;
    bool FindNextProgramme(tagLiveItem& item) const;

    const std::vector<tagLiveItem>& GetSchedule() const { return m_schedule; }
    const tagLiveItem& GetPending() const { return m_pending; }

private:
    UINT DelayTo(const tagLiveItem& next) const;

    std::vector<tagLiveItem> m_schedule;
    tagLiveItem m_pending;
    std::function<uint32_t()> m_clock;
    std::string m_strFolder;
};
