// The group's symbol and trade-time lists kept in the client store: after
// the server names the lists' versions, a cached list of that version is used
// instead of its pages, and a list completed from the pages is saved.
#pragma once

#include "platform/TradeRecords.h"

#include <functional>
#include <vector>

class CZqConSession;

class CTradeListCache
{
public:
    // Takes a symbol list into the store (the login's LoadAllSymbol).
    using SymbolSink = std::function<void(const std::vector<RAVN5_DATA_SYMBOL>&, bool finished)>;
    explicit CTradeListCache(SymbolSink loadAllSymbol) : m_loadAllSymbol(std::move(loadAllSymbol)) {}

    // A new login: no version known, neither list complete.
    void Reset() { m_bListVersionKnown = m_bSymbolListComplete = m_bTradeTimeListComplete = 0; }
    void OnListVersion(const RAVN5_GROUP_LIST_VERSION_ITEM& version, CZqConSession* session, int groupId);
    void SaveSymbolList(int groupId);
    void SaveTradeTimeList(int groupId);

    // A page of a list arrived; complete tells whether the list is now whole.
    void SetSymbolListComplete(bool complete) { m_bSymbolListComplete = complete ? 1 : 0; }
    void SetTradeTimeListComplete(bool complete) { m_bTradeTimeListComplete = complete ? 1 : 0; }

    bool IsListVersionKnown() const { return m_bListVersionKnown != 0; }
    bool IsSymbolListComplete() const { return m_bSymbolListComplete != 0; }
    bool IsTradeTimeListComplete() const { return m_bTradeTimeListComplete != 0; }
    const RAVN5_GROUP_LIST_VERSION_ITEM& GetListVersion() const { return m_listVersion; }

private:
    SymbolSink m_loadAllSymbol;
    int m_bListVersionKnown = 0;
    int m_bSymbolListComplete = 0;
    int m_bTradeTimeListComplete = 0;
    RAVN5_GROUP_LIST_VERSION_ITEM m_listVersion;
};

// The log lines of a symbol and a trade time (the dispatcher writes them too).
void LogSymbol(int level, const char16_t* head, const RAVN5_DATA_SYMBOL& s);
void LogTradeTime(int level, const char16_t* head, const RAVN5_TRADETIME_INFO& t);
