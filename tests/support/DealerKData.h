// The test process's K-data libraries started against a dealer on loopback,
// for the tests that link the market data (header-only: the support library
// itself stands below it).
#pragma once

#include "marketdata/DataInterface.h"
#include "platform/KDataInterface.h"
#include "support/DealerProcess.h"

namespace testsupport {

// The quote library, and the history library when asked, trusting the
// dealer's certificate and started on its quote port; true when each started.
inline bool StartDealerKData(DealerProcess& dealer, bool withHistory)
{
    CDataInterface* di = CDataInterface::GetInstance();
    SetKDataServerTrust(dealer.CertFile().c_str(), "");
    di->m_pQuote = GetKDataInterface_Market();
    di->m_pHistory = GetKDataInterface();
    const tagKServerList servers = DealerKServers(dealer.QuotePort());
    if (di->m_pQuote->Initialize(di, &servers) != 0) return false;
    return !withHistory || di->m_pHistory->Initialize(di, &servers) == 0;
}

} // namespace testsupport
