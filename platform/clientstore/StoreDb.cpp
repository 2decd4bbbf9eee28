/*
 * Wraps one SQLite connection holding configuration blobs, named layouts, trade-info records and
 * hand values. Opening runs through Open and Check, which separate a damaged or foreign file from
 * a plain failure, so that the caller can decide whether to replace the file. Reads and writes
 * then prepare a Stmt for the call and report 1 or 0; where a failed write records a reason, it is
 * kept in m_lastError. Writes to the blob, layout and trade-info tables run in a transaction that
 * is rolled back on failure. There is no locking of the object here, so callers must not use it
 * from two threads at once.
 */
#include "clientstore/StoreDb.h"

#include "win/Utf.h"

#include <sqlite3.h>

#include <cstring>

namespace clientstore {

namespace {

// A prepared statement that finalises itself.
class Stmt
{
public:
    // A failed prepare is kept in m_rc and handed out by Step, so callers can bind without
    // checking and test only the result of Step.
    Stmt(sqlite3* db, const char* sql) { m_rc = sqlite3_prepare_v2(db, sql, -1, &m_st, nullptr); }
    ~Stmt() { sqlite3_finalize(m_st); }
    // A copy would finalise the same statement twice.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    bool ok() const { return m_rc == SQLITE_OK && m_st; }
    sqlite3_stmt* get() const { return m_st; }
    void Int(int i, int64_t v)
    {
        if (ok()) sqlite3_bind_int64(m_st, i, v);
    }
    void Text(int i, const std::string& s)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text, so s may go before Step. The length is
        // passed explicitly, so a zero character does not cut the text short.
        if (ok()) sqlite3_bind_text(m_st, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    }
    // SQLite keeps only the pointer of a non-empty blob, so data has to stay valid and unchanged
    // until the statement has been stepped.
    void Blob(int i, const void* data, int size)
    {
        if (!ok()) return;
        // A null pointer would bind NULL; an empty blob must stay a blob.
        if (size <= 0)
            sqlite3_bind_zeroblob(m_st, i, 0);
        else
            sqlite3_bind_blob(m_st, i, data, size, SQLITE_STATIC);
    }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int Step() { return ok() ? sqlite3_step(m_st) : m_rc; }

private:
    sqlite3_stmt* m_st = nullptr;
    int m_rc = SQLITE_ERROR;
};

bool IsDamageCode(int rc)
{
    // Extended codes carry the primary code in the low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
    // 0xFF is 11, SQLITE_CORRUPT.
    int primary = rc & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// The upserts below name type and (type, name) as conflict targets, so these key constraints must
// stay. seq grows with each new layout and gives the listing its order.
const char* const kCreateSchema =
    "CREATE TABLE config_blob(type INTEGER PRIMARY KEY, data BLOB NOT NULL);"
    "CREATE TABLE layout_blob(seq INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER NOT NULL,"
    " name TEXT NOT NULL, num1 INTEGER NOT NULL, num2 INTEGER NOT NULL, data BLOB NOT NULL,"
    " UNIQUE(type, name));";

// Columns the store reads; a database lacking them has another schema.
const char* const kSchemaProbes[] = {
    "SELECT type, data FROM config_blob LIMIT 0",
    "SELECT seq, type, name, num1, num2, data FROM layout_blob LIMIT 0",
};

// The second call of a two-call read: fills buf when it is large enough.
int ReadBlob(sqlite3_stmt* st, void* buf, int& size)
{
    // SQLite returns a null pointer for an empty blob, hence the test of p before the copy. The
    // pointer is good only until the statement is stepped again or finalised.
    const void* p = sqlite3_column_blob(st, 0);
    const int n = sqlite3_column_bytes(st, 0);
    if (!buf) {
        size = n;
        return 1;
    }
    // A buffer too small leaves buf and size untouched. For a blob of 300 bytes, a null buf sets
    // size to 300, a size of 200 returns 0, and a size of 400 copies 300 bytes and sets size to
    // 300.
    if (size < n) return 0;
    if (n > 0 && p) std::memcpy(buf, p, static_cast<size_t>(n));
    size = n;
    return 1;
}

} // namespace

StoreDb::~StoreDb() { Close(); }

void StoreDb::Close()
{
    // The handle is nulled afterwards, so closing twice does nothing, and the methods that test
    // m_db return 0.
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

// sqlite3_errmsg describes the latest call on the connection, so this has to run before Rollback,
// which issues a statement of its own.
void StoreDb::NoteError() { m_lastError = m_db ? sqlite3_errmsg(m_db) : "not open"; }

OpenResult StoreDb::OpenWritable(const std::string& path, std::string& why) { return Open(path, true, why); }

OpenResult StoreDb::OpenReadOnly(const std::string& path, std::string& why) { return Open(path, false, why); }

OpenResult StoreDb::Open(const std::string& path, bool writable, std::string& why)
{
    // An object can be opened again; the former connection goes first.
    Close();
    const int flags = writable ? (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) : SQLITE_OPEN_READONLY;
    int rc = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. It holds the message and must
        // still be closed; it is null only when memory ran out.
        why = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        Close();
        return IsDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // Another instance of the program may hold the file for a moment.
    sqlite3_busy_timeout(m_db, 3000);
    // SQLite reads the file lazily, so a file that is no database usually passes the open call and
    // is found out only by these first reads.
    OpenResult r = Check(writable, why);
    if (r != OpenResult::Ok) Close();
    // The reason goes into a one-line log entry.
    for (char& c : why)
        if (c == '\n' || c == '\r') c = ' ';
    return r;
}

// Decides whether the open file can be used: first its integrity, then whether it is empty, then
// the schema version and the columns. A new file gets its schema here.
OpenResult StoreDb::Check(bool writable, std::string& why)
{
    {
        // The argument 1 stops the check at the first problem. The verdict comes as a row of text,
        // "ok" for a sound file.
        Stmt qc(m_db, "PRAGMA quick_check(1)");
        int rc = qc.Step();
        if (rc != SQLITE_ROW) {
            why = sqlite3_errmsg(m_db);
            // A file locked by another process ends here as Failed, not Damaged, so the caller
            // does not move it aside.
            return IsDamageCode(rc) ? OpenResult::Damaged : OpenResult::Failed;
        }
        const unsigned char* t = sqlite3_column_text(qc.get(), 0);
        if (!t || std::strcmp(reinterpret_cast<const char*>(t), "ok") != 0) {
            why = std::string("quick check: ") + (t ? reinterpret_cast<const char*>(t) : "no result");
            return OpenResult::Damaged;
        }
    }

    int64_t version = 0, objects = 0;
    {
        Stmt v(m_db, "PRAGMA user_version");
        if (v.Step() != SQLITE_ROW) {
            why = sqlite3_errmsg(m_db);
            return OpenResult::Failed;
        }
        version = sqlite3_column_int64(v.get(), 0);
        Stmt n(m_db, "SELECT count(*) FROM sqlite_master");
        if (n.Step() != SQLITE_ROW) {
            why = sqlite3_errmsg(m_db);
            return OpenResult::Failed;
        }
        objects = sqlite3_column_int64(n.get(), 0);
    }

    // Both must be zero for a file to count as new. Version 0 with three tables in it is
    // somebody's data and falls through to the version check, which calls it Damaged.
    if (version == 0 && objects == 0) {
        if (!writable) {
            why = "empty database";
            return OpenResult::Damaged;
        }
        // A new (or empty) file: lay down the schema in one transaction.
        if (!Begin()) {
            why = m_lastError;
            return OpenResult::Failed;
        }
        // The version is set inside the same transaction as the tables, so an interrupted setup
        // leaves an empty file that is set up at the next open, not half a schema.
        std::string sql = std::string(kCreateSchema) + "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
        if (!Exec(sql.c_str()) || !Commit()) {
            why = m_lastError;
            // Rollback leaves m_lastError alone.
            Rollback();
            return OpenResult::Failed;
        }
        return OpenResult::Ok;
    }

    if (version != kSchemaVersion) {
        why = "schema version " + std::to_string(version) + ", expected " + std::to_string(kSchemaVersion);
        return OpenResult::Damaged;
    }
    for (const char* probe : kSchemaProbes) {
        // Preparing is enough, since SQLite resolves tables and columns then; the probe is never
        // stepped.
        Stmt p(m_db, probe);
        if (!p.ok()) {
            why = std::string("schema: ") + sqlite3_errmsg(m_db);
            return OpenResult::Damaged;
        }
    }
    return OpenResult::Ok;
}

// Needs an open connection, which the callers check first. The message is allocated by SQLite and
// has to go back through sqlite3_free.
bool StoreDb::Exec(const char* sql)
{
    char* err = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        m_lastError = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        return false;
    }
    return true;
}

// IMMEDIATE takes the write lock at the start, so waiting for another process, up to the busy
// timeout, happens here and not halfway through the changes.
bool StoreDb::Begin() { return Exec("BEGIN IMMEDIATE"); }
bool StoreDb::Commit() { return Exec("COMMIT"); }

void StoreDb::Rollback()
{
    // After some errors SQLite has already rolled back by itself; autocommit is then on again and
    // a ROLLBACK would only fail.
    if (m_db && !sqlite3_get_autocommit(m_db)) sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

int StoreDb::LoadConfig(int type, void* buf, int& size)
{
    if (!m_db) return 0;
    Stmt st(m_db, "SELECT data FROM config_blob WHERE type = ?1");
    st.Int(1, type);
    int rc = st.Step();
    if (rc == SQLITE_ROW) return ReadBlob(st.get(), buf, size);
    // SQLITE_DONE means there is no such row. That returns 0 too but leaves m_lastError as it was,
    // so the text may belong to an earlier call.
    if (rc != SQLITE_DONE) NoteError();
    return 0;
}

int StoreDb::LoadLayout(int type, const std::string& name, void* buf, int& size)
{
    if (!m_db) return 0;
    Stmt st(m_db, "SELECT data FROM layout_blob WHERE type = ?1 AND name = ?2");
    st.Int(1, type);
    st.Text(2, name);
    int rc = st.Step();
    if (rc == SQLITE_ROW) return ReadBlob(st.get(), buf, size);
    if (rc != SQLITE_DONE) NoteError();
    return 0;
}

int StoreDb::ListLayouts(int type, LayoutInfoList& list)
{
    if (!m_db) return 0;
    Stmt st(m_db, "SELECT name, num1, num2 FROM layout_blob WHERE type = ?1 ORDER BY seq");
    st.Int(1, type);
    // Rows are gathered here first, so an error midway leaves the caller's list untouched.
    LayoutInfoList found;
    int rc;
    while ((rc = st.Step()) == SQLITE_ROW) {
        _LayoutInfo info;
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
        // Asked after sqlite3_column_text, so that the count is that of the UTF-8 text just
        // fetched.
        const int n = sqlite3_column_bytes(st.get(), 0);
        info.strName = CString(Utf8ToUtf16(t ? std::string_view(t, static_cast<size_t>(n)) : std::string_view()));
        info.nNumber1 = static_cast<int32_t>(sqlite3_column_int64(st.get(), 1));
        info.nNumber2 = static_cast<int32_t>(sqlite3_column_int64(st.get(), 2));
        found.push_back(std::move(info));
    }
    if (rc != SQLITE_DONE) {
        NoteError();
        return 0;
    }
    list.insert(list.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return 1;
}

int StoreDb::SaveConfig(int type, const void* data, int size)
{
    if (!m_db) return 0;
    if (!Begin()) return 0;
    Stmt st(m_db,
            "INSERT INTO config_blob(type, data) VALUES(?1, ?2)"
            " ON CONFLICT(type) DO UPDATE SET data = excluded.data");
    st.Int(1, type);
    st.Blob(2, data, size);
    // Once Step has returned SQLITE_DONE the statement no longer runs, so the commit can go ahead
    // before st is finalised.
    if (st.Step() != SQLITE_DONE || !Commit()) {
        NoteError();
        Rollback();
        return 0;
    }
    return 1;
}

int StoreDb::SaveLayout(int type, const std::string& name, int num1, int num2, const void* data, int size)
{
    if (!m_db) return 0;
    if (!Begin()) return 0;
    // An update in place keeps the layout's seq, so its place in the listing.
    Stmt st(m_db,
            "INSERT INTO layout_blob(type, name, num1, num2, data) VALUES(?1, ?2, ?3, ?4, ?5)"
            " ON CONFLICT(type, name) DO UPDATE SET num1 = excluded.num1, num2 = excluded.num2,"
            " data = excluded.data");
    st.Int(1, type);
    st.Text(2, name);
    st.Int(3, num1);
    st.Int(4, num2);
    st.Blob(5, data, size);
    if (st.Step() != SQLITE_DONE || !Commit()) {
        NoteError();
        Rollback();
        return 0;
    }
    return 1;
}

int StoreDb::DeleteLayout(int type, const std::string& name)
{
    if (!m_db) return 0;
    if (!Begin()) return 0;
    Stmt st(m_db, "DELETE FROM layout_blob WHERE type = ?1 AND name = ?2");
    st.Int(1, type);
    st.Text(2, name);
    if (st.Step() != SQLITE_DONE) {
        NoteError();
        Rollback();
        return 0;
    }
    // Zero when no layout matched; the method then returns 0 although nothing failed, and records
    // no error.
    const int changed = sqlite3_changes(m_db);
    if (!Commit()) {
        Rollback();
        return 0;
    }
    return changed > 0 ? 1 : 0;
}

// All updates share one transaction, so either every matching layout gets its new numbers or none
// does. A name without a row is counted in skipped and does not stop the rest.
int StoreDb::UpdateLayoutNumbers(int type, const std::vector<LayoutNumbers>& list, int& skipped)
{
    skipped = 0;
    if (!m_db) return 0;
    if (!Begin()) return 0;
    for (const LayoutNumbers& item : list) {
        Stmt st(m_db, "UPDATE layout_blob SET num1 = ?3, num2 = ?4 WHERE type = ?1 AND name = ?2");
        st.Int(1, type);
        st.Text(2, item.name);
        st.Int(3, item.num1);
        st.Int(4, item.num2);
        if (st.Step() != SQLITE_DONE) {
            NoteError();
            Rollback();
            skipped = 0;
            return 0;
        }
        // SQLite counts a matched row as changed even if the numbers were the same, so only names
        // without a row are skipped.
        if (sqlite3_changes(m_db) == 0) ++skipped;
    }
    if (!Commit()) {
        Rollback();
        return 0;
    }
    return 1;
}

} // namespace clientstore

namespace clientstore {

// The table is not part of the schema checked at open, so a file without it is still accepted; it
// is made when first needed.
int StoreDb::EnsureTradeInfo()
{
    if (!m_db) return 0;
    const char* sql = "CREATE TABLE IF NOT EXISTS trade_info(kind INTEGER NOT NULL, group_id INTEGER NOT NULL,"
                      " env TEXT NOT NULL, crc INTEGER NOT NULL, compressed INTEGER NOT NULL,"
                      " list_id INTEGER NOT NULL, version INTEGER NOT NULL, data BLOB NOT NULL,"
                      " PRIMARY KEY(kind, group_id, env))";
    if (!Exec(sql)) return 0;
    return 1;
}

int StoreDb::SaveTradeInfo(const std::string& env, const tagTradeInfoDB& rec)
{
    // Blob takes an int, so a length above 2147483647 would turn negative in the cast below and be
    // stored as an empty blob.
    if (!m_db || (rec.uDataLen && !rec.pData) || rec.uDataLen > static_cast<uint32_t>(INT32_MAX)) return 0;
    // The table is made before the transaction begins, so it stays even if the record is rolled
    // back.
    if (!EnsureTradeInfo() || !Begin()) return 0;
    Stmt st(m_db,
            "INSERT INTO trade_info(kind, group_id, env, crc, compressed, list_id, version, data)"
            " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT(kind, group_id, env) DO UPDATE SET"
            " crc = excluded.crc, compressed = excluded.compressed, list_id = excluded.list_id,"
            " version = excluded.version, data = excluded.data");
    st.Int(1, rec.nKind);
    st.Int(2, rec.uGroupId);
    st.Text(3, env);
    st.Int(4, rec.uCrc);
    st.Int(5, rec.wCompressed);
    st.Int(6, rec.wListId);
    // SQLite integers are signed: a version with the top bit set is stored as a negative number,
    // the largest one as -1, and the cast in LoadTradeInfo brings the same 64 bits back.
    st.Int(7, static_cast<int64_t>(rec.uVersion));
    st.Blob(8, rec.pData, static_cast<int>(rec.uDataLen));
    if (st.Step() != SQLITE_DONE || !Commit()) {
        NoteError();
        Rollback();
        return 0;
    }
    return 1;
}

int StoreDb::LoadTradeInfo(const std::string& env, tagTradeInfoDB& rec)
{
    // Creating a missing table means that even a load may write to the file.
    if (!m_db || !EnsureTradeInfo()) return 0;
    Stmt st(m_db,
            "SELECT crc, compressed, list_id, version, data FROM trade_info"
            " WHERE kind = ?1 AND group_id = ?2 AND env = ?3");
    st.Int(1, rec.nKind);
    st.Int(2, rec.uGroupId);
    st.Text(3, env);
    if (st.Step() != SQLITE_ROW) return 0;
    const uint32_t len = static_cast<uint32_t>(sqlite3_column_bytes(st.get(), 4));
    // Filled with or without a buffer, and before the buffer's size is tested.
    rec.uCrc = static_cast<uint32_t>(sqlite3_column_int64(st.get(), 0));
    rec.wCompressed = static_cast<uint16_t>(sqlite3_column_int64(st.get(), 1));
    rec.wListId = static_cast<uint16_t>(sqlite3_column_int64(st.get(), 2));
    rec.uVersion = static_cast<uint64_t>(sqlite3_column_int64(st.get(), 3));
    // uDataLen is the buffer's capacity on entry and the record's length on success. Without a
    // buffer only the length and the fields above are given.
    if (rec.pData) {
        // The caller's buffer was sized by the first call; a smaller one gets nothing.
        if (rec.uDataLen < len) return 0;
        if (len) std::memcpy(rec.pData, sqlite3_column_blob(st.get(), 4), len);
    }
    rec.uDataLen = len;
    return 1;
}

int StoreDb::SaveHandInfo(const std::string& symbol, int value, double lots)
{
    if (!m_db || symbol.empty()) return 0;
    if (!Exec(
            "CREATE TABLE IF NOT EXISTS user_hand(symbol TEXT PRIMARY KEY, num INTEGER NOT NULL, lots REAL NOT NULL)"))
        return 0;
    // A single statement is its own transaction in SQLite, so there is no Begin or Commit here.
    Stmt st(m_db,
            "INSERT INTO user_hand(symbol, num, lots) VALUES(?1, ?2, ?3)"
            " ON CONFLICT(symbol) DO UPDATE SET num = excluded.num, lots = excluded.lots");
    st.Text(1, symbol);
    st.Int(2, value);
    // Stmt has no binder for doubles, so the raw handle is used, under the same ok() test as the
    // others.
    if (st.ok()) sqlite3_bind_double(st.get(), 3, lots);
    if (st.Step() != SQLITE_DONE) {
        NoteError();
        return 0;
    }
    return 1;
}

int StoreDb::LoadHandInfo(const std::string& symbol, int& value, double& lots)
{
    if (!m_db) return 0;
    Stmt st(m_db, "SELECT num, lots FROM user_hand WHERE symbol = ?1");
    // Preparing fails while the table does not exist, which is so until the first SaveHandInfo;
    // that counts as nothing found.
    if (!st.ok()) return 0;
    st.Text(1, symbol);
    if (st.Step() != SQLITE_ROW) return 0;
    // value and lots are written only when a row was found, so the caller's own values survive a
    // 0.
    value = static_cast<int>(sqlite3_column_int64(st.get(), 0));
    lots = sqlite3_column_double(st.get(), 1);
    return 1;
}

} // namespace clientstore
