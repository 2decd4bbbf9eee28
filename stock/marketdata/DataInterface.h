// The adapter between the program and the two K-data libraries: it sends
// every request and implements the libraries' callbacks, which store into the
// market stores (each under its own lock) and announce by posted messages.
#pragma once

#include "win/CString.h"
#include "marketdata/MarketData.h"
#include "platform/KDataInterface.h"

#include <map>
#include <vector>

// Reference-counted quote subscriptions (GUI thread only).
class CMarketSubscription
{
public:
    void ChangeCounts(int delta, bool withConversion, DWORD requesterKey, const std::vector<DWORD>& codes);
    // Each AddCodes needs one RemoveCodes with the same flag, key and codes: both go through
    // ChangeCounts and differ just in the sign, so a changed argument can leave a count that is
    // not taken back.
    void AddCodes(bool withConversion, DWORD requesterKey, const std::vector<DWORD>& codes)
    {
        ChangeCounts(+1, withConversion, requesterKey, codes);
    }
    void RemoveCodes(bool withConversion, DWORD requesterKey, const std::vector<DWORD>& codes)
    {
        ChangeCounts(-1, withConversion, requesterKey, codes);
    }
    std::vector<DWORD> GetSubscribedCodes() const;
    int GetCount(DWORD code) const;

    std::map<DWORD, int32_t> m_counts;
    std::map<DWORD, int32_t> m_keys;
    std::vector<DWORD> m_lastSent;
};

// The conversion products of a cross product (its profit currency's dollar pair).
std::vector<DWORD> GetConversionCodes(DWORD codeId);

// The data source start hands this one object to the quote library and then to the history library
// as their callback, so the records of both arrive at the same methods.
class CDataInterface : public IKDataCallBack
{
public:
    // Also called on the start's worker thread; Start has called it on the GUI thread before that,
    // so the worker finds the object made.
    static CDataInterface* GetInstance();
    // A restart worker uses the adapter until it ends, and the libraries were given its address:
    // wait for the worker (CDataSourceStarter::Wait) before this.
    static void DestroyInstance();

    // Results of SendSubscription besides the library's own.
    static constexpr int kSubscriptionUnchanged = 0;
    // The library's own results come back through the same int, so a caller tells these cases
    // apart by value alone.
    static constexpr int kSubscriptionRefused = -2;

    CMarketSubscription m_subscription;
    // The start sets both pointers together on the GUI thread, and just when both factories gave
    // an interface; if either gave none, it leaves both as they were.
    IKDataInterface* m_pHistory = nullptr;
    IKDataInterface* m_pQuote = nullptr;
    // A restart clears both flags on the GUI thread before its worker stops the libraries; the
    // first start leaves them alone.
    bool m_bHistoryLogin = false;
    bool m_bQuoteLogin = false;

    int Login(const CString& userName, bool history);
    void RequestMarket(int32_t key, int16_t column, int16_t order, int16_t start, int16_t count,
                       tagRequester* requester);
    int RequestZiXuan(const tagKZiXuanRequest* req);
    int RequestUptrend(const tagKUptrendRequest* req);
    int RequestKLine(const tagKKLineRequest* req);
    int Cancel(const tagKCancelRequest* req);
    void SendCancelRequest(int32_t reqId, int32_t key, int32_t codeId);
    void InformExit();

    int SendSubscription(bool skipIfUnchanged);
    void SubscribeCode(DWORD code);
    void UnsubscribeCode(DWORD code, bool withConversion);
    int SwitchSubscription(DWORD oldCode, DWORD newCode, bool withConversion);

    // ---- IKDataCallBack ----
    int OnNotifyMarket(const void* rec, int value) override;
    // The record comes as const void*, so the compiler cannot check its layout: the slot it
    // arrives in is what decides the type to cast to.
    int OnMarketPage(const void* rec, int announce) override;
    int OnKLine(const void* rec) override;
    int OnPriPriceFeed(const void* rec) override;
    int OnTick(const void* rec) override;
    int OnFinance(const void* rec) override;
    int OnDict(const void* rec) override;
    int OnUptrend(const void* rec) override;
    int OnServerTime(const void* rec) override;
    int OnServerState(const void* rec) override;
    int OnBourseInfo(const void* rec) override;
    int OnBuySell(const void* rec) override;
    int OnSnapshot(const void* rec) override;
    int OnLoginState(const void* rec) override;
    int OnSpreadInfo(const void* rec) override;
    int OnMarketState(const void* rec) override;
    int OnSnapshotCount(const void* rec) override;
    int OnPastDict(const void* rec) override;
    int OnNominalPrice(const void* rec) override;
    int OnFairPrice(const void* rec) override;
    int OnSettlementPrice(const void* rec) override;
    int OnDataSourceState(const void* rec) override;
    int OnNetFlow(const void* rec) override;
    int OnPackageCount(const void* rec) override;
    int OnDayStart(const void* rec) override;
    // The slots the libraries never call do nothing.
    int OnReserved25(const void*) override { return 0; }
    int OnReserved26(const void*) override { return 0; }
    int OnReserved27(const void*) override { return 0; }
    int OnReserved28(const void*) override { return 0; }
    int OnReserved30(const void*) override { return 0; }
    int OnReserved31(const void*) override { return 0; }

private:
    bool Gated() const;
};
