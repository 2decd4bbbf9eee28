/*
 * Stores connection states in atomics and turns their changes into observer notices, logins and
 * data resets. A server reaching state 1 triggers a login; one reaching state 3 only marks its
 * market data as stale. The reset waits in OnLoginState until a login is reported without an
 * error, so the two callbacks work together through the clear flags.
 */
#include "marketdata/State.h"
#include "win/AppContext.h"

#include "core/Config.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "core/Log.h"

#include <cstdlib>
#include <ctime>

std::atomic<bool> CState::s_bGuestLogin{false};

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CState> kStateSlot;
} // namespace

CState* CState::GetInstance()
{
    return kStateSlot.Get([] { return new CState(); }, [](void* p) { delete static_cast<CState*>(p); });
}

void CState::DestroyInstance() { kStateSlot.Free(); }

// Pending clear flags, the data-ready flag and the data-source connection keep their values, and
// observers aren't told.
void CState::Clear()
{
    m_nQuoteServerState = 2;
    m_nOtherQuoteServerState = 2;
    m_nHistoryServerState = 2;
    m_nLoginFlowFlag = 0;
    m_nTradeServerState = 0;
}

void CState::OnServerState(const tagKServerState& rec)
{
    std::atomic<int32_t>& target = rec.nKind != 0 ? m_nHistoryServerState
        : rec.nServerType == 1                    ? m_nQuoteServerState
                                                  : m_nOtherQuoteServerState;
    // Must be read before the exchange, which may overwrite this very field.
    const int32_t quoteBefore = m_nQuoteServerState;
    const int32_t old = target.exchange(rec.nState);
    WriteLog(4, u"Change net state, old state:%d, new state:%d, server type:%d. kind:%d", old, rec.nState,
             rec.nServerType, rec.nKind);
    if (rec.nState != old) {
        // This return also skips the report at the end. If the quote server was already at 4 and
        // another server moves to 4, the state is stored and logged but nobody is notified.
        if (rec.nState == 4 && (quoteBefore == 4 || rec.nKind == 1)) return;
        NotifyObservers(DC_SERVER_STATE, 0);
    }
    // Runs even when the state is repeated, so each report of 1 logs in again.
    if (rec.nState == 1) {
        CString name = CConfig::GetInstance()->GetUserName().Left(80);
        if (s_bGuestLogin) {
            std::srand(static_cast<unsigned>(std::time(nullptr)));
            int numbers[100];
            // Gives numbers from 1 to 499.
            for (int& n : numbers) n = 1 + std::rand() % 499;
            name.Format(u"%d", numbers[std::rand() % 99]);
        }
        CDataInterface::GetInstance()->Login(name, rec.nKind != 0);
    }
    if (rec.nState == 3) {
        if (rec.nServerType == 1) m_nStockClear = 1;
        if (rec.nServerType == 2) m_nDerivClear = 1;
    }
    NotifyObservers(DC_SERVER_STATE_REPORT, 0);
}

void CState::OnLoginState(const tagKLoginState& rec)
{
    // A refused login leaves the clear flags set, so the reset still happens at the next accepted
    // one.
    if (rec.nState < 0) {
        NotifyObservers(DC_LOGIN_REFUSED, LPARAM(rec.nState));
        return;
    }
    // The exchange takes the flag and lowers it in one step, so one mark causes one reset. The
    // server kind is tested first, so a login of another kind doesn't use the flag up.
    if ((rec.nServerKind == 1 || rec.nServerKind == 4) && m_nStockClear.exchange(0)) {
        WriteLog(4, u"Clear stock data.");
        CData::GetInstance()->ResetMarket(4);
    } else if (rec.nServerKind == 2 && m_nDerivClear.exchange(0)) {
        WriteLog(4, u"Clear deriv data.");
        CData::GetInstance()->ResetMarket(2);
        CData::GetInstance()->ResetMarket(3);
    }
}

// Only a disconnect is announced, and on each call with 0, even when the source was already
// disconnected.
void CState::SetDataSourceConnected(int value)
{
    m_bDataSourceConnected = value != 0;
    if (value == 0) NotifyObservers(DC_SOURCE_DISCONNECTED, 0);
}

void CState::SetTradeServerState(int value)
{
    m_nTradeServerState = value;
    NotifyObservers(DC_TRADE_SERVER_STATE, 0);
}
