/*
 * Keeps a TradingState in SQLite, with one table for each kind of record and a meta table for the
 * id counters. Open prepares the connection and brings the tables to the current schema, then Load
 * reads them into memory. Later changes run as Begin, any number of Put, Add and Delete calls, and
 * Commit. These share the connection, the open-transaction flag and a failure flag: the writes
 * return nothing, so the first one that fails sets the flag, the rest are skipped, and Commit
 * reports the outcome for them all.
 */
#include "dealer/StateStore.h"

#include <sqlite3.h>

#include <algorithm>

namespace dealer {

using namespace tradeproto;

namespace {

// Written to user_version by Open, which takes 0 (a new file), 1 and this value. A new column
// needs a higher version and an ALTER step like the one below, since CREATE TABLE IF NOT EXISTS
// leaves a table that exists as it is.
constexpr int kSchemaVersion = 2;

// Schema 1 kept no validity and no stop distances of pending orders.
const char* const kSchema1To2 =
    "ALTER TABLE orders ADD COLUMN validity INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE orders ADD COLUMN usedip INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE orders ADD COLUMN losspoint INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE orders ADD COLUMN winpoint INTEGER NOT NULL DEFAULT 0;";

// Runs at each Open, also on a current database, so each statement must do no harm when its table
// exists. The last four columns of orders carry the same defaults as the upgrade step, so new and
// upgraded databases accept the same rows.
const char* const kCreateSchema =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS balances(account_id INTEGER PRIMARY KEY, balance REAL NOT NULL,"
    " margin REAL NOT NULL);"
    "CREATE TABLE IF NOT EXISTS orders(id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL,"
    " user_id INTEGER NOT NULL, seq INTEGER NOT NULL, pos INTEGER NOT NULL, dr INTEGER NOT NULL,"
    " type INTEGER NOT NULL, status INTEGER NOT NULL, symbol TEXT NOT NULL, comment TEXT NOT NULL,"
    " price REAL NOT NULL, volume REAL NOT NULL, sl REAL NOT NULL, tp REAL NOT NULL, time INTEGER NOT NULL,"
    " validity INTEGER NOT NULL DEFAULT 0, usedip INTEGER NOT NULL DEFAULT 0,"
    " losspoint INTEGER NOT NULL DEFAULT 0, winpoint INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS positions(id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL,"
    " margin REAL NOT NULL, user_id INTEGER NOT NULL, order_id INTEGER NOT NULL, dr INTEGER NOT NULL,"
    " status INTEGER NOT NULL, symbol TEXT NOT NULL, comment TEXT NOT NULL, volume REAL NOT NULL,"
    " price REAL NOT NULL, cur_price REAL NOT NULL, sl REAL NOT NULL, tp REAL NOT NULL, swap REAL NOT NULL,"
    " time INTEGER NOT NULL, close_time INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS deals(id INTEGER PRIMARY KEY, account_id INTEGER NOT NULL,"
    " posid INTEGER NOT NULL, dr INTEGER NOT NULL, status INTEGER NOT NULL, reason INTEGER NOT NULL,"
    " symbol TEXT NOT NULL, comment TEXT NOT NULL, volume REAL NOT NULL, price REAL NOT NULL,"
    " open_price REAL NOT NULL, profit REAL NOT NULL, swap REAL NOT NULL, commission REAL NOT NULL,"
    " a_src REAL NOT NULL, a_dst REAL NOT NULL, time INTEGER NOT NULL, open_time INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS created_accounts(name TEXT PRIMARY KEY, salt BLOB NOT NULL,"
    " hash BLOB NOT NULL, user_id INTEGER NOT NULL, account_id INTEGER NOT NULL UNIQUE,"
    " balance REAL NOT NULL, enabled INTEGER NOT NULL, group_id INTEGER NOT NULL,"
    " group_name TEXT NOT NULL, currency TEXT NOT NULL, company TEXT NOT NULL);";

// A prepared statement that finalises itself; binds by position from 1.
class Stmt
{
public:
    // A failed prepare is only remembered here. The binds then do nothing and Step returns the
    // code, so callers need to check nothing but the result of Step.
    Stmt(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr); }
    ~Stmt() { sqlite3_finalize(m_st); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool ok() const { return m_rc == SQLITE_OK && m_st; }
    // Each bind takes the next position, so the order of the chained calls must match the order of
    // the question marks in the SQL. A swapped pair of numbers would be stored in the wrong
    // columns without an error.
    Stmt& Int(int64_t v)
    {
        if (ok()) sqlite3_bind_int64(m_st, ++m_bind, v);
        return *this;
    }
    // SQLite turns a NaN into NULL, which the NOT NULL columns reject, so such a value fails the
    // write at Step.
    Stmt& Real(double v)
    {
        if (ok()) sqlite3_bind_double(m_st, ++m_bind, v);
        return *this;
    }
    Stmt& Text(const std::string& s)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string need not outlive the call.
        // The length is passed, so an empty string is stored as empty text and not as NULL.
        if (ok()) sqlite3_bind_text(m_st, ++m_bind, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& Blob(const std::vector<uint8_t>& b)
    {
        if (!ok()) return *this;
        // The data pointer of an empty vector may be null, and binding a null pointer stores NULL,
        // which the NOT NULL salt and hash columns would refuse. A zero-length blob keeps the
        // value empty but present.
        if (b.empty())
            sqlite3_bind_zeroblob(m_st, ++m_bind, 0);
        else
            sqlite3_bind_blob(m_st, ++m_bind, b.data(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return ok() ? sqlite3_step(m_st) : m_rc; }

    // Columns are counted from 0, unlike the binds, and in the order of the SELECT list.
    int64_t ColInt(int i) const { return sqlite3_column_int64(m_st, i); }
    // Clamps instead of truncating, so a value out of range cannot wrap round to another valid id:
    // -5 reads as 0 and 5000000000 as 4294967295, which Load refuses as an id of an order,
    // position or deal.
    uint32_t ColU32(int i) const { return static_cast<uint32_t>(std::clamp<int64_t>(ColInt(i), 0, UINT32_MAX)); }
    uint8_t ColU8(int i) const { return static_cast<uint8_t>(std::clamp<int64_t>(ColInt(i), 0, 255)); }
    double ColReal(int i) const { return sqlite3_column_double(m_st, i); }
    std::string ColText(int i) const
    {
        // The text is fetched before its length, because fetching may convert the value and the
        // byte count must be that of the converted text. A NULL column gives an empty string.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, i));
        return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(m_st, i))) : std::string();
    }
    std::vector<uint8_t> ColBlob(int i) const
    {
        const auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(m_st, i));
        return p ? std::vector<uint8_t>(p, p + sqlite3_column_bytes(m_st, i)) : std::vector<uint8_t>();
    }

private:
    sqlite3_stmt* m_st = nullptr;
    int m_rc = SQLITE_ERROR;
    int m_bind = 0;
};

} // namespace

StateStore::~StateStore() { Close(); }

// Closing with a change still open discards it, as SQLite rolls back an uncommitted transaction.
// May be called repeatedly: Open calls it first and on each failure, and the destructor calls it
// again.
void StateStore::Close()
{
    if (m_db) sqlite3_close(m_db);
    m_db = nullptr;
    m_inTxn = false;
}

// For SQL without parameters or wanted rows. On failure the text goes to m_lastError before the
// message buffer is freed, and freeing a null buffer is harmless.
bool StateStore::Exec(const char* sql)
{
    char* msg = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    m_lastError = msg ? msg : sqlite3_errmsg(m_db);
    sqlite3_free(msg);
    return false;
}

// Must run before another SQLite call on this connection, since the error text is that of the
// latest call. The writes call it while their statement is still alive.
void StateStore::Fail()
{
    m_failed = true;
    if (m_db) m_lastError = sqlite3_errmsg(m_db);
}

bool StateStore::Open(const std::string& path, std::string& error)
{
    Close();
    const std::string where = path.empty() ? std::string("in-memory state") : "state database \"" + path + "\"";
    // NOMUTEX drops SQLite's own locking of the connection, so two threads must not use one
    // StateStore at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    // SQLite usually hands back a handle even when opening fails. It holds the error text and
    // still has to be closed, so the message is built before Close.
    if (sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
        error = "cannot open " + where + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
        Close();
        return false;
    }
    // Waits up to 2 seconds for a lock held by another connection before a statement fails as
    // busy.
    sqlite3_busy_timeout(m_db, 2000);
    // WAL with a synced commit: a change that was answered survives a kill
    // of the dealer and a crash of the machine.
    int version = -1;
    {
        // The inner block finalises this statement before the journal mode changes and before any
        // Close, both of which an unfinished statement can hinder. The version stays -1 if it
        // cannot be read, as with a file that is no database.
        Stmt st(m_db, "PRAGMA user_version");
        if (st.Step() == SQLITE_ROW) version = static_cast<int>(st.ColInt(0));
    }
    if (version < 0 || !Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA synchronous=FULL")) {
        error = where + " is not a usable database: " + sqlite3_errmsg(m_db);
        Close();
        return false;
    }
    if (version != 0 && version != 1 && version != kSchemaVersion) {
        error = where + " has schema " + std::to_string(version) + ", this dealer knows " +
            std::to_string(kSchemaVersion) + "; move it away to start afresh";
        Close();
        return false;
    }
    // The upgrade, the tables and the new version number share one transaction. If the dealer is
    // killed midway, the file still says version 1 with its old columns, and the next Open repeats
    // the step instead of adding columns twice. On failure Close drops the open transaction.
    if (!Exec("BEGIN") || (version == 1 && !Exec(kSchema1To2)) || !Exec(kCreateSchema) ||
        !Exec(("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str()) || !Exec("COMMIT")) {
        error = "cannot create the tables of " + where + ": " + m_lastError;
        Close();
        return false;
    }
    return true;
}

// Reads meta first, because the stored counters and the first deal of the day are needed when the
// rows are read. Each loop also ends on an error, so the code after it tells a finished table
// (SQLITE_DONE) from a broken read. On false the state may be partly filled and must not be used.
bool StateStore::Load(TradingState& st, std::string& error)
{
    st = TradingState();
    auto failed = [&](const char* what) {
        error = std::string("cannot read ") + what + " of the state: " + sqlite3_errmsg(m_db);
        return false;
    };
    // The next id is above every stored one; an id at the end of the range
    // (or beyond it, as stored) leaves none, and such a state is refused
    // rather than handing out an id twice.
    auto after = [&](uint32_t id, uint32_t& next, const char* what) {
        if (id == UINT32_MAX) {
            error = std::string("the state holds ") + what + " at the end of the id range";
            return false;
        }
        // With next at 1001, a stored id 1005 moves it to 1006, while a stored 900 leaves it at
        // 1001. This holds even if the counter in meta lags behind the rows.
        next = std::max(next, id + 1);
        return true;
    };
    {
        Stmt s(m_db, "SELECT key, value FROM meta");
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW) {
            const std::string key = s.ColText(0);
            const uint32_t v = s.ColU32(1);
            // The maximum keeps the starting values of TradingState as a lower bound. The first
            // deal of the day is taken as stored, and unknown keys are ignored.
            if (key == "next_order")
                st.nextOrder = std::max(st.nextOrder, v);
            else if (key == "next_position")
                st.nextPosition = std::max(st.nextPosition, v);
            else if (key == "next_deal")
                st.nextDeal = std::max(st.nextDeal, v);
            else if (key == "first_deal_of_day")
                st.firstDealOfDay = v;
        }
        if (rc != SQLITE_DONE) return failed("the next ids");
    }
    {
        Stmt s(m_db, "SELECT account_id, balance, margin FROM balances");
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW) st.balances[s.ColU32(0)] = {s.ColReal(1), s.ColReal(2)};
        if (rc != SQLITE_DONE) return failed("the balances");
    }
    {
        Stmt s(m_db,
               "SELECT id, account_id, user_id, seq, pos, dr, type, status, symbol, comment, price, volume,"
               " sl, tp, time, validity, usedip, losspoint, winpoint FROM orders ORDER BY id");
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW) {
            Order o;
            o.id = s.ColU32(0);
            o.accountId = s.ColU32(1);
            o.userId = s.ColU32(2);
            o.seq = s.ColU32(3);
            o.pos = s.ColU32(4);
            o.dr = s.ColU8(5);
            o.type = s.ColU8(6);
            o.status = s.ColU8(7);
            o.symbol = s.ColText(8);
            o.comment = s.ColText(9);
            o.price = s.ColReal(10);
            o.volume = s.ColReal(11);
            o.sl = s.ColReal(12);
            o.tp = s.ColReal(13);
            o.time = s.ColInt(14);
            o.validity = s.ColU8(15);
            o.usedip = s.ColU8(16);
            o.losspoint = static_cast<uint16_t>(std::clamp<int64_t>(s.ColInt(17), 0, 0xFFFF));
            o.winpoint = static_cast<uint16_t>(std::clamp<int64_t>(s.ColInt(18), 0, 0xFFFF));
            if (!after(o.id, st.nextOrder, "an order id")) return false;
            // std::move is only a cast, so the id is still intact when it is used as the key.
            st.orders[o.id] = std::move(o);
        }
        if (rc != SQLITE_DONE) return failed("the orders");
    }
    {
        Stmt s(m_db,
               "SELECT id, account_id, margin, user_id, order_id, dr, status, symbol, comment, volume, price,"
               " cur_price, sl, tp, swap, time, close_time FROM positions ORDER BY id");
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW) {
            TradingState::OpenPosition px;
            px.p.posid = s.ColU32(0);
            px.accountId = s.ColU32(1);
            px.margin = s.ColReal(2);
            px.p.userId = s.ColU32(3);
            px.p.orderId = s.ColU32(4);
            px.p.dr = s.ColU8(5);
            px.p.status = s.ColU8(6);
            px.p.symbol = s.ColText(7);
            px.p.comment = s.ColText(8);
            px.p.volume = s.ColReal(9);
            px.p.price = s.ColReal(10);
            px.p.curPrice = s.ColReal(11);
            px.p.sl = s.ColReal(12);
            px.p.tp = s.ColReal(13);
            px.p.swap = s.ColReal(14);
            px.p.time = s.ColInt(15);
            px.p.closeTime = s.ColInt(16);
            if (!after(px.p.posid, st.nextPosition, "a position id")) return false;
            st.positions[px.p.posid] = std::move(px);
        }
        if (rc != SQLITE_DONE) return failed("the positions");
    }
    {
        Stmt s(m_db,
               "SELECT id, account_id, posid, dr, status, reason, symbol, comment, volume, price, open_price,"
               " profit, swap, commission, a_src, a_dst, time, open_time FROM deals ORDER BY id");
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW) {
            Deal d;
            d.id = s.ColU32(0);
            const uint32_t account = s.ColU32(1);
            d.posid = s.ColU32(2);
            d.dr = s.ColU8(3);
            d.status = s.ColU8(4);
            d.reason = s.ColU8(5);
            d.symbol = s.ColText(6);
            d.comment = s.ColText(7);
            d.volume = s.ColReal(8);
            d.price = s.ColReal(9);
            d.openPrice = s.ColReal(10);
            d.profit = s.ColReal(11);
            d.swap = s.ColReal(12);
            d.commission = s.ColReal(13);
            d.aSrc = s.ColReal(14);
            d.aDst = s.ColReal(15);
            d.time = s.ColInt(16);
            d.openTime = s.ColInt(17);
            // Runs for the deals of earlier days as well, before they are filtered out below, so
            // their ids are not given out again.
            if (!after(d.id, st.nextDeal, "a deal id")) return false;
            // A position id is used by its opening and closing deals.
            if (!after(d.posid, st.nextPosition, "a deal's position id")) return false;
            // With a first deal of 9010, deal 9009 is skipped and 9010 is kept. The initial 0
            // keeps them all.
            if (d.id >= st.firstDealOfDay) st.deals.emplace_back(account, std::move(d));
        }
        if (rc != SQLITE_DONE) return failed("the deals");
    }
    {
        Stmt s(m_db,
               "SELECT name, salt, hash, user_id, account_id, balance, enabled, group_id, group_name, currency,"
               " company FROM created_accounts ORDER BY account_id");
        int rc;
        while ((rc = s.Step()) == SQLITE_ROW) {
            TradeAccount a;
            a.name = s.ColText(0);
            a.salt = s.ColBlob(1);
            a.hash = s.ColBlob(2);
            a.userId = s.ColU32(3);
            a.accountId = s.ColU32(4);
            a.balance = s.ColReal(5);
            a.enabled = s.ColInt(6) != 0;
            a.groupId = s.ColU32(7);
            a.groupName = s.ColText(8);
            a.currency = s.ColText(9);
            a.company = s.ColText(10);
            st.createdAccounts.push_back(std::move(a));
        }
        if (rc != SQLITE_DONE) return failed("the created accounts");
    }
    return true;
}

// Clears the failure of the previous change. Changes do not nest: calling this while one is open
// returns false and also marks the open change as failed, so its Commit will roll back.
bool StateStore::Begin()
{
    m_failed = false;
    if (!m_db || m_inTxn) {
        m_failed = true;
        m_lastError = m_db ? "a change is already open" : "the state database is not open";
        return false;
    }
    // IMMEDIATE takes the write lock now, so a competing writer shows up here, after the busy
    // timeout, and not at some later write in the middle of the change.
    if (!Exec("BEGIN IMMEDIATE")) {
        m_failed = true;
        return false;
    }
    m_inTxn = true;
    return true;
}

// False means that nothing of the change was kept, and LastError tells why unless no change was
// open. The caller's copy in memory is not touched here, so undoing it is up to the caller.
bool StateStore::Commit()
{
    if (!m_inTxn) return false;
    if (m_failed || !Exec("COMMIT")) {
        Rollback();
        return false;
    }
    m_inTxn = false;
    return true;
}

// Does nothing without an open change. It calls sqlite3_exec directly, because Exec would replace
// the error that led here if the rollback failed too, as it can when SQLite has already rolled
// back by itself.
void StateStore::Rollback()
{
    if (!m_inTxn) return;
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inTxn = false;
}

// Replaces the whole row of the account, so both values must be given even if one is unchanged.
// The guard, repeated in each write, skips the database once the change has failed and turns a
// write outside a change into a failure.
void StateStore::PutBalance(uint32_t accountId, double balance, double margin)
{
    if (m_failed || !m_inTxn) return Fail();
    Stmt s(m_db, "INSERT OR REPLACE INTO balances(account_id, balance, margin) VALUES(?,?,?)");
    if (s.Int(accountId).Real(balance).Real(margin).Step() != SQLITE_DONE) Fail();
}

// Inserts a new order or overwrites the one with the same id. The binds follow the column list,
// and Load reads the same columns back by number, so a new field has to be added in all of these
// places.
void StateStore::PutOrder(const Order& o)
{
    if (m_failed || !m_inTxn) return Fail();
    Stmt s(m_db,
           "INSERT OR REPLACE INTO orders(id, account_id, user_id, seq, pos, dr, type, status, symbol, comment,"
           " price, volume, sl, tp, time, validity, usedip, losspoint, winpoint)"
           " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    s.Int(o.id).Int(o.accountId).Int(o.userId).Int(o.seq).Int(o.pos).Int(o.dr).Int(o.type).Int(o.status);
    s.Text(o.symbol).Text(o.comment).Real(o.price).Real(o.volume).Real(o.sl).Real(o.tp).Int(o.time);
    s.Int(o.validity).Int(o.usedip).Int(o.losspoint).Int(o.winpoint);
    if (s.Step() != SQLITE_DONE) Fail();
}

// An id without a row deletes nothing and still ends in SQLITE_DONE, so it does not fail the
// change.
void StateStore::DeleteOrder(uint32_t id)
{
    if (m_failed || !m_inTxn) return Fail();
    Stmt s(m_db, "DELETE FROM orders WHERE id = ?");
    if (s.Int(id).Step() != SQLITE_DONE) Fail();
}

// Stores the account id and margin beside the fields of the protocol position. Like PutOrder it
// overwrites by id, so it serves both for opening a position and for updating one.
void StateStore::PutPosition(const TradingState::OpenPosition& px)
{
    if (m_failed || !m_inTxn) return Fail();
    const Position& p = px.p;
    Stmt s(m_db,
           "INSERT OR REPLACE INTO positions(id, account_id, margin, user_id, order_id, dr, status, symbol,"
           " comment, volume, price, cur_price, sl, tp, swap, time, close_time)"
           " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    s.Int(p.posid).Int(px.accountId).Real(px.margin).Int(p.userId).Int(p.orderId).Int(p.dr).Int(p.status);
    s.Text(p.symbol).Text(p.comment).Real(p.volume).Real(p.price).Real(p.curPrice).Real(p.sl).Real(p.tp);
    s.Real(p.swap).Int(p.time).Int(p.closeTime);
    if (s.Step() != SQLITE_DONE) Fail();
}

void StateStore::DeletePosition(uint32_t id)
{
    if (m_failed || !m_inTxn) return Fail();
    Stmt s(m_db, "DELETE FROM positions WHERE id = ?");
    if (s.Int(id).Step() != SQLITE_DONE) Fail();
}

void StateStore::AddDeal(uint32_t accountId, const Deal& d)
{
    if (m_failed || !m_inTxn) return Fail();
    // A plain INSERT: a deal id used twice is a fault, never an overwrite.
    Stmt s(m_db,
           "INSERT INTO deals(id, account_id, posid, dr, status, reason, symbol, comment, volume, price,"
           " open_price, profit, swap, commission, a_src, a_dst, time, open_time)"
           " VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    s.Int(d.id).Int(accountId).Int(d.posid).Int(d.dr).Int(d.status).Int(d.reason).Text(d.symbol).Text(d.comment);
    s.Real(d.volume).Real(d.price).Real(d.openPrice).Real(d.profit).Real(d.swap).Real(d.commission);
    s.Real(d.aSrc).Real(d.aDst).Int(d.time).Int(d.openTime);
    if (s.Step() != SQLITE_DONE) Fail();
}

// Writes the three counters in one statement, so they change together. They belong in the same
// change as the rows that used the ids.
void StateStore::PutNextIds(uint32_t nextOrder, uint32_t nextPosition, uint32_t nextDeal)
{
    if (m_failed || !m_inTxn) return Fail();
    Stmt s(m_db,
           "INSERT OR REPLACE INTO meta(key, value) VALUES('next_order', ?), ('next_position', ?),"
           " ('next_deal', ?)");
    if (s.Int(nextOrder).Int(nextPosition).Int(nextDeal).Step() != SQLITE_DONE) Fail();
}

// Deletes no deals: those with lower ids stay in the table and are merely left out of the list at
// the next Load.
void StateStore::PutFirstDealOfDay(uint32_t id)
{
    if (m_failed || !m_inTxn) return Fail();
    Stmt s(m_db, "INSERT OR REPLACE INTO meta(key, value) VALUES('first_deal_of_day', ?)");
    if (s.Int(id).Step() != SQLITE_DONE) Fail();
}

// A plain INSERT, so a name or account id already stored fails the change instead of replacing the
// other account. The salt and hash are stored as given.
void StateStore::AddCreatedAccount(const TradeAccount& a)
{
    if (m_failed || !m_inTxn) return Fail();
    Stmt s(m_db,
           "INSERT INTO created_accounts(name, salt, hash, user_id, account_id, balance, enabled, group_id,"
           " group_name, currency, company) VALUES(?,?,?,?,?,?,?,?,?,?,?)");
    s.Text(a.name).Blob(a.salt).Blob(a.hash).Int(a.userId).Int(a.accountId).Real(a.balance).Int(a.enabled ? 1 : 0);
    s.Int(a.groupId).Text(a.groupName).Text(a.currency).Text(a.company);
    if (s.Step() != SQLITE_DONE) Fail();
}

} // namespace dealer
