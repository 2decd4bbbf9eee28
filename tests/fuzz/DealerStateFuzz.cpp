// Fuzz target of the dealer's stored trading state: the input is either a
// whole database file (when it begins as one) or SQL run against a state of
// the current schema (rows of any type and value in its tables; nothing but
// INSERT, UPDATE and DELETE is let through). The store opens it or refuses it
// with a reason; a state it loads hands out next ids above every id it holds.
#include "FuzzFiles.h"

#include "dealer/StateStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const std::string& Folder()
{
    static const std::string folder = fuzzfiles::MakeRunFolder("dealer-state-fuzz");
    return folder;
}

int OnlyRows(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION:
    case SQLITE_TRANSACTION: return SQLITE_OK;
    default: return SQLITE_DENY;
    }
}

// The rows of the input in a state of the current schema, emptied first.
bool WriteRows(const std::string& path, const std::string& sql)
{
    {
        dealer::StateStore create;
        std::string error;
        if (!create.Open(path, error)) std::abort();
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) std::abort();
    sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 1 << 20);
    sqlite3_exec(db,
                 "DELETE FROM meta; DELETE FROM balances; DELETE FROM orders; DELETE FROM positions;"
                 " DELETE FROM deals; DELETE FROM created_accounts;",
                 nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(db, OnlyRows, nullptr);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr); // a transaction the input left open
    return sqlite3_close(db) == SQLITE_OK;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const char kMagic[] = "SQLite format 3";
    const std::string path = Folder() + "state.db";
    std::remove(path.c_str());
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    if (size >= sizeof kMagic && std::memcmp(data, kMagic, sizeof kMagic) == 0) {
        fuzzfiles::WriteWhole(path, data, size);
    } else {
        const std::string sql(reinterpret_cast<const char*>(data), size);
        if (sql.find('\0') != std::string::npos || !WriteRows(path, sql)) return 0;
    }
    dealer::StateStore store;
    std::string error;
    if (!store.Open(path, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    dealer::TradingState st;
    if (!store.Load(st, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    for (const auto& [id, o] : st.orders)
        if (o.id != id || id >= st.nextOrder) std::abort();
    for (const auto& [id, px] : st.positions)
        if (px.p.posid != id || id >= st.nextPosition) std::abort();
    for (const auto& [account, d] : st.deals)
        if (d.id >= st.nextDeal || d.posid >= st.nextPosition) std::abort();
    return 0;
}
