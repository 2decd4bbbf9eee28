// One SQLite file of the client store: the schema, its check on open and the
// blob operations. The user databases and the installation's default database
// share this schema, so a default database can be written with the store
// itself (save under any account, then copy the file).
//
// Schema (PRAGMA user_version = kSchemaVersion):
//   config_blob(type INTEGER PRIMARY KEY, data BLOB NOT NULL)
//   layout_blob(seq INTEGER PRIMARY KEY AUTOINCREMENT, type INTEGER NOT NULL,
//               name TEXT NOT NULL (UTF-8), num1 INTEGER NOT NULL,
//               num2 INTEGER NOT NULL, data BLOB NOT NULL, UNIQUE(type, name))
// seq keeps the order in which layouts were first saved.
#pragma once

#include "platform/ClientStore.h"

#include <string>
#include <vector>

struct sqlite3;

namespace clientstore {

constexpr int kSchemaVersion = 1;

enum class OpenResult
{
    Ok,
    Damaged,
    Failed
};

// The numbers to set on one stored layout (name in UTF-8).
struct LayoutNumbers
{
    std::string name;
    int num1 = 0;
    int num2 = 0;
};

class StoreDb
{
public:
    StoreDb() = default;
    ~StoreDb();
    StoreDb(const StoreDb&) = delete;
    StoreDb& operator=(const StoreDb&) = delete;

    // Read-write, creating the file and the schema when new. Damaged means the
    // file is not a database, fails the quick check or has another schema;
    // Failed is any other error (no access, locked). why tells the reason.
    OpenResult OpenWritable(const std::string& path, std::string& why);
    // Read only; an empty database counts as damaged here.
    OpenResult OpenReadOnly(const std::string& path, std::string& why);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }

    // Two-call reads: see ClientStore.h.
    int LoadConfig(int type, void* buf, int& size);
    int LoadLayout(int type, const std::string& name, void* buf, int& size);
    int ListLayouts(int type, LayoutInfoList& list);

    // Writes, each one transaction.
    int SaveConfig(int type, const void* data, int size);
    int SaveLayout(int type, const std::string& name, int num1, int num2, const void* data, int size);
    int DeleteLayout(int type, const std::string& name);
    // Sets the numbers of each named layout; names not stored are counted in skipped.
    int UpdateLayoutNumbers(int type, const std::vector<LayoutNumbers>& list, int& skipped);

    // The trade-info cache table (created on first use, the rest of the
    // schema unchanged): one record per kind, group and environment.
    int EnsureTradeInfo();
    int SaveTradeInfo(const std::string& env, const tagTradeInfoDB& rec);
    // With rec.pData null only the record's fields are filled; with a buffer
    // of at least rec.uDataLen bytes the data too. 0 when there is none.
    int LoadTradeInfo(const std::string& env, tagTradeInfoDB& rec);
    // The user's last lots per product (table created on first use).
    int SaveHandInfo(const std::string& symbol, int value, double lots);
    int LoadHandInfo(const std::string& symbol, int& value, double& lots);

    const std::string& LastError() const { return m_lastError; }

private:
    OpenResult Open(const std::string& path, bool writable, std::string& why);
    OpenResult Check(bool writable, std::string& why);
    bool Exec(const char* sql);
    bool Begin();
    bool Commit();
    void Rollback();
    void NoteError();

    sqlite3* m_db = nullptr;
    std::string m_lastError;
};

} // namespace clientstore
