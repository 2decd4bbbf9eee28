// The board tests against the demo dealer start and end alike: the market
// data of the test process connected to the dealer's quote server, and the
// stores released afterwards.
#pragma once

#include "BoardTestUtil.h"

#include "marketdata/DataInterface.h"
#include "marketdata/State.h"
#include "support/DealerKData.h"

namespace boardtest {

// Fresh market and trade stores, the quote library connected to the dealer,
// its dictionary stored, the forex page announced to pages and the forex
// products mapped to the trade data.
inline void ConnectToDealer(testsupport::DealerProcess& dealer, testsupport::MessageRecorder& pages)
{
    ASSERT_TRUE(dealer.Ready());
    InstallTradeSessionLinks();
    CData::DestroyInstance();
    CTradeData::DestroyInstance();
    CData* data = CData::GetInstance();
    ASSERT_TRUE(data->Init());
    CState::GetInstance()->m_bDataReady = true;
    data->m_marketData.AddObserver(pages.m_hWnd);

    ASSERT_TRUE(testsupport::StartDealerKData(dealer, false));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return data->m_dict.GetGeneration() == 1; }, testsupport::kEventWaitMs));
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        for (auto& m : pages.got)
            if (m.first == DC_MARKET_PAGE && m.second == 0x080302) return true;
        return false;
    }));
    MapTradeProducts(0x080302);
}

// Ends what ConnectToDealer began: the data no longer ready, the stores
// emptied and gone.
inline void ReleaseDealerStores()
{
    CState::GetInstance()->m_bDataReady = false;
    CData::GetInstance()->Clear();
    CData::DestroyInstance();
    CTradeData::DestroyInstance();
}

} // namespace boardtest
