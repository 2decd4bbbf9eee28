// Connection state store: the servers' states as the K-data libraries report
// them, the data-source connection, the trade-server state and the
// data-ready flag that lets the gated callbacks through.
#pragma once

#include "core/DataBase.h"
#include "platform/KDataInterface.h"

#include <atomic>

class CState : public CDataBase
{
public:
    static CState* GetInstance();
    static void DestroyInstance();

    void Clear() override;

    void OnServerState(const tagKServerState& rec);
    void OnLoginState(const tagKLoginState& rec);
    void SetDataSourceConnected(int value);
    void SetTradeServerState(int value);

    // Process-wide flag of the login window: a guest login logs the quote
    // source in under a random number.
    static std::atomic<bool> s_bGuestLogin;

    std::atomic<int32_t> m_nLead[3] = {0, 0, 0};
    std::atomic<bool> m_bDataReady{false};
    std::atomic<int32_t> m_nQuoteServerState{0};
    std::atomic<int32_t> m_nOtherQuoteServerState{0};
    std::atomic<int32_t> m_nHistoryServerState{0};
    std::atomic<int32_t> m_nLoginFlowFlag{0};
    std::atomic<int32_t> m_nStockClear{0};
    std::atomic<int32_t> m_nDerivClear{0};
    std::atomic<bool> m_bDataSourceConnected{false};
    std::atomic<int32_t> m_nTradeServerState{0};
};
