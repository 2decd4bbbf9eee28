// Helpers of the history store tests: products in the dictionary, a sink that
// records the history requests, quote records and received batches.
#pragma once

#include "marketdata/Data.h"
#include "marketdata/HistoryRequests.h"
#include "marketdata/KLineData.h"
#include "platform/KDataInterface.h"

#include <cstring>
#include <ctime>
#include <vector>

namespace historytest {

// Registers a product in the shared CData dictionary, where it outlives the calling test. Fields
// not set here stay zero.
inline void AddProduct(DWORD code, const char16_t* symbol, uint8_t kind = 4, int digits = 2)
{
    tagDictRecord r{};
    r.nCodeId = code;
    r.cls[0] = 3;
    r.cls[1] = 2;
    r.cls[2] = kind;
    r.nDigits = digits;
    std::u16string s(symbol);
    // Copies the terminator too, two bytes per unit: "AB" takes 6 bytes. The symbol and its
    // terminator must fit in szSymbol, since the length comes from the input alone.
    std::memcpy(r.szSymbol, s.c_str(), (s.size() + 1) * 2);
    CData::GetInstance()->m_dict.SaveDictItem(code, r);
}

inline void SetDayStart(DWORD code, int hour, int minute)
{
    uint8_t rec[40] = {};
    std::memcpy(rec, &code, 4);
    // The start is held as minutes after midnight, so 9:30 becomes 570; it follows the four code
    // bytes, in host byte order.
    const uint16_t v = uint16_t(hour * 60 + minute);
    std::memcpy(rec + 4, &v, 2);
    CData::GetInstance()->SaveDayStart(rec);
}

// UTC seconds of a calendar time.
inline uint32_t Utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = mo - 1;
    t.tm_mday = d;
    t.tm_hour = h;
    t.tm_min = mi;
    t.tm_sec = s;
    // timegm reads the fields as UTC whatever TZ is set, so the result stays the same inside a
    // ZoneScope. It also normalizes overflow: hour 24 becomes 0:00 of the next day.
    return uint32_t(timegm(&t));
}

inline tagKQuoteRecord Quote(DWORD code, uint32_t time, float price, float curVolume = 1, uint8_t kind = 4)
{
    tagKQuoteRecord r{};
    r.nCodeId = code;
    r.nTime = time;
    r.fPrice = price;
    r.fCurVolume = curVolume;
    r.cls[2] = kind;
    return r;
}

struct RecordingSink : IHistoryRequestSink
{
    // Changes only what IsAvailable reports; requests that still arrive are recorded and answered
    // with 0.
    bool available = true;
    std::vector<tagKKLineRequest> klines;
    std::vector<tagKUptrendRequest> uptrends;
    std::vector<tagKTickRequest> ticks;
    std::vector<tagKCancelRequest> cancels;
    std::vector<tagKClearData> clears;
    bool IsAvailable() const override { return available; }
    int RequestKLine(const tagKKLineRequest& r) override
    {
        klines.push_back(r);
        return 0;
    }
    int RequestUptrend(const tagKUptrendRequest& r) override
    {
        uptrends.push_back(r);
        return 0;
    }
    int RequestTick(const tagKTickRequest& r) override
    {
        ticks.push_back(r);
        return 0;
    }
    int Cancel(const tagKCancelRequest& r) override
    {
        cancels.push_back(r);
        return 0;
    }
    int ClearData(const tagKClearData& r) override
    {
        clears.push_back(r);
        return 0;
    }
};

// Installs the sink for the scope of a test.
struct SinkScope
{
    RecordingSink sink;
    SinkScope() { SetHistoryRequestSink(&sink); }
    // Runs before the sink member is destroyed, so the registered pointer does not dangle. It
    // resets to null rather than to an earlier sink, so an outer scope is not restored after a
    // nested one.
    ~SinkScope() { SetHistoryRequestSink(nullptr); }
};

// A received bar batch in one block (head then bars).
inline std::vector<uint8_t> BarBatch(DWORD code, int period, const std::vector<tagKKLineBatchBar>& bars, int order = 0)
{
    std::vector<uint8_t> block(sizeof(tagKKLineBatchHead) + bars.size() * sizeof(tagKKLineBatchBar));
    tagKKLineBatchHead h{code, period, order, uint32_t(bars.size())};
    std::memcpy(block.data(), &h, sizeof h);
    // An empty vector may return a null data pointer, which memcpy must not receive even for zero
    // bytes; the block is then just the head with count 0.
    if (!bars.empty()) std::memcpy(block.data() + sizeof h, bars.data(), bars.size() * sizeof(tagKKLineBatchBar));
    return block;
}

inline tagKKLineBatchBar Bar(uint32_t t, float o, float h, float l, float c, float v = 10, float a = 100)
{
    return tagKKLineBatchBar{t, o, h, l, c, v, a};
}

// Bars of one period ending at the given times, rising by one a bar.
inline std::vector<tagKKLineBatchBar> Series(uint32_t first, uint32_t step, int count, float start = 100)
{
    std::vector<tagKKLineBatchBar> out;
    for (int i = 0; i < count; ++i) {
        const float p = start + float(i);
        // With start 100, the third bar (i = 2) is stamped first + 2 * step and has open 102, high
        // 102.5, low 101.5 and close 102.25.
        out.push_back(Bar(first + uint32_t(i) * step, p, p + 0.5f, p - 0.5f, p + 0.25f, 10, 100));
    }
    return out;
}

// Sets the process time zone for the scope of a test.
struct ZoneScope
{
    std::string old;
    bool had;
    explicit ZoneScope(const char* tz)
    {
        const char* o = std::getenv("TZ");
        had = o != nullptr;
        // Copied before setenv, which may invalidate the pointer getenv returned.
        if (o) old = o;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~ZoneScope()
    {
        // Separates a TZ that was unset from one set to an empty string, which old alone cannot
        // tell apart.
        if (had)
            setenv("TZ", old.c_str(), 1);
        else
            unsetenv("TZ");
        // Makes the C library reread TZ, so later local time conversions use the restored zone.
        tzset();
    }
};

} // namespace historytest
