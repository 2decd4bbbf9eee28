// Fuzz target of the dealer's stored trading state: the input is SQL run
// against a state of the current schema (rows of any type and value in its
// tables; nothing but INSERT, UPDATE and DELETE is let through), or, when it
// begins as one, a whole database file. The store loads the rows or refuses
// them with a reason; a state it loads hands out next ids above every id it
// holds. One state, in memory, and both connections stay open for the run
// (the rows are replaced in one transaction per input); a database file input
// is opened as a file of its own for one input in 16.
#include "FuzzFiles.h"

#include "dealer/StateStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Whether the statements being prepared are the input's. The authorizer stays
// installed for the run: setting one expires every prepared statement, and
// the target's own would then be parsed again at each input.
bool g_inputRows = false;

int OnlyRows(void*, int action, const char*, const char*, const char*, const char*)
{
    if (!g_inputRows) return SQLITE_OK;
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

// The state the rows go into lives in memory, shared by the store and the
// writer under one name (SQLite's memdb file system): written to a file, each
// input's commit cost the syncs and writes of the journal several times what
// loading the rows costs. The store opens it by its own open path.
constexpr const char* kSharedState = "file:/ravn5-dealer-state-fuzz?vfs=memdb";

// SQLite's settings for the run, before any other call into it (they are
// fixed once it starts): names as addresses (for the shared state above), no
// count of its memory (a lock taken at every allocation), and a larger
// lookaside of each connection, so that a statement's small allocations are
// not each one of the sanitizer's, which cost more than the statement.
bool ConfigureSqlite()
{
    return sqlite3_config(SQLITE_CONFIG_URI, 1) == SQLITE_OK && sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK &&
        sqlite3_config(SQLITE_CONFIG_LOOKASIDE, 512, 4096) == SQLITE_OK;
}

struct State
{
    std::string folder = fuzzfiles::MakeRunFolder("dealer-state-fuzz");
    dealer::StateStore store;
    sqlite3* writer = nullptr;

    State()
    {
        if (!ConfigureSqlite()) std::abort();
        std::string error;
        if (!store.Open(kSharedState, error)) std::abort();
        if (sqlite3_open_v2(kSharedState, &writer, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            std::abort();
        sqlite3_limit(writer, SQLITE_LIMIT_ATTACHED, 0);
        sqlite3_limit(writer, SQLITE_LIMIT_LENGTH, 1 << 20);
        sqlite3_busy_timeout(writer, 1000);
        sqlite3_set_authorizer(writer, OnlyRows, nullptr);
        for (const char* sql : {"BEGIN", "DELETE FROM meta", "DELETE FROM balances", "DELETE FROM orders",
                                "DELETE FROM positions", "DELETE FROM deals", "DELETE FROM created_accounts"})
            clear.push_back(Prepare(sql));
        commit = Prepare("COMMIT");
        rollback = Prepare("ROLLBACK");
    }

    // The target's own statements, prepared once for the run.
    std::vector<sqlite3_stmt*> clear; // a transaction, and every table emptied in it
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;

    sqlite3_stmt* Prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(writer, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
        return st;
    }
    static int Run(sqlite3_stmt* st)
    {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc;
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
    for (sqlite3_stmt* st : s.clear)
        if (State::Run(st) != SQLITE_DONE) std::abort();
    g_inputRows = true;
    sqlite3_exec(s.writer, sql.c_str(), nullptr, nullptr, nullptr);
    g_inputRows = false;
    if (State::Run(s.commit) != SQLITE_DONE) {
        State::Run(s.rollback);
        return 0;
    }
    Check(s.store);
    return 0;
}
