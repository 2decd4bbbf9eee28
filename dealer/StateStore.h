// The gateway's trading state on disk: one SQLite database in the state
// folder holding balances, pending orders, open positions, deals, the next
// ids and the demo accounts created at run time. The gateway changes it in
// one transaction per change and commits before it answers or pushes, so a
// dealer killed at any moment restarts where it stopped and never hands out
// an id twice.
//
// Schema (PRAGMA user_version = 2; a state of version 1 gains the columns of 2):
//   meta(key TEXT PRIMARY KEY, value INTEGER)            next_order, next_position, next_deal,
//                                                        first_deal_of_day (the trading day's first deal id)
//   balances(account_id INTEGER PRIMARY KEY, balance REAL, margin REAL)
//   orders(id INTEGER PRIMARY KEY, account_id, user_id, seq, pos, dr, type, status,
//          symbol, comment, price, volume, sl, tp, time, validity, usedip, losspoint, winpoint)
//   positions(id INTEGER PRIMARY KEY, account_id, margin, user_id, order_id, dr, status,
//             symbol, comment, volume, price, cur_price, sl, tp, swap, time, close_time)
//   deals(id INTEGER PRIMARY KEY, account_id, posid, dr, status, reason, symbol, comment,
//         volume, price, open_price, profit, swap, commission, a_src, a_dst, time, open_time)
//   created_accounts(name TEXT PRIMARY KEY, salt, hash, user_id, account_id UNIQUE, balance,
//                    enabled, group_id, group_name, currency, company)
#pragma once

#include "dealer/Accounts.h"
#include "platform/TradeProtocol.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace dealer {

// Everything the gateway keeps between runs.
struct TradingState
{
    struct Balance
    {
        double balance = 0;
        double margin = 0;
    };
    struct OpenPosition
    {
        tradeproto::Position p;
        uint32_t accountId = 0;
        double margin = 0;
    };
    std::map<uint32_t, Balance> balances; // by account id
    std::map<uint32_t, tradeproto::Order> orders; // pending, by id
    std::map<uint32_t, OpenPosition> positions; // open, by id
    // The trading day's deals: (account id, deal) in id order. Deals of the
    // days settled before stay in the database.
    std::vector<std::pair<uint32_t, tradeproto::Deal>> deals;
    uint32_t firstDealOfDay = 0;
    std::vector<TradeAccount> createdAccounts;
    uint32_t nextOrder = 1001, nextPosition = 5001, nextDeal = 9001;
};

class StateStore
{
public:
    StateStore() = default;
    ~StateStore();
    StateStore(const StateStore&) = delete;
    StateStore& operator=(const StateStore&) = delete;

    // Opens (creating when new) the database; an empty path keeps it in
    // memory. False with the reason when the file cannot be opened, is not a
    // database or has another schema.
    bool Open(const std::string& path, std::string& error);
    void Close();

    // Reads the whole state. The next ids are never below the ids stored.
    bool Load(TradingState& st, std::string& error);

    // A change: Begin, the writes, Commit. A write that fails marks the
    // change failed and Commit then rolls it back and returns false.
    bool Begin();
    bool Commit();
    void Rollback();

    void PutBalance(uint32_t accountId, double balance, double margin);
    void PutOrder(const tradeproto::Order& o);
    void DeleteOrder(uint32_t id);
    void PutPosition(const TradingState::OpenPosition& px);
    void DeletePosition(uint32_t id);
    void AddDeal(uint32_t accountId, const tradeproto::Deal& d);
    void PutNextIds(uint32_t nextOrder, uint32_t nextPosition, uint32_t nextDeal);
    // A settlement: the deals from this id on are the new day's.
    void PutFirstDealOfDay(uint32_t id);
    void AddCreatedAccount(const TradeAccount& a);

    const std::string& LastError() const { return m_lastError; }

private:
    bool Exec(const char* sql);
    void Fail();

    sqlite3* m_db = nullptr;
    bool m_inTxn = false;
    bool m_failed = false;
    std::string m_lastError;
};

} // namespace dealer
