// The trade data store: one process-wide object with everything the trading
// session knows (account, user, group, products, orders, positions, holding
// rows, deals, requests, totals, holidays, trade times, margin levels, trade
// settings) and the queue of commands received from the session library.
//
// Records are kept as shared objects: a window that looked one up keeps a
// std::shared_ptr and the record stays valid for as long as it does, even
// after the store removed or replaced its own entry. Updates of an existing
// entry write into the same object, so holders see the newest values.
//
// Threads: the session library calls the CTradeDataBase operations on its own
// threads (queue push and the session values); everything else runs on the
// GUI thread. The object lock guards the observer list and the queue
// hand-over, the queue lock is always taken after it; the margin levels have a
// lock of their own, never held together with the other two.
#pragma once

#include "core/DataBase.h"
#include "core/SyncObject.h"
#include "marketdata/TradeStoreLink.h"
#include "platform/SessionCommands.h"
#include "platform/TradeRecords.h"

#include <deque>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

struct tagTradeDictInfo;

// Trade change codes posted with WM_USER+1 to the store's observers.
enum ETradeChangeCode : WPARAM
{
    TC_SYMBOL_UPDATE = 152, // lParam symbol id
    TC_SYMBOL_ADD = 153, // lParam symbol id
    TC_SYMBOL_DELETE = 154, // lParam 0
    TC_TRADETIME_UPDATE = 155, // lParam trade-time id
    TC_TRADETIME_ADD = 156, // added or fetched; lParam trade-time id
    TC_TRADETIME_DELETE = 157, // lParam the deleted id
    TC_HOLIDAY_UPDATE = 158, // lParam holiday id
    TC_HOLIDAY_ADD = 159, // added or fetched; lParam holiday id
    TC_ACCOUNT_GROUP = 174, // lParam 0
};

// Kinds of the client's own requests.
enum EOrderRequestKind : DWORD
{
    REQ_MARKET_ORDER = 1,
    REQ_FLASH_ORDER = 2,
    REQ_PENDING_ORDER = 3,
    REQ_MODIFY_ORDER = 4,
    REQ_MARKET_CLOSE = 5,
    REQ_STOP_LOSS_WIN = 7,
    REQ_CANCEL_ORDER = 8,
};

class ITradeRequestSink;

// One open request: request number and kind, who asked (its answers go
// there, whichever window is in front) and, for a close, the position.
struct tagOrderRequest
{
    DWORD nRequest = 0;
    DWORD nKind = 0;
    ITradeRequestSink* pSink = nullptr;
    DWORD nPosition = 0;
};

// An asker still waiting for answers that carry an order or position id
// once its request itself has been answered (a market order's position, a
// close's position and deal).
struct tagAwaitedAnswer
{
    ITradeRequestSink* pSink = nullptr;
    DWORD nKind = 0;
};

// The process-wide request counter (GUI thread only): 256 at start, never
// reset; a sender takes NextRequestNumber(), so the first request is 257.
DWORD& TradeRequestCounterOfContext();
#define g_nRequestCounter (TradeRequestCounterOfContext())
DWORD NextRequestNumber();

// Per-symbol position totals; also the argument of the totals operations.
struct tagSymbolPositionTotals
{
    std::string strSymbol;
    BYTE dr = 0; // argument only: 2 sell, anything else buy; an argument
        // carries its values in the triple of that side
    double buyLots = 0;
    double buyAmount = 0; // sum of open price x lots
    double buyNet = 0;
    double sellLots = 0;
    double sellAmount = 0;
    double sellNet = 0;
};

// The product-block table of the quote board (client ini section "BLOCK").
using CProductBlockTable = std::map<CString, CString>;

class CTradeData : public CTradeDataBase
{
public:
    static CTradeData* GetInstance();
    // Empties and deletes the singleton; the next GetInstance builds a fresh one.
    static void DestroyInstance();

    CTradeData();
    ~CTradeData() override;

    // --- CTradeDataBase (session library side) ---
    void PushCommand(std::unique_ptr<ravn5::CCmdBase> cmd) override;
    std::unique_ptr<ravn5::CCmdBase> PopCommand() override;
    void SetSessionString1(const CString& s) override { m_strSession[0] = s; }
    void SetSessionString3(const CString& s) override { m_strSession[2] = s; }
    void SetSessionString4(const CString& s) override { m_strSession[3] = s; }
    void SetSessionString5(const CString& s) override { m_strSession[4] = s; }
    void OnSessionValue(DWORD) override {}
    void SetSessionInt(LONG value) override { m_nSessionInt = value; }
    void SetSessionTime(int64_t value) override;
    bool ResetAccount() override;
    void ClearLists() override;
    void SetSessionString6(const CString& s) override { m_strSession[5] = s; }
    void SetSessionFlag1(BYTE flag) override { m_bSessionFlag1 = flag; }
    void SetSessionFlag2(BYTE flag) override { m_bSessionFlag2 = flag; }

    const CString& GetSessionString(int n) const { return m_strSession[(n >= 1 && n <= 6) ? n - 1 : 0]; }
    int64_t GetSessionTime() const { return m_nSessionTime; }
    DWORD GetSessionTimeTick() const { return m_nSessionTimeTick; }
    LONG GetSessionInt() const { return m_nSessionInt; }
    size_t GetQueuedCount();
    // Drops every queued command (a reset: they belong to a session that is
    // gone); returns how many.
    size_t DiscardQueuedCommands();

    // --- observers ---
    void AddObserver(HWND hWnd);
    void NotifyObservers(int unused, WPARAM code, LPARAM lParam);

    // --- account, user, group ---
    void ClearAll();
    DWORD GetGroupID() const { return m_account.GroupID; }
    bool UpdateCurrentAccount(const RAVN5_ACCOUNT_INFO& acc);
    void SetCurrentAccount(const RAVN5_ACCOUNT_INFO& acc) { m_account = acc; }
    const RAVN5_ACCOUNT_INFO& GetCurrentAccount() const { return m_account; }
    RAVN5_ACCOUNT_INFO& CurrentAccount() { return m_account; }
    void SetUser(const tagTradeUserInfo& user) { m_user = user; }
    const tagTradeUserInfo& GetUser() const { return m_user; }
    // Stores the account's group. A group with another id than the stored one
    // is a new trading context: its trade times and holidays start empty.
    void SetGroup(const RAVN5_GROUP_INFO& group);
    const RAVN5_GROUP_INFO& GetGroup() const { return m_group; }
    void SetAccountList(const std::vector<RAVN5_ACCOUNT_INFO>& list) { m_accountList = list; }
    const std::vector<RAVN5_ACCOUNT_INFO>& GetAccountList() const { return m_accountList; }
    void UpdateAccountInList(const RAVN5_ACCOUNT_INFO& acc);
    DWORD IsAccountInList(DWORD accId) const;
    void SetAccountSessionID(const CString& id) { m_strAccountSessionID = id; }
    CString GetAccountSessionID() const { return m_strAccountSessionID; }
    void SetBlockTable(const CProductBlockTable& table);
    const CProductBlockTable& GetBlockTable() const { return m_blockTable; }

    // Values kept for the controller and the dispatcher.
    double m_dHoldingNetTotal = 0;
    double m_dHoldingProfitTotal = 0;
    // The margin of all holding rows.
    double m_dHoldingMarginTotal = 0;
    int64_t m_nLastServerTime = 0;
    int64_t m_nFirstServerTime = 0;
    BYTE m_bDictReceived = 0;
    DWORD m_nLoginCompanyId = 1;
    CString m_strLoginText;
    DWORD m_nDealListSize = 0;
    DWORD m_nDealListTotal = 0;
    int64_t m_nDayTimeStamp = 0; // from each today's-deal list answer

    // --- requests ---
    void AddRequest(const tagOrderRequest& req);
    const tagOrderRequest* FindRequest(DWORD number) const;
    void RemoveRequest(DWORD number);
    // The asker of an answered request waits for what carries this order id
    // (a market or one-click order's position) or position id (a close).
    void AwaitOrder(DWORD orderId, const tagAwaitedAnswer& answer);
    void AwaitPosition(DWORD positionId, const tagAwaitedAnswer& answer);
    // Who waits for that order or position id (an open request naming the
    // position counts), or null.
    const tagAwaitedAnswer* FindAwaitedOrder(DWORD orderId) const;
    std::optional<tagAwaitedAnswer> FindAwaitedPosition(DWORD positionId) const;
    // An asker that goes away takes every registration of its own out.
    void ForgetRequestSink(const ITradeRequestSink* sink);

    // --- pending orders ---
    bool AddOrUpdateOrder(const RAVN5_DATA_ORDER* order);
    void DeleteOrder(DWORD id);
    std::shared_ptr<RAVN5_DATA_ORDER> FindOrder(DWORD id) const;
    void ClearOrders();
    const std::map<DWORD, std::shared_ptr<RAVN5_DATA_ORDER>>& GetOrders() const { return m_mapOrders; }

    // --- positions ---
    void AddPosition(const _st_Data2_Pos& pos);
    bool UpdatePosition(DWORD id, const _st_Data2_Pos& pos);
    bool DeletePosition(DWORD id);
    bool GetPositionsCopy(std::map<DWORD, std::shared_ptr<_st_Data2_Pos>>& out) const;
    bool FindPositionByIdText(const CString& idText, _st_Data2_Pos& out) const;
    std::shared_ptr<_st_Data2_Pos> FindPosition(DWORD id) const;
    size_t GetPositionCount() const { return m_mapPositions.size(); }

    // --- holding rows ---
    void AddHoldingRow(std::shared_ptr<RAVN5_CHICANG_INDENT> row);
    void UpdateHoldingRow(const RAVN5_CHICANG_INDENT* row);
    std::shared_ptr<RAVN5_CHICANG_INDENT> FindHoldingRow(const CString& idText) const;
    std::shared_ptr<RAVN5_CHICANG_INDENT> FindHolding(const CString& idText) const { return FindHoldingRow(idText); }
    void DeleteHoldingRow(const CString& idText);
    void ClearHoldingRows();
    void LinkHoldingRows();
    const std::map<CString, std::shared_ptr<RAVN5_CHICANG_INDENT>>& GetHoldingRows() const { return m_mapHoldingRows; }

    // --- deals ---
    bool AddOrUpdateDeal(const RAVN5_DATA_DEAL* deal);
    void ClearDeals();
    std::shared_ptr<RAVN5_DATA_DEAL> FindDeal(DWORD id) const;
    const std::vector<std::shared_ptr<RAVN5_DATA_DEAL>>& GetDealList() const { return m_listDeals; }

    // --- per-symbol position totals ---
    void AddProductInfo(const tagSymbolPositionTotals& arg);
    void DeleteProductInfo(const tagSymbolPositionTotals& arg);
    void ClearOneProductInfo(const std::string& symbol);
    // Forgets a symbol's totals (its last holding row went).
    void RemoveSymbolPositionTotals(const std::string& symbol) { m_mapPositionTotals.erase(symbol); }
    std::shared_ptr<tagSymbolPositionTotals> FindSymbolPositionTotals(const std::string& symbol) const;
    double GetTotalLots() const;

    // --- products and symbol names ---
    int AddProductFromSymbol(const RAVN5_DATA_SYMBOL& sym);
    void MapProduct(std::shared_ptr<tagTradeProduct> product);
    int DeleteProductBySymbolId(DWORD symbolId);
    void ClearProducts();
    std::shared_ptr<tagTradeProduct> FindProduct(const CString& name) const;
    std::shared_ptr<tagTradeProduct> GetProduct(const std::string& name) const;
    std::shared_ptr<tagTradeProduct> FindProductByName(const std::string& name) const;
    std::shared_ptr<tagTradeProduct> FindProductByCString(const CString& name) const;
    std::shared_ptr<tagTradeProduct> GetFirstEnabledProduct() const;
    std::shared_ptr<tagTradeProduct> FindFirstEnabledProduct() const { return GetFirstEnabledProduct(); }
    // A copy of the source-name map (same product objects), for iteration.
    std::map<std::string, std::shared_ptr<tagTradeProduct>> GetProductsCopy() const { return m_mapProductsBySource; }
    // The product of a name as the dealer's orders and symbols carry it: by
    // its display name (mapped), else by its trade name, which differs from
    // the display name when the dealer names its products in words.
    std::shared_ptr<tagTradeProduct> ProductOfTradeName(const std::string& name) const;
    void AddNameMapping(const std::string& a, const std::string& b);
    std::string MapSymbolName(const std::string& name) const;
    std::string MapSymbolNameReverse(const std::string& name) const;

    // --- trade info, digits, pips ---
    bool GetSymbolTradeInfo(DWORD quoteId, tagSymbolTradeInfo& info) const;
    bool GetSymbolTradeInfoByName(tagSymbolTradeInfo& info, const tagTradeDictInfo* dict,
                                  const std::string& name) const;
    int GetDigits(const std::string& name) const;
    int GetQuoteDigits(DWORD quoteId) const;
    int GetPipDigits(DWORD quoteId) const;
    DWORD GetContractSize(const std::string& name) const;
    double GetPointSize(const std::string& name) const;
    double GetPipSize(const std::string& name) const;
    double GetPipsPerUnit(const std::string& name) const;
    std::shared_ptr<RAVN5_DATA_SYMBOL> GetSymbolVolumeLimits(DWORD quoteId, double& minLots, double& maxLots,
                                                             std::vector<double>& presets) const;
    void CalcProfitAtPrice(double& amount, int sideFlag, double price, const std::string& name, double price2) const;

    // --- checks ---
    bool IsQuoteOnlySymbol(DWORD quoteId) const;
    static int ClassifySymbolRecord(const RAVN5_DATA_SYMBOL& sym);
    bool IsSymbolTradable(int* code, const std::string& name) const;
    bool IsProductTradable(const std::string& sourceName, int* code) const;
    bool IsSymbolClosable(const std::string& name) const;
    int CountTradableProducts() const;
    void GetSymbolTradeFlags(const std::string& name, int& enable, int& tradeState) const;
    int GetSymbolEnableState(const std::string& name) const;
    // Whether the trade-server clock lies inside one of the symbol's trading
    // windows (weekday and minute of the day, both ends included).
    bool IsInTradingTime(DWORD symbolId) const;

    // --- names ---
    CString GetShowName(const std::string& name) const;
    CString GetShowNameByLang(const std::string& name, int langType) const;
    CString GetShowNameW(const CString& name) const;
    void GetSymbolNames(const std::string& name, CString& n1, CString& n2, CString& n3) const;

    // --- margin levels (own lock) ---
    void AddMarginLevels(BOOL finished, const std::vector<RAVN5_SYMBOL_MARGIN_LEVEL>& list);
    void BatchUpdateMarginLevels(DWORD symbolId, DWORD keep, const std::vector<RAVN5_SYMBOL_MARGIN_LEVEL>& list);
    void AddMarginLevel(const RAVN5_SYMBOL_MARGIN_LEVEL& level);
    bool UpdateMarginLevel(DWORD uID, const RAVN5_SYMBOL_MARGIN_LEVEL& level);
    void DeleteMarginLevel(DWORD uID);
    void DeleteSymbolMarginLevels(DWORD symbolId);
    void ClearMarginLevels();
    void GetMarginLevels(DWORD symbolId, std::vector<RAVN5_SYMBOL_MARGIN_LEVEL>& out) const;
    double CalcOrderMargin(DWORD quoteId, int sideFlag, double lots) const;
    // USD to the account currency (1:1 in a USD account or without a rate).
    double ConvertFromUsd(double amount) const;

    // The contract specification JSON of a product (see BuildContractSpecJson).
    bool GetSymbolSpecJson(DWORD quoteId, std::string& json) const;

    // --- per-account trade settings ---
    void SaveSymbolDigits(const RAVN5_DATA_SYMBOL& sym) const;

    // --- holidays and trade times ---
    void AddOrUpdateHoliday(const RAVN5_HOLIDAY_INFO* h);
    void ClearHolidays();
    std::shared_ptr<RAVN5_HOLIDAY_INFO> FindHoliday(DWORD id) const;
    const std::vector<std::shared_ptr<RAVN5_HOLIDAY_INFO>>& GetHolidayList() const { return m_listHolidays; }
    void AddOrUpdateTradeTime(const RAVN5_TRADETIME_INFO* t);
    void DeleteTradeTime(DWORD id);
    void ClearTradeTimes();
    std::shared_ptr<RAVN5_TRADETIME_INFO> FindTradeTime(DWORD id) const;
    // A copy of the trade-time list (same record objects) in arrival order.
    std::vector<std::shared_ptr<RAVN5_TRADETIME_INFO>> GetTradeTimeList() const { return m_listTradeTimes; }

private:
    std::shared_ptr<tagTradeProduct> ProductOfMappedName(const std::string& name) const;
    bool TradableSteps(const std::shared_ptr<tagTradeProduct>& product, int* code) const;

    // Received-command queue.
    CMyCriticalSection m_queueLock;
    CMySemaphore m_queueSemaphore;
    std::deque<std::unique_ptr<ravn5::CCmdBase>> m_queue;

    CString m_strSession[6];
    LONG m_nSessionInt = 0;
    int64_t m_nSessionTime = 0;
    DWORD m_nSessionTimeTick = 0;
    DWORD m_nSessionTimeFlags = 0;
    BYTE m_bSessionFlag1 = 0;
    CMyCriticalSection m_objectLock;
    BYTE m_bSessionFlag2 = 0;
    CString m_strAccountSessionID;
    int m_nBase1 = 15;
    CString m_strBase = u"ZQ";
    int m_nBase2 = 1;
    CDataBase m_observers;

    std::map<std::string, std::shared_ptr<tagSymbolPositionTotals>> m_mapPositionTotals;
    RAVN5_ACCOUNT_INFO m_account;
    tagTradeUserInfo m_user;
    RAVN5_GROUP_INFO m_group;
    std::vector<RAVN5_ACCOUNT_INFO> m_accountList;
    std::map<DWORD, std::shared_ptr<_st_Data2_Pos>> m_mapPositions;
    std::map<CString, std::shared_ptr<RAVN5_CHICANG_INDENT>> m_mapHoldingRows;
    std::map<std::string, std::shared_ptr<tagTradeProduct>> m_mapProductsBySource;
    std::map<CString, std::shared_ptr<tagTradeProduct>> m_mapProductsByName;
    std::map<std::string, std::string> m_mapSymbolName;
    std::map<std::string, std::string> m_mapSymbolNameReverse;
    std::map<DWORD, std::shared_ptr<RAVN5_DATA_DEAL>> m_mapDeals;
    std::vector<std::shared_ptr<RAVN5_DATA_DEAL>> m_listDeals;
    std::map<DWORD, std::shared_ptr<RAVN5_DATA_ORDER>> m_mapOrders;
    std::map<DWORD, tagOrderRequest> m_mapRequests;
    std::map<DWORD, tagAwaitedAnswer> m_mapAwaitedOrders;
    std::map<DWORD, tagAwaitedAnswer> m_mapAwaitedPositions;
    std::map<DWORD, std::shared_ptr<RAVN5_HOLIDAY_INFO>> m_mapHolidays;
    std::vector<std::shared_ptr<RAVN5_HOLIDAY_INFO>> m_listHolidays;
    std::vector<std::shared_ptr<RAVN5_TRADETIME_INFO>> m_listTradeTimes;
    std::map<DWORD, std::shared_ptr<RAVN5_TRADETIME_INFO>> m_mapTradeTimes;
    CProductBlockTable m_blockTable;
    mutable CMyCriticalSection m_marginLock;
    std::map<DWORD, RAVN5_SYMBOL_MARGIN_LEVEL> m_mapMarginLevels;
};

// The tradable check by exact source name (no name mapping).
bool IsProductTradable(const std::string& sourceName, int* code);
// The margin of a volume over a symbol's tiers (the highest tier takes the
// whole excess above its lower bound).
double TieredMargin(std::vector<RAVN5_SYMBOL_MARGIN_LEVEL> levels, double volume);
