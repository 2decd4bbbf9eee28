// The trade-by-trade store: ticks received from the history library by their
// sequence index, ticks appended from notified quotes in between, windows of
// ticks (optionally filtered by volume) for the tick lists and the tick chart,
// and indicators over ticks.
#pragma once

#include "win/CString.h"
#include "core/DataBase.h"
#include "core/KLineBar.h"
#include "core/SyncObject.h"
#include "marketdata/CodeCache.h"
#include "marketdata/TickMap.h"

#include <map>
#include <memory>
#include <vector>

struct tagKQuoteRecord;
struct tagKTickBatchHead;
struct tagKLineRequestIds;
struct tagPaneIndicator;

#pragma pack(push, 1)
struct tagTick
{
    uint32_t time = 0;
    float price = 0;
    float volume = 0;
    int32_t field4 = 0;
    int32_t field5 = 0; // the from-quotes flag in the store; the tick's index in a window
};
#pragma pack(pop)
static_assert(sizeof(tagTick) == 20, "a tick is 20 bytes");

struct tagTickSeries
{
    std::vector<tagTick> buffer;
    int32_t nCapacity = 0;
    int32_t nWindowStart = 0;
    int32_t nFirstValid = 0;
    int32_t nWindowCount = 0;
    int32_t nTotal = 0;
    uint32_t nNewestIndex = 0;
    CString strName2;
    CString strSymbol;
    BYTE cls[4] = {0, 0, 0, 0};
    // What the store last put here for a newest-first window, so that the
    // next such fetch of the same product only appends the ticks added since
    // (the store's own notes: nothing else reads or writes them).
    struct tagFilled
    {
        DWORD nCodeId = 0;
        uint64_t nStamp = 0; // the store's change count then (0: nothing filled)
        int nWant = 0;
        int32_t nWindowStart = 0, nFirstValid = 0, nWindowCount = 0, nTotal = 0;
        uint32_t nNewest = 0;
    } filled;
};

struct tagTickCodeEntry
{
    CTickMap<tagTick> ticks; // by sequence index
    uint32_t nFirstReceived = 0;
    uint32_t nNewestReceived = 0;
    uint32_t nNewest = 0;
    uint32_t nAccess = 0;
    // The trading day of the newest tick stored (0: none yet): a quote of a
    // later day drops the ticks of the days before it.
    uint32_t nDay = 0;
    // Set by the first received page: quote ticks stored before it were
    // numbered from nothing, later ones on from the server's numbers.
    bool bNumbered = false;
};

class CDetailData : public CDataBase
{
public:
    static constexpr size_t kMaxCachedCodes = 100;
    // A fast market brings millions of ticks a day; a chart shows some
    // thousands at most, and older ones are asked of the server page by page
    // as a chart goes back to them. A product keeps its newest ones: past
    // the bound and a margin (so that the windows fetch afresh once in many
    // quotes, not at each), the oldest go.
    static constexpr size_t kMaxTicksHeld = 20000;
    static constexpr size_t kTicksOverBound = 4096;

    CDetailData();
    ~CDetailData() override;
    void Clear() override;

    bool GetOneDetail(DWORD codeId, int32_t position, int count, tagTickSeries& series, tagKLineRequestIds* ids,
                      bool ask, double lowVolume = 0, double highVolume = 0);
    bool SaveTicks(DWORD codeId, const tagKTickBatchHead* batch);
    bool IsOutOfDate(DWORD codeId, const tagKTickBatchHead* batch);
    bool AddQuoteTick(DWORD codeId, const tagKQuoteRecord* rec);
    void DropProduct(DWORD codeId);
    void DropMarketKind(int kind);
    bool ComputeFormula(const CString& name, const tagTickSeries& series, int firstIndex, int endIndex,
                        tagPaneIndicator& result);
    void RequestTicks(DWORD classKey, DWORD codeId, int32_t position, int count, tagKLineRequestIds* ids,
                      int32_t lastIndex, int32_t firstIndex);
    void DropQuoteTail(tagTickCodeEntry& entry);
    // Drops the product's ticks of trading days before the given one.
    void DropDaysBefore(tagTickCodeEntry& entry, uint32_t day);
    // Drops the oldest ticks of a product holding more than the bound.
    void KeepBound(tagTickCodeEntry& entry);

    // A copy of a product's entry (tests, tools); false when none.
    bool GetEntry(DWORD codeId, tagTickCodeEntry& out);

    CMyCriticalSection m_lock;

private:
    CCodeCache<tagTickCodeEntry> m_cache{kMaxCachedCodes};
    std::vector<tagKLineBar> m_bars;
    int32_t m_nRefill = 0;
    uint32_t m_nRefillIndex = 0;
    // Counts every change of the store other than a tick appended at the end
    // of a product (received pages, dropped tails and products, a new entry):
    // a window filled before such a change is fetched again in full.
    uint64_t m_nStamp = 1;
    // The newest-first window of a product that only grew by appended ticks
    // since the series was filled: its ticks move up by as many places and
    // the new ones are copied at the end. False when a full fetch is needed.
    bool AppendToWindow(DWORD codeId, const tagTickCodeEntry& e, int want, tagTickSeries& series);
};
