// The two K-data libraries as the program calls them: the quote library
// (GetKDataInterface_Market) and the history library (GetKDataInterface).
// Both take one record pointer per request and answer later through the
// callback interface, on a thread of their own. Plain C++, no Qt.
#pragma once

#include <cstdint>

constexpr int kKDataMaxServers = 8;
constexpr int kKDataHostChars = 1024; // host text, terminator included
constexpr int kKDataMaxSubscription = 128; // code ids of one subscription
constexpr int kKDataMaxPageRows = 500;

#pragma pack(push, 1)

// ---- records the program passes to the libraries ----

struct tagKServerEntry
{
    int32_t nKind; // 1 quote server, 2 history server
    char16_t szHost[kKDataHostChars]; // zero-terminated
    int32_t nPort;
};

struct tagKServerList
{
    int32_t nVersion; // 2
    int32_t nValue; // a configuration value, passed through
    int32_t nCount; // entries used (at most kKDataMaxServers)
    tagKServerEntry entries[kKDataMaxServers];
};

// Market page request (quote slot 1).
struct tagKMarketRequest
{
    int32_t nReqId;
    int32_t nKey; // classification key (low three bytes)
    int16_t nColumn;
    int16_t nOrder;
    int16_t nStart;
    int16_t nCount;
    int32_t nReserved; // 0
};

struct tagKCodeKey
{
    int32_t nCodeId;
    int32_t nKey;
};

// Product quote request (quote slot 2): header, then nCount tagKCodeKey.
struct tagKZiXuanRequest
{
    int32_t nReqId;
    int32_t nCount;
    tagKCodeKey entries[1];
};

// Cancel (quote slot 6).
struct tagKCancelRequest
{
    int32_t nKey;
    int32_t nCodeId; // 0 for a page request
    int32_t nReqId;
};

// Subscription (quote slot 13): the first nCount ids of pCodes are used.
struct tagKSubscription
{
    int32_t nReserved; // 0
    int32_t nCount;
    const uint32_t* pCodes;
};

// Time-sharing series (history slot 3).
struct tagKUptrendRequest
{
    int32_t nReqId;
    int32_t nValue;
    int32_t nCodeId;
    int32_t nStartDay;
    int32_t nCount;
};

// Bars (history slot 4).
struct tagKKLineRequest
{
    int32_t nReqId;
    int32_t nValue;
    int32_t nCodeId;
    int32_t nStartTime;
    int32_t nCount; // 32-bit: a year of day bars asks for more than 16 bits hold
    int32_t nPeriod;
    uint32_t nNewestTime; // the newest bar the program holds, 0 = none
};

// Drop a product's series (history slot 12).
struct tagKClearData
{
    int32_t nKind; // 0 bars, 1 time-sharing
    int32_t nPeriod;
    int32_t nCodeId;
};

// ---- records the libraries pass to the callbacks ----

// One quote (notification and market-page row), 104 bytes.
struct tagKQuoteRecord
{
    float fPreClose; // 0
    float fOpen; // 4
    float fHigh; // 8
    float fLow; // 12
    float fPrice; // 16
    float fCurVolume; // 20
    float fVolume; // 24
    float fAmount; // 28
    float fChange; // 32
    float fBuy; // 36
    float fSell; // 40
    uint32_t nValue44; // 44
    uint32_t nValue48; // 48
    uint32_t nTime; // 52, UTC seconds
    uint32_t nValue56; // 56
    uint32_t nValue60; // 60
    float fHighBuy; // 64
    float fLowBuy; // 68
    float fHighSell; // 72 (logged as the current amount)
    uint8_t status76[4]; // 76: status letter of market kind 1; lowest sell otherwise
    uint8_t status80[4]; // 80: status byte of market kind 3
    uint32_t nValue84; // 84
    uint8_t status88[4]; // 88: status byte of market kind 2
    uint8_t cls[4]; // 92: classification bytes 0, 1, 2 (byte 2 the market kind) and 0
    uint32_t nCodeId; // 96
    uint32_t nValue100; // 100
};

// A market page: the head, then nCount rows of tagKQuoteRecord.
struct tagKMarketPageHead
{
    uint32_t nKey;
    uint16_t nColumn;
    uint16_t nOrder;
    uint16_t nStart;
    uint16_t nCount;
};

// One product of the dictionary, 408 bytes.
struct tagKDictRecord
{
    uint32_t nCodeId; // 0
    uint8_t cls[3]; // 4
    uint8_t unused7; // 7
    int32_t nDigits; // 8
    uint16_t nPipRatio; // 12
    uint16_t unused14; // 14
    uint8_t attr1; // 16
    uint8_t attr2; // 17
    char16_t szSymbol[25]; // 18
    char16_t szNameGB[41]; // 68
    char16_t szNameBig5[61]; // 150
    char16_t szNameEn[64]; // 272
    uint64_t nPermission; // 400
};

// Dictionary and past-dictionary batches.
struct tagKDictBatch
{
    uint32_t nCount;
    const tagKDictRecord* pRecords;
};

struct tagKServerTime
{
    uint32_t nTime; // UTC seconds
};

struct tagKServerState
{
    int32_t nState; // 1 connected, 3 data stale, ...
    int32_t nServerType; // 1 quote (stock) server, 2 derivatives
    int32_t nKind; // 0 quote library, 1 history library
};

struct tagKLoginState
{
    int32_t nServerKind;
    int32_t nState; // below 0: refused
    int32_t nUserType;
};

struct tagKDataSourceState
{
    int32_t nConnected;
};

// ---- history records ----

// Ticks (history slot 5): all 32-bit.
struct tagKTickRequest
{
    int32_t nReqId;
    int32_t nKey;
    int32_t nCodeId;
    int32_t nPosition; // -1 the newest
    int32_t nCount; // positive forward, negative backward
    int32_t nLastIndex;
    int32_t nFirstIndex;
};

// Bars received (slot 2): the head, then nCount bars of 28 bytes.
struct tagKKLineBatchHead
{
    uint32_t nCodeId;
    int32_t nPeriod; // a base period
    int32_t nOrder; // 0 oldest first, 1 newest first
    uint32_t nCount;
};
struct tagKKLineBatchBar
{
    uint32_t nTime;
    float fOpen, fHigh, fLow, fClose, fVolume, fAmount;
};

// Ticks received (slot 4): the head, then nCount ticks of 20 bytes.
struct tagKTickBatchHead
{
    uint32_t nCodeId;
    uint32_t nCount;
    int32_t nValue;
};
struct tagKTickBatchTick
{
    uint32_t nTime;
    float fPrice;
    float fVolume;
    int32_t nField4;
    uint32_t nIndex;
};

// One time-sharing day received (slot 7): the head, then nCount points.
struct tagKUptrendDayHead
{
    uint32_t nCodeId;
    uint32_t nDay;
    float fClose;
    int32_t nValues[3];
    int32_t nCount;
};
struct tagKUptrendDayPoint
{
    uint32_t nTime;
    float fPrice;
    float fAverage;
    float fVolume;
};

#pragma pack(pop)

static_assert(sizeof(tagKServerEntry) == 2056);
static_assert(sizeof(tagKMarketRequest) == 20);
static_assert(sizeof(tagKCancelRequest) == 12);
static_assert(sizeof(tagKQuoteRecord) == 104);
static_assert(sizeof(tagKMarketPageHead) == 12);
static_assert(sizeof(tagKDictRecord) == 408);
static_assert(sizeof(tagKKLineRequest) == 28);
static_assert(sizeof(tagKTickRequest) == 28);
static_assert(sizeof(tagKKLineBatchHead) == 16);
static_assert(sizeof(tagKKLineBatchBar) == 28);
static_assert(sizeof(tagKTickBatchHead) == 12);
static_assert(sizeof(tagKTickBatchTick) == 20);
static_assert(sizeof(tagKUptrendDayHead) == 28);
static_assert(sizeof(tagKUptrendDayPoint) == 16);

// The program's side: the libraries call these on their own threads. Each
// takes one record pointer (a null record is ignored and gives 0).
class IKDataCallBack
{
public:
    virtual int OnNotifyMarket(const void* rec, int value) = 0; // 0 quote
    virtual int OnMarketPage(const void* rec, int announce) = 0; // 1 market page
    virtual int OnKLine(const void* rec) = 0; // 2 bars
    virtual int OnPriPriceFeed(const void* rec) = 0; // 3
    virtual int OnTick(const void* rec) = 0; // 4 ticks
    virtual int OnFinance(const void* rec) = 0; // 5
    virtual int OnDict(const void* rec) = 0; // 6 dictionary
    virtual int OnUptrend(const void* rec) = 0; // 7 time-sharing
    virtual int OnServerTime(const void* rec) = 0; // 8
    virtual int OnServerState(const void* rec) = 0; // 9
    virtual int OnBourseInfo(const void* rec) = 0; // 10
    virtual int OnBuySell(const void* rec) = 0; // 11
    virtual int OnSnapshot(const void* rec) = 0; // 12
    virtual int OnLoginState(const void* rec) = 0; // 13
    virtual int OnSpreadInfo(const void* rec) = 0; // 14
    virtual int OnMarketState(const void* rec) = 0; // 15
    virtual int OnSnapshotCount(const void* rec) = 0; // 16
    virtual int OnPastDict(const void* rec) = 0; // 17
    virtual int OnNominalPrice(const void* rec) = 0; // 18
    virtual int OnFairPrice(const void* rec) = 0; // 19
    virtual int OnSettlementPrice(const void* rec) = 0; // 20
    virtual int OnDataSourceState(const void* rec) = 0; // 21
    virtual int OnNetFlow(const void* rec) = 0; // 22
    virtual int OnPackageCount(const void* rec) = 0; // 23
    virtual int OnDayStart(const void* rec) = 0; // 24
    virtual int OnReserved25(const void*) { return 0; }
    virtual int OnReserved26(const void*) { return 0; }
    virtual int OnReserved27(const void*) { return 0; }
    virtual int OnReserved28(const void*) { return 0; }
    virtual ~IKDataCallBack() = default; // 29
    virtual int OnReserved30(const void*) { return 0; }
    virtual int OnReserved31(const void*) { return 0; }
};

// The library's side. Request results are passed back unchanged; answers
// arrive later through the callbacks.
class IKDataInterface
{
public:
    virtual int Initialize(IKDataCallBack* sink, const tagKServerList* servers) = 0; // 0
    virtual int RequestMarket(const tagKMarketRequest* req) = 0; // 1 quote
    virtual int RequestZiXuan(const tagKZiXuanRequest* req) = 0; // 2 quote
    virtual int RequestUptrend(const tagKUptrendRequest* req) = 0; // 3 history
    virtual int RequestKLine(const tagKKLineRequest* req) = 0; // 4 history
    virtual int RequestTick(const void* req) = 0; // 5 history
    virtual int Cancel(const tagKCancelRequest* req) = 0; // 6 both (each its own requests)
    virtual int Reserved7(const void*) { return 0; }
    virtual int Reserved8(const void*) { return 0; }
    virtual int Reserved9(const void*) { return 0; }
    virtual int Login(const char16_t* userName) = 0; // 10
    virtual int Exit() = 0; // 11
    virtual int ClearData(const tagKClearData* req) = 0; // 12 history
    virtual int Subscribe(const tagKSubscription* req) = 0; // 13 quote

protected:
    virtual ~IKDataInterface() = default;
};

// The factories: the history library and the quote library. Null on failure.
// Each returns its library's one interface, which Exit stops and Initialize
// starts again.
IKDataInterface* GetKDataInterface();
IKDataInterface* GetKDataInterface_Market();

// What both libraries check the quote server's certificate against (TLS)
// from their next connect on: a pinned SHA-256 fingerprint (hex) when given,
// else a CA file (PEM, relative to the program folder), else the system's
// CAs. A server that fails is refused and the next one of the list tried.
void SetKDataServerTrust(const char* caFile, const char* pinSha256);

// The token of the account's live trade login, which both libraries send
// with every login from now on: the dealer lets a login under an account's
// name in as the account's only with it, and as a guest without it. Null or
// empty: none (after a logout).
void SetKDataLoginToken(const char* token);
