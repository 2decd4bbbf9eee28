// The central market data store: the member stores, the small tables of its
// own, the figures reported by the quote library, and the two server clocks.
#pragma once

#include "core/BuySellData.h"
#include "core/DataBase.h"
#include "marketdata/DetailData.h"
#include "marketdata/Dict.h"
#include "marketdata/FenLei.h"
#include "marketdata/KLineData.h"
#include "marketdata/MarketData.h"
#include "marketdata/UptrendData.h"
#include "marketdata/ZiXuan.h"

#include <array>
#include <atomic>
#include <map>

class CData : public CDataBase
{
public:
    static CData* GetInstance();
    // Deletes the singleton (application exit); the next GetInstance makes a new one.
    static void DestroyInstance();

    CData();
    ~CData() override;

    bool Init() override;
    void Clear() override;

    // A copy of the position map of a classification key (empty when none).
    std::map<DWORD, int32_t> GetClassIndex(DWORD key);
    // The map itself; only under the quote store's lock.
    std::map<DWORD, int32_t>& ClassIndexLocked(DWORD key);

    void SaveBourseInfo(const void* record);
    size_t GetBourseCount() const { return m_bourse.size(); }
    void ResetMarket(int group);
    void RefreshAll();
    void SaveNetFlow(int32_t total, int32_t current);
    void SaveDayStart(const void* record40);
    bool GetDayStart(DWORD code, int& hour, int& minute);
    void UpdateDstWindow();
    // Quote-server time arrival (callback slot 8).
    void OnQuoteServerTime(uint32_t time);

    std::atomic<int32_t> m_nSnapshotCount{0};
    std::atomic<int32_t> m_nNetFlowTotal{0};
    std::atomic<int32_t> m_nNetFlowCurrent{0};
    std::atomic<int32_t> m_nPackageCount{0};

    CDict m_dict;
    CMarketData m_marketData;
    CUptrendData m_uptrend;
    CKLineData m_kline;
    CDetailData m_detail;
    CBuySellData m_buySell;
    CFenLei m_fenLei;
    CZiXuan m_ziXuan;

    int64_t m_nDstStart = 0;
    int64_t m_nDstEnd = 0;

private:
    std::map<DWORD, std::array<BYTE, 20>> m_bourse;
    std::map<DWORD, std::map<DWORD, int32_t>> m_classIndex;
    std::map<DWORD, std::array<BYTE, 40>> m_dayStart;
    std::mutex m_tableLock;
};

// Quote-server clock: last time received plus the whole seconds since.
uint32_t GetQuoteServerTime();
void SetQuoteServerTime(uint32_t time);
// Whether the quote server has told its time yet (before it has, the clock
// above counts from nothing).
bool IsQuoteServerTimeKnown();
// Trade-server clock (set by the trading session's dispatcher).
int64_t GetServerTime();
void SetServerTime(int64_t time);
