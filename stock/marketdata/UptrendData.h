// The time-sharing store: one point per trading minute of a day on the
// product's session axis, for one or several days, received from the history
// library and kept current from every notified quote.
#pragma once

#include "win/CString.h"
#include "core/DataBase.h"
#include "core/KLineBar.h"
#include "core/SyncObject.h"
#include "marketdata/CodeCache.h"

#include <map>
#include <memory>
#include <vector>

struct tagKQuoteRecord;
struct tagKUptrendDayHead;
struct tagKLineRequestIds;
struct tagPaneIndicator;
struct tagDictItem;

#pragma pack(push, 1)
struct tagUptrendPoint
{
    uint32_t time; // the end of the point's minute
    float price;
    float average;
    float volume;
    int32_t fifth; // -1 when not set
};
#pragma pack(pop)
static_assert(sizeof(tagUptrendPoint) == 20, "a time-sharing point is 20 bytes");

struct tagUptrendDay
{
    static constexpr int kStoreCapacity = 1540;
    std::vector<tagUptrendPoint> points;
    int32_t nCapacity = 0;
    float fClose = 0;
    float fHigh = 0;
    float fLow = 0;
    float fMaxVolume = 0;
    int32_t nCount = 0;
    uint32_t nDay = 0;
    int32_t nValues[3] = {0, 0, 0};
    // In a caller's copy.
    CString strName2;
    CString strSymbol;
    BYTE cls[4] = {0, 0, 0, 0};
};

struct tagUptrendSeries
{
    static constexpr int kMaxDays = 10;
    tagUptrendDay days[kMaxDays];
    int32_t nDayCount = 0;
    float fClose = 0;
    float fHigh = 0;
    float fLow = 0;
    float fMaxVolume = 0;
};

struct tagUptrendCodeEntry
{
    std::map<uint32_t, std::unique_ptr<tagUptrendDay>> days;
    uint32_t nAccess = 0;
};

class CUptrendData : public CDataBase
{
public:
    static constexpr size_t kMaxCachedCodes = 100;

    CUptrendData();
    ~CUptrendData() override;
    void Clear() override;

    bool SaveUptrend(DWORD codeId, uint32_t day, const tagKUptrendDayHead* rec);
    // May move the record's time back by a minute (the quote of a session's
    // last minute counts for that minute in the stores that follow).
    // dictKind: the product's kind from the dictionary, when the caller has
    // it already (negative: looked up here).
    bool MergeQuote(DWORD codeId, tagKQuoteRecord& rec, int dictKind = -1);
    bool GetUptrend(DWORD codeId, uint32_t day, int count, tagUptrendSeries& series, tagKLineRequestIds* ids, bool ask,
                    bool keepDay = false);
    bool GetOneDay(DWORD codeId, uint32_t day, tagUptrendDay& out);
    void ClearData(DWORD codeId);
    bool ComputeFormula(const CString& name, const tagUptrendSeries& series, tagPaneIndicator& result);
    size_t GetCachedCodeCount();

    CMyCriticalSection m_lock;

private:
    bool GetOneDayLocked(DWORD codeId, uint32_t day, tagUptrendDay& out, const tagDictItem& item);
    CCodeCache<tagUptrendCodeEntry> m_cache{kMaxCachedCodes};
};
