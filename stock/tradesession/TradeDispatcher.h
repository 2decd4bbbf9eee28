// The protocol command dispatcher (controller message 0x5C7): takes every
// queued command out of the trade store in order and applies it through the
// handler its command id names in one table. Unknown ids are dropped.
#pragma once

#include "win/WinTypes.h"

class CControllerTimers;
class CHostRotation;
class CSessionStateMachine;
class CTradeListCache;
class CTradeData;
class CTradeJournal;
class CTradeResults;
class ITradeSideHooks;
namespace ravn5 {
class CCmdBase;
}

class CTradeDispatcher
{
public:
    CTradeDispatcher(CSessionStateMachine& session, CTradeListCache& lists, CHostRotation& hosts,
                     CControllerTimers& timers, CTradeResults& results, CTradeJournal& journal)
        : m_session(session), m_lists(lists), m_hosts(hosts), m_timers(timers), m_results(results), m_journal(journal)
    {}

    // Handles every queued command.
    void DispatchQueued();
    // Applies one command; false for an id without a handler.
    bool Dispatch(ravn5::CCmdBase& cmd);
    int GetCommandsHandled() const { return m_nCommandsHandled; }

    using Handler = void (CTradeDispatcher::*)(ravn5::CCmdBase& cmd);

private:
    struct tagEntry
    {
        WORD wCmd;
        Handler handler;
    };
    static const tagEntry* FindHandler(WORD cmd);
    static const tagEntry kHandlers[];
    ITradeSideHooks& Hooks() const;

    // session, login and account
    void OnKeepalive(ravn5::CCmdBase& cmd);
    void OnSettlement(ravn5::CCmdBase& cmd);
    void OnServerTime(ravn5::CCmdBase& cmd);
    void OnUserLogout(ravn5::CCmdBase& cmd);
    void OnUserLoginInfo(ravn5::CCmdBase& cmd);
    void OnUserAccountList(ravn5::CCmdBase& cmd);
    void OnForceLogout(ravn5::CCmdBase& cmd);
    void OnAccount(ravn5::CCmdBase& cmd);
    void OnCompanyGet(ravn5::CCmdBase& cmd);
    // symbols, groups and their lists
    void OnSymbol(ravn5::CCmdBase& cmd);
    void OnSymbolDelete(ravn5::CCmdBase& cmd);
    void OnGroup(ravn5::CCmdBase& cmd);
    void OnGroupSymbolList(ravn5::CCmdBase& cmd);
    void OnGroupTradeTimeList(ravn5::CCmdBase& cmd);
    void OnGroupListVersion(ravn5::CCmdBase& cmd);
    // margin levels
    void OnMarginLevelAdd(ravn5::CCmdBase& cmd);
    void OnMarginLevelUpdate(ravn5::CCmdBase& cmd);
    void OnMarginLevelDelete(ravn5::CCmdBase& cmd);
    void OnMarginLevelList(ravn5::CCmdBase& cmd);
    void OnMarginBatchUpdate(ravn5::CCmdBase& cmd);
    // orders, deals, positions
    void OnOrder(ravn5::CCmdBase& cmd);
    void OnOrderDelete(ravn5::CCmdBase& cmd);
    void OnOrderList(ravn5::CCmdBase& cmd);
    void OnOrderCancel(ravn5::CCmdBase& cmd);
    void OnDeal(ravn5::CCmdBase& cmd);
    void OnDealTodayList(ravn5::CCmdBase& cmd);
    void OnPositionAdd(ravn5::CCmdBase& cmd);
    void OnPositionUpdate(ravn5::CCmdBase& cmd);
    void OnPositionList(ravn5::CCmdBase& cmd);
    void OnSimpleResponse(ravn5::CCmdBase& cmd);
    // holidays and trade times
    void OnHoliday(ravn5::CCmdBase& cmd);
    void OnHolidayList(ravn5::CCmdBase& cmd);
    void OnTradeTime(ravn5::CCmdBase& cmd);
    void OnTradeTimeDelete(ravn5::CCmdBase& cmd);
    void OnTradeTimeList(ravn5::CCmdBase& cmd);

    CSessionStateMachine& m_session;
    CTradeListCache& m_lists;
    CHostRotation& m_hosts;
    CControllerTimers& m_timers;
    CTradeResults& m_results;
    CTradeJournal& m_journal;
    int m_nCommandsHandled = 0;
    // A margin-level batch in pages: its symbol while more pages follow.
    bool m_bMarginBatchOpen = false;
    DWORD m_nMarginBatchSymbol = 0;
};
