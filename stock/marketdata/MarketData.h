// Quote store: the latest quote of every product, the server-sorted pages of
// each classification, the last snapshot and the marks of products whose
// quote changed since the last flush (one code 1 and one code 11 per marked
// product at each flush of the main frame's 500 ms timer).
#pragma once

#include "core/DataBase.h"
#include "core/SyncObject.h"
#include "platform/KDataInterface.h"

#include <array>
#include <functional>
#include <map>
#include <unordered_map>
#include <memory>
#include <vector>

// A window's record of its quote requests.
struct tagRequester
{
    int32_t nReqId = 0; // outstanding request, 0 when none
    int32_t nKey = 0; // classification key of that request
    int32_t nNextId = 0; // id of the next request
};

// The process-wide request counter of the stores (starts at 1).
int32_t NextRequestId();

// The row readers get: 34 quote slots (1-based, floats and a time), then the
// product's texts and classification.
struct tagQuote
{
    uint32_t slots[34];
    DWORD nCodeId = 0;
    CString strName; // dictionary display name
    CString strSymbol; // dictionary symbol
    int32_t nValue = 0;
    int32_t nFilled = 0;
    int32_t nPosition = 0;
    int32_t nValue2[2] = {0, 0};
    BYTE cls[4] = {0, 0, 0, 0};
    int32_t nValue3[3] = {0, 0, 0};

    tagQuote() { std::fill(std::begin(slots), std::end(slots), 0u); }
    float F(int slot) const;
    void SetF(int slot, float v);
    uint32_t U(int slot) const { return slots[slot - 1]; }
    void SetU(int slot, uint32_t v) { slots[slot - 1] = v; }
    DWORD ClassKey() const { return DWORD(cls[0]) | DWORD(cls[1]) << 8 | DWORD(cls[2]) << 16; }
};

// Resets a row: quote slots 0xFF, the rest 0.
void InitMarketRecord(tagQuote& row);

struct tagMarketPage
{
    tagQuote rows[kKDataMaxPageRows];
    int32_t nCount = 0;
};

// Where the quote store passes each notified quote on (the trade-detail,
// time-sharing and K-line stores register here).
struct tagQuoteForwarding
{
    std::function<void(DWORD code, const tagKQuoteRecord& rec)> addTick;
    // May move the record's time back by a minute for the consumers after it.
    // The product's kind as the dictionary gives it, looked up once per quote.
    std::function<void(DWORD code, tagKQuoteRecord& rec, int dictKind)> updateUptrend;
    std::function<void(DWORD code, const tagKQuoteRecord& rec)> updateKLine;
    // A market reset of a group of classifications drops their ticks.
    std::function<void(int group)> dropTicksOfGroup;
};

// The favourites blocks, as the favourites store offers them.
class IFavouriteBlocks
{
public:
    virtual ~IFavouriteBlocks() = default;
    virtual std::vector<DWORD> GetBlockCodes(DWORD block) = 0;
};

class CMarketData : public CDataBase
{
public:
    CMarketData();
    ~CMarketData() override;

    enum
    {
        MODE_PAGE = 1,
        MODE_NOTIFY = 2
    };

    bool SaveOneMarket(DWORD codeId, const tagKQuoteRecord& rec, int mode);
    bool AddOneMarket(DWORD codeId, const tagKQuoteRecord& rec);
    bool GetOneMarket(DWORD codeId, tagQuote& row, tagRequester* requester, bool request);
    void GetMarketPage(DWORD key, int column, int order, int start, int count, tagMarketPage& page,
                       tagRequester* requester, bool request);
    void GetSortedMarkets(DWORD block, DWORD key, int column, int order, int first, tagMarketPage& page,
                          tagRequester* requester, bool request);
    // The favourites block of that name (the favourites store of the central store).
    void GetSortedMarkets(const CString& blockName, DWORD key, int column, int order, int first,
                          tagMarketPage& page, tagRequester* requester, bool request);
    // Page arrival (callback slot 1): the head, then its rows.
    void OnMarketPage(const tagKMarketPageHead& head, const tagKQuoteRecord* rows, bool announce);
    void SaveSnapshot(DWORD codeId, const void* record84);
    void SaveFinance(const void* record);
    void SaveNominalPrice(DWORD codeId, const void* record);
    void SaveFairPrice(DWORD codeId, const void* record);
    void SaveSettlementPrice(DWORD codeId, const void* record);
    void MarkChanged(DWORD codeId);
    void FlushChanged();
    void FlushChangedQuotes() { FlushChanged(); }
    void NotifyReset();
    void CancelProductRequest(DWORD codeId);
    void Clear() override;

    // Last price of a stored quote; false when none.
    bool GetLastPrice(DWORD codeId, double& price);
    bool GetSnapshot(DWORD& codeId, std::array<BYTE, 136>& out);

    void SetForwarding(tagQuoteForwarding f) { m_forward = std::move(f); }
    const tagQuoteForwarding& Forwarding() const { return m_forward; }
    void SetFavouriteBlocks(IFavouriteBlocks* p) { m_favourites = p; }

    // Runs under the quote lock (the central store's position index is written
    // under it).
    template <class F>
    void WithQuoteLock(F&& f)
    {
        CMyAutoLock lock(&m_quoteLock);
        f();
    }

private:
    using Block = std::array<uint32_t, 34>;
    void FillRowFromBlock(tagQuote& row, const Block& b) const;
    void Derive(tagQuote& row) const;
    void SortRows(tagQuote* rows, size_t n, DWORD key, int column, int order, bool special) const;
    void SortedMarketsOf(const std::vector<DWORD>& codes, DWORD key, int column, int order, int first,
                         tagMarketPage& page, tagRequester* requester, bool request);

    std::map<DWORD, std::unique_ptr<Block>> m_quotes;
    std::map<DWORD, std::map<uint16_t, std::map<int32_t, DWORD>>> m_pageCache;
    CMyCriticalSection m_quoteLock;
    std::vector<tagQuote> m_work;
    std::array<BYTE, 136> m_snapshot{};
    DWORD m_nSnapshotCode = 0;
    // Products whose quote changed since the last flush. Guarded by the quote
    // lock: a quote is stored and marked in one hold of it (the quote
    // library's thread), and the flush (the GUI thread's timer) takes the
    // marks out under it and announces them after letting it go.
    std::unordered_map<DWORD, int32_t> m_marks;
    void MarkChangedLocked(DWORD codeId) { m_marks[codeId] = 1; }
    tagQuoteForwarding m_forward;
    IFavouriteBlocks* m_favourites = nullptr;
};
