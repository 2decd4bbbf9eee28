// Fuzz target of the dealer's stored trading state: the input is SQL run
// against a state of the current schema (rows of any type and value in its
// tables; nothing but INSERT, UPDATE and DELETE is let through), or, when it
// begins as one, a whole database file. The store loads the rows or refuses
// them with a reason; a state it loads hands out next ids above every id it
// holds. One state and both connections stay open for the run (the rows are
// replaced in one transaction per input); a database file input is opened as
// a file of its own for one input in 16.
#include "FuzzFiles.h"

#include "dealer/StateStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int OnlyRows(void*, int action, const char*, const char*, const char*, const char*)
{
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_FUNCTION: return SQLITE_OK;
    default: return SQLITE_DENY; // no schema, pragma, attach or transaction of its own
    }
}

struct State
{
    std::string folder = fuzzfiles::MakeRunFolder("dealer-state-fuzz");
    dealer::StateStore store;
    sqlite3* writer = nullptr;

    State()
    {
        std::string error;
        if (!store.Open(folder + "state.db", error)) std::abort();
        if (sqlite3_open_v2((folder + "state.db").c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_limit(writer, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_limit(writer, SQLITE_LIMIT_LENGTH, 1 << 20);
        sqlite3_busy_timeout(writer, 1000);
    }
};

State& Shared()
{
    static State* state = new State; // kept for the run: the exit handler removes its folder
    return *state;
}

void Check(dealer::StateStore& store)
{
    dealer::TradingState st;
    std::string error;
    if (!store.Load(st, error)) {
        if (error.empty()) std::abort();
        return;
    }
    for (const auto& [id, o] : st.orders)
        if (o.id != id || id >= st.nextOrder) std::abort();
    for (const auto& [id, px] : st.positions)
        if (px.p.posid != id || id >= st.nextPosition) std::abort();
    for (const auto& [account, d] : st.deals)
        if (d.id >= st.nextDeal || d.posid >= st.nextPosition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    State& s = Shared();
    static const char kMagic[] = "SQLite format 3";
    if (size >= sizeof kMagic && std::memcmp(data, kMagic, sizeof kMagic) == 0) {
        if (!fuzzfiles::Sampled(data, size, 16)) return 0;
        const std::string path = s.folder + "file.db";
        for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path + suffix).c_str());
        fuzzfiles::WriteWhole(path, data, size);
        dealer::StateStore store;
        std::string error;
        if (!store.Open(path, error)) {
            if (error.empty()) std::abort();
            return 0;
        }
        Check(store);
        return 0;
    }
    const std::string sql(reinterpret_cast<const char*>(data), size);
    if (sql.find('\0') != std::string::npos) return 0;
    sqlite3_set_authorizer(s.writer, nullptr, nullptr);
    sqlite3_exec(s.writer,
                 "BEGIN; DELETE FROM meta; DELETE FROM balances; DELETE FROM orders; DELETE FROM positions;"
                 " DELETE FROM deals; DELETE FROM created_accounts;",
                 nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(s.writer, OnlyRows, nullptr);
    sqlite3_exec(s.writer, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_set_authorizer(s.writer, nullptr, nullptr);
    if (sqlite3_exec(s.writer, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_exec(s.writer, "ROLLBACK", nullptr, nullptr, nullptr);
        return 0;
    }
    Check(s.store);
    return 0;
}
