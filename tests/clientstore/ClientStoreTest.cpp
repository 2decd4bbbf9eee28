/*
 * Exercises the client store through its public calls, on real SQLite files in a temporary program
 * folder. Blobs are saved and read back in two calls, a size query and then a fill, which the
 * fixture's load helpers wrap for both the user side and the default side. User calls need a
 * database opened for an account first, while default calls read one file under config and need no
 * account. The store is a singleton, so a test releases it to stand in for a new process. Other
 * tests damage or alter the files behind the store's back and check what it answers afterwards.
 */
#include "platform/ClientStore.h"

#include "win/PlatformLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Makes a repeatable binary pattern in which byte i is seed + 7 * i, wrapped to eight bits.
// Bytes(200, 1) starts 1, 8, 15 and has a zero at index 73 (1 + 511 = 512), so a store that
// treated blobs as C strings would cut it short and fail the comparison.
std::string Bytes(size_t n, char seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + static_cast<char>(i * 7));
    return s;
}

// Global because the log sink is a plain function with no context argument. A test has to clear it
// before it starts capturing.
std::vector<std::string> g_logLines;
void CaptureLog(int, const char16_t* text) { g_logLines.push_back(CString(text).ToUtf8()); }

// Runs SQL on a store file through a connection of its own.
void ExecSql(const std::string& path, const char* sql)
{
    // The ASSERTs here only return from this helper, so the calling test runs on after a failure.
    // The store may hold the same file open meanwhile; SQLite lets its connection notice the
    // schema change.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &err);
    // The message is copied before SQLite's buffer is freed, and the connection is closed before
    // the result is asserted, so a failing statement leaves no handle open on the file.
    std::string msg = err ? err : "";
    sqlite3_free(err);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << msg;
}

// The columns of a listing as parallel vectors: index i in each comes from the same entry, so a
// test can compare names, order and numbers separately.
struct Names
{
    std::vector<std::string> names;
    std::vector<int> n1, n2;
};

Names Listing(const LayoutInfoList& list)
{
    Names r;
    for (const _LayoutInfo& i : list) {
        r.names.push_back(i.strName.ToUtf8());
        r.n1.push_back(i.nNumber1);
        r.n2.push_back(i.nNumber2);
    }
    return r;
}

// Gives a test its own program folder and a store instance that shares nothing with the test
// before. TearDown runs before m_app is destroyed, so the store is released while its folder
// object still exists.
class ClientStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An instance left from earlier in the process could still refer to another test's folder.
        CClientStore::ReleaseInstance();
        // Each test decides for itself whether an installation default exists.
        std::error_code ec;
        // With the error_code overload a missing file is no error and nothing is thrown.
        fs::remove(m_app.file("config/ClientStoreDefault.db"), ec);
    }
    void TearDown() override { CClientStore::ReleaseInstance(); }

    CClientStore* Store() { return CClientStore::GetInstance(); }
    // Must match the place where the store itself puts an account's file; the account name is
    // expected in UTF-8.
    std::string UserDb(const std::string& account) const
    {
        return m_app.file("UserData/" + account + "/ClientStore.db");
    }

    // Two-call read of a config blob; nullopt-like: ok=false when absent.
    bool LoadConfig(bool user, int type, std::string& out)
    {
        // Starts at -1 so that a call which reports success without setting the size is caught by
        // the check below.
        int size = -1;
        int rc = user ? Store()->LoadUserConfigParamBlobInfo(type, nullptr, size)
                      : Store()->LoadDefaultConfigParamBlobInfo(type, nullptr, size);
        if (!rc) return false;
        EXPECT_GE(size, 0);
        out.assign(static_cast<size_t>(size), '\0');
        // The size argument goes in as the buffer's capacity and comes back as the blob's length,
        // so a copy is passed and compared with the first answer. For an empty blob out.data() is
        // still not null, which makes this a read and not a second size query.
        int size2 = size;
        rc = user ? Store()->LoadUserConfigParamBlobInfo(type, out.data(), size2)
                  : Store()->LoadDefaultConfigParamBlobInfo(type, out.data(), size2);
        EXPECT_EQ(rc, 1);
        EXPECT_EQ(size2, size);
        return rc != 0;
    }

    bool LoadLayout(bool user, int type, const CString& name, std::string& out)
    {
        // Same two steps as LoadConfig, with the name as the second half of the key.
        int size = -1;
        int rc = user ? Store()->LoadUserLayoutBlobInfo(type, name, nullptr, size)
                      : Store()->LoadDefaultLayoutBlobInfo(type, name, nullptr, size);
        if (!rc) return false;
        out.assign(static_cast<size_t>(size), '\0');
        int size2 = size;
        rc = user ? Store()->LoadUserLayoutBlobInfo(type, name, out.data(), size2)
                  : Store()->LoadDefaultLayoutBlobInfo(type, name, out.data(), size2);
        EXPECT_EQ(size2, size);
        return rc != 0;
    }

    // Passes the string's length explicitly, so zero bytes inside the data are stored too. Returns
    // the store's own 1 or 0.
    int SaveConfig(int type, const std::string& data)
    {
        return Store()->SavUserConfigParamBlobInfo(type, data.data(), static_cast<int>(data.size()));
    }
    int SaveLayout(int type, const CString& name, int n1, int n2, const std::string& data)
    {
        return Store()->SavUserLayoutBlobInfo(type, name, n1, n2, data.data(), static_cast<int>(data.size()));
    }

    // Built with the fixture object, that is before SetUp runs, so the folder is there before the
    // store is first asked for.
    testsupport::TempAppFolder m_app;
};

TEST_F(ClientStoreTest, ConfigBlobsRoundTripReplaceAndPersist)
{
    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    // Opening an account for the first time creates its folder and file.
    EXPECT_TRUE(fs::is_regular_file(UserDb("alice")));

    const std::string options = Bytes(200, 1), fonts = Bytes(920, 3);
    ASSERT_EQ(SaveConfig(DB_CONFIG_OPTION_BLOCK, options), 1);
    ASSERT_EQ(SaveConfig(DB_CONFIG_FONT_TABLE, fonts), 1);

    std::string got;
    ASSERT_TRUE(LoadConfig(true, DB_CONFIG_OPTION_BLOCK, got));
    EXPECT_EQ(got, options);
    ASSERT_TRUE(LoadConfig(true, DB_CONFIG_FONT_TABLE, got));
    EXPECT_EQ(got, fonts);
    // A type that was never saved is reported as absent, not as an empty blob.
    EXPECT_FALSE(LoadConfig(true, DB_CONFIG_SETTINGS_VERSION, got));

    // A save replaces the whole blob, also with a shorter one.
    const std::string version("\x09\0\0\0", 4);
    // Four bytes replace 200. A leftover tail would show up because LoadConfig takes the length
    // from the store. The literal needs its explicit length, as a plain conversion would stop at
    // the first zero.
    ASSERT_EQ(SaveConfig(DB_CONFIG_OPTION_BLOCK, version), 1);
    ASSERT_TRUE(LoadConfig(true, DB_CONFIG_OPTION_BLOCK, got));
    EXPECT_EQ(got, version);

    // The data survives closing, a new process (instance) and reopening.
    Store()->CloseDb();
    // Same instance, closed database: the read must fail and not be answered from memory.
    EXPECT_FALSE(LoadConfig(true, DB_CONFIG_FONT_TABLE, got));
    CClientStore::ReleaseInstance();
    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    ASSERT_TRUE(LoadConfig(true, DB_CONFIG_FONT_TABLE, got));
    EXPECT_EQ(got, fonts);

    // Another account has a database of its own.
    ASSERT_EQ(Store()->OpenDb(u"张三"), 1);
    // The second OpenDb came while alice was still open, so it has to switch the store over by
    // itself.
    EXPECT_FALSE(LoadConfig(true, DB_CONFIG_FONT_TABLE, got));
    EXPECT_TRUE(fs::is_regular_file(UserDb("张三")));
}

TEST_F(ClientStoreTest, TwoCallReadFillsOnlyABufferLargeEnough)
{
    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    const std::string blob = Bytes(100, 5);
    ASSERT_EQ(SaveConfig(DB_CONFIG_FAVOURITES, blob), 1);
    ASSERT_EQ(SaveLayout(DB_CONFIG_PAGE_LAYOUT, u"p", 1, 0, blob), 1);

    for (int layout = 0; layout < 2; ++layout) {
        SCOPED_TRACE(layout ? "layout" : "config");
        // Runs the same steps against both kinds of blob; only the call and its key differ.
        auto load = [&](void* buf, int& size) {
            return layout ? Store()->LoadUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, u"p", buf, size)
                          : Store()->LoadUserConfigParamBlobInfo(DB_CONFIG_FAVOURITES, buf, size);
        };
        // With a null buffer the incoming size does not matter: 0 here, -1 in the fixture's
        // helpers, and both get the real length.
        int size = 0;
        ASSERT_EQ(load(nullptr, size), 1);
        EXPECT_EQ(size, 100);

        // The filler shows which bytes the store touched.
        std::vector<char> buf(200, '\x55');
        size = 99; // one byte short: nothing may be written
        EXPECT_EQ(load(buf.data(), size), 0);
        EXPECT_EQ(std::string(buf.begin(), buf.end()), std::string(200, '\x55'));

        // A negative capacity with a real buffer is refused, not taken for a size query.
        size = -1;
        EXPECT_EQ(load(buf.data(), size), 0);

        size = 200; // larger: the blob's bytes, size confirmed, the rest untouched
        ASSERT_EQ(load(buf.data(), size), 1);
        EXPECT_EQ(size, 100);
        EXPECT_EQ(std::string(buf.data(), 100), blob);
        EXPECT_EQ(std::string(buf.data() + 100, 100), std::string(100, '\x55'));
    }
}

TEST_F(ClientStoreTest, EmptyBlobExistsAndBadSaveArgumentsAreRefused)
{
    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    // A null pointer is accepted when the length is 0, and the result is a stored row without
    // bytes, which differs from no row at all.
    ASSERT_EQ(Store()->SavUserConfigParamBlobInfo(110, nullptr, 0), 1);
    ASSERT_EQ(Store()->SavUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, u"fullscreen", 0, 0, nullptr, 0), 1);

    int size = -1;
    ASSERT_EQ(Store()->LoadUserConfigParamBlobInfo(110, nullptr, size), 1);
    EXPECT_EQ(size, 0);
    // size is still 0 from the query, so this is a read with capacity 0 for a blob of length 0. It
    // succeeds and must leave c alone.
    char c = 'x';
    ASSERT_EQ(Store()->LoadUserConfigParamBlobInfo(110, &c, size), 1);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(c, 'x');
    size = -1;
    ASSERT_EQ(Store()->LoadUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, u"fullscreen", nullptr, size), 1);
    EXPECT_EQ(size, 0);

    // A null buffer with bytes to write, or a negative size, writes nothing.
    EXPECT_EQ(Store()->SavUserConfigParamBlobInfo(110, nullptr, 4), 0);
    EXPECT_EQ(Store()->SavUserConfigParamBlobInfo(110, "abcd", -1), 0);
    EXPECT_EQ(Store()->SavUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, u"x", 0, 0, nullptr, 4), 0);
    // The refused saves neither changed nor removed the empty blob stored above.
    ASSERT_EQ(Store()->LoadUserConfigParamBlobInfo(110, nullptr, size), 1);
    EXPECT_EQ(size, 0);
    // Here no row existed before, and the refused save must not have created one.
    EXPECT_EQ(Store()->LoadUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, u"x", nullptr, size), 0);
}

TEST_F(ClientStoreTest, LayoutsAreKeyedByTypeAndNameAndListedInSaveOrder)
{
    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    ASSERT_EQ(SaveLayout(1, u"最新页面", 3, 0, "A1"), 1);
    ASSERT_EQ(SaveLayout(1, u"b", 1, 1, "B1"), 1);
    ASSERT_EQ(SaveLayout(1, u"c", 2, 0, "C1"), 1);
    // The same name under another type is a separate layout with numbers of its own.
    ASSERT_EQ(SaveLayout(2, u"b", 1, 7, std::string(240, 'k')), 1);

    std::string got;
    ASSERT_TRUE(LoadLayout(true, 1, u"b", got));
    EXPECT_EQ(got, "B1");
    ASSERT_TRUE(LoadLayout(true, 2, u"b", got));
    EXPECT_EQ(got, std::string(240, 'k'));
    // No layout was saved under type 6, and names are compared case by case, so "B" does not find
    // "b".
    EXPECT_FALSE(LoadLayout(true, 6, u"b", got));
    EXPECT_FALSE(LoadLayout(true, 1, u"B", got));

    // Replacing keeps the place in the listing and takes the new numbers.
    ASSERT_EQ(SaveLayout(1, u"最新页面", 4, 1, "A2"), 1);
    ASSERT_TRUE(LoadLayout(true, 1, u"最新页面", got));
    EXPECT_EQ(got, "A2");

    // The listing appends to what the caller's list already holds.
    LayoutInfoList list{{CString(u"keep"), 9, 9}};
    ASSERT_EQ(Store()->LoadUserAllLayoutBlobInfo(1, list), 1);
    Names n = Listing(list);
    EXPECT_EQ(n.names, (std::vector<std::string>{"keep", "最新页面", "b", "c"}));
    // The first stored entry went from 3 to 4 and still comes first. The order 4, 1, 2 shows that
    // the listing does not sort by this number.
    EXPECT_EQ(n.n1, (std::vector<int>{9, 4, 1, 2}));
    EXPECT_EQ(n.n2, (std::vector<int>{9, 1, 1, 0}));

    list.clear();
    ASSERT_EQ(Store()->LoadUserAllLayoutBlobInfo(2, list), 1);
    n = Listing(list);
    EXPECT_EQ(n.names, (std::vector<std::string>{"b"}));
    EXPECT_EQ(n.n2, (std::vector<int>{7}));

    // An empty listing is a successful read.
    list.clear();
    // Returning 1 with no entries keeps "nothing saved" apart from "no database open", where the
    // same call returns 0.
    EXPECT_EQ(Store()->LoadUserAllLayoutBlobInfo(6, list), 1);
    EXPECT_TRUE(list.empty());
}

TEST_F(ClientStoreTest, DeletedLayoutIsGoneAndComesBackLast)
{
    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    for (const char16_t* name : {u"a", u"b", u"c"}) ASSERT_EQ(SaveLayout(1, name, 0, 0, "x"), 1);
    ASSERT_EQ(SaveLayout(2, u"b", 0, 0, "colours"), 1);

    EXPECT_EQ(Store()->DelUserLayoutBlobInfo(1, u"b"), 1);
    // A second delete finds no row and reports 0, so the result tells whether something was
    // removed.
    EXPECT_EQ(Store()->DelUserLayoutBlobInfo(1, u"b"), 0);
    std::string got;
    EXPECT_FALSE(LoadLayout(true, 1, u"b", got));
    EXPECT_TRUE(LoadLayout(true, 2, u"b", got)); // other type untouched

    ASSERT_EQ(SaveLayout(1, u"b", 0, 0, "y"), 1);
    LayoutInfoList list;
    ASSERT_EQ(Store()->LoadUserAllLayoutBlobInfo(1, list), 1);
    // The place in the listing comes from the insertion. Replacing "b" would have kept it second,
    // but deleting and saving it again puts it behind "c".
    EXPECT_EQ(Listing(list).names, (std::vector<std::string>{"a", "c", "b"}));
}

TEST_F(ClientStoreTest, SaveAllWritesNumbersOfStoredLayoutsAllOrNothing)
{
    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    ASSERT_EQ(SaveLayout(1, u"a", 1, 0, "A"), 1);
    ASSERT_EQ(SaveLayout(1, u"b", 2, 1, "B"), 1);
    // A null list is an error, not an empty set of changes.
    EXPECT_EQ(Store()->SaveUserAllLayoutBlobInfo(1, nullptr), 0);

    // The entries are in another order than the stored layouts and one has no stored blob. Only
    // the numbers may be taken over, matched by name.
    LayoutInfoList pages{{CString(u"b"), 1, 0}, {CString(u"a"), 2, 1}, {CString(u"ghost"), 3, 0}};
    ASSERT_EQ(Store()->SaveUserAllLayoutBlobInfo(1, &pages), 1);

    LayoutInfoList list;
    ASSERT_EQ(Store()->LoadUserAllLayoutBlobInfo(1, list), 1);
    Names n = Listing(list);
    EXPECT_EQ(n.names, (std::vector<std::string>{"a", "b"})); // no blob invented for "ghost"
    // "a" took 2 and "b" took 1 from the list, while the listing keeps the order of the first
    // saves.
    EXPECT_EQ(n.n1, (std::vector<int>{2, 1}));
    EXPECT_EQ(n.n2, (std::vector<int>{1, 0}));
    std::string got;
    ASSERT_TRUE(LoadLayout(true, 1, u"a", got));
    EXPECT_EQ(got, "A");

    // A failure in the middle leaves every number as it was.
    ExecSql(UserDb("alice"),
            "CREATE TRIGGER fail BEFORE UPDATE ON layout_blob WHEN NEW.name = 'b'"
            " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    // The trigger refuses only "b". With "a" first in the list its update has already run when the
    // failure comes, so its 50 must be rolled back for the check below to find 2 again.
    LayoutInfoList again{{CString(u"a"), 50, 50}, {CString(u"b"), 60, 60}};
    EXPECT_EQ(Store()->SaveUserAllLayoutBlobInfo(1, &again), 0);
    list.clear();
    ASSERT_EQ(Store()->LoadUserAllLayoutBlobInfo(1, list), 1);
    EXPECT_EQ(Listing(list).n1, (std::vector<int>{2, 1}));

    // A failed single save leaves the old blob.
    EXPECT_EQ(SaveLayout(1, u"b", 5, 5, "new"), 0);
    // The trigger is still in place and fires on UPDATE, so it also stops the replacement of "b".
    // The old bytes must survive, which rules out deleting the row first without a transaction
    // around it.
    ASSERT_TRUE(LoadLayout(true, 1, u"b", got));
    EXPECT_EQ(got, "B");
}

TEST_F(ClientStoreTest, UserCallsWithoutAnOpenDatabaseFail)
{
    // GetInstance gives a usable store object without any account, so these calls must return 0
    // rather than rely on a connection.
    std::string got;
    EXPECT_EQ(SaveConfig(4, "abcd"), 0);
    EXPECT_FALSE(LoadConfig(true, 4, got));
    EXPECT_EQ(SaveLayout(1, u"a", 0, 0, "x"), 0);
    LayoutInfoList list;
    EXPECT_EQ(Store()->LoadUserAllLayoutBlobInfo(1, list), 0);
    EXPECT_EQ(Store()->DelUserLayoutBlobInfo(1, u"a"), 0);
    // No account has been opened yet, so there is no file to delete. After an OpenDb and CloseDb
    // the same call works, as the DelUserDb test shows.
    EXPECT_EQ(Store()->DelUserDb(), 0);

    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    Store()->CloseDb();
    EXPECT_EQ(SaveConfig(4, "abcd"), 0);
    // The pointer is valid, so this is not the refusal of a null list.
    EXPECT_EQ(Store()->SaveUserAllLayoutBlobInfo(1, &list), 0);
}

TEST_F(ClientStoreTest, OpenDbRefusesNamesThatCouldLeaveUserData)
{
    // One unit over the longest accepted name, which has 64.
    const std::u16string tooLong(65, u'a');
    // A high surrogate with no low one after it is not valid UTF-16 and has no UTF-8 form to name
    // a folder with.
    const std::u16string lone{u'a', char16_t(0xD800)};
    // As a C string this would end after "a" and so turn into another, valid account name.
    const std::u16string withNul{u'a', u'\0', u'b'};
    // Covers empty and dot names, a double dot even inside a name, both slashes, the colon,
    // control characters including DEL and U+0085, and the three strings above.
    const std::u16string refused[] = {
        u"",    u".",         u"..",     u"../x",    u"a..b",   u"a/b",  u"/etc", u"a\\b", u"c:",
        u"x:y", u"tab\there", u"line\n", u"del\x7f", u"c1\x85", tooLong, lone,    withNul,
    };
    // Sorted because directory_iterator gives entries in no fixed order. UserData must exist, so
    // this is called only after the first successful OpenDb.
    auto folders = [&] {
        std::vector<std::string> r;
        for (const auto& e : fs::directory_iterator(m_app.file("UserData"))) r.push_back(e.path().filename().string());
        std::sort(r.begin(), r.end());
        return r;
    };
    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    const std::vector<std::string> before = folders();
    for (const std::u16string& name : refused) {
        SCOPED_TRACE(CString(name).ToUtf8());
        EXPECT_EQ(Store()->OpenDb(CString(name)), 0);
        // The database open before is closed: nothing lands in the wrong account.
        EXPECT_EQ(SaveConfig(4, "abcd"), 0);
    }
    EXPECT_EQ(folders(), before);

    // The other side of the rules: exactly 64 units, a single dot inside a name, digits, a space
    // and non-ASCII text are all allowed.
    const std::u16string accepted[] = {std::u16string(64, u'a'), u"user.name", u"13800138000", u"a b", u"李四"};
    for (const std::u16string& name : accepted) {
        SCOPED_TRACE(CString(name).ToUtf8());
        ASSERT_EQ(Store()->OpenDb(CString(name)), 1);
        EXPECT_EQ(SaveConfig(4, "abcd"), 1);
        EXPECT_TRUE(fs::is_regular_file(UserDb(CString(name).ToUtf8())));
    }
}

TEST_F(ClientStoreTest, DamagedDatabaseIsMovedAsideAndReplacedByAFreshStore)
{
    // A real store file with data over several pages, to damage in place.
    ASSERT_EQ(Store()->OpenDb(u"seed"), 1);
    // Eight blobs of 3000 bytes are 24000 bytes, more than the four pages of 4096 that the size
    // check below asks for.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(SaveLayout(1, CString(std::u16string(1, char16_t(u'a' + i))), i, 0, Bytes(3000, char(i))), 1);
    Store()->CloseDb();
    std::string pageDamaged = testsupport::ReadFile(UserDb("seed"));
    // Also protects the overwrite that follows, whose length is the unsigned size minus 4096. The
    // first page holds the SQLite header and the schema, so the file still looks like a database
    // and the damage shows only when its tables are read.
    ASSERT_GT(pageDamaged.size(), 4 * 4096u);
    // Every page after the first (the tables' roots among them) overwritten.
    std::memset(pageDamaged.data() + 4096, 0xEE, pageDamaged.size() - 4096);

    // When sql is null the bytes are written as they are; otherwise bytes is ignored and SQLite
    // builds the file.
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* sql; // or SQL to build the file
    };
    // The cases go from a file without SQLite's signature to valid databases that do not fit.
    // "header only" has 16 + 84 = 100 bytes, the length of an SQLite header. "missing column"
    // carries version 1 but has no columns for a layout's numbers or data, so the version number
    // alone must not be enough to accept a file.
    const Case cases[] = {
        {"not a database", "this is not an SQLite file, just text that happens to be here\n", nullptr},
        {"header only", std::string("SQLite format 3\0", 16) + std::string(84, '\xFF'), nullptr},
        {"damaged page", pageDamaged, nullptr},
        {"foreign schema", "", "CREATE TABLE other(x);"},
        {"newer schema version", "",
         "CREATE TABLE config_blob(type INTEGER PRIMARY KEY, data BLOB NOT NULL); PRAGMA user_version = 7;"},
        {"missing column", "",
         "CREATE TABLE config_blob(type INTEGER PRIMARY KEY, data BLOB NOT NULL);"
         "CREATE TABLE layout_blob(seq INTEGER PRIMARY KEY, type INTEGER, name TEXT);"
         "PRAGMA user_version = 1;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = UserDb("bob");
        std::error_code ec;
        // Takes away the store left by the previous case, so that the SQL does not run on top of
        // it. In the first case there is nothing to remove.
        fs::remove(path, ec);
        if (c.sql) {
            // SQLite creates a missing file but not a missing folder.
            fs::create_directories(fs::path(path).parent_path());
            ExecSql(path, c.sql);
        } else {
            testsupport::WriteFile(path, c.bytes);
        }
        // Read back from disk because the SQL cases have no bytes to compare with otherwise.
        const std::string original = testsupport::ReadFile(path);

        // Damage is not reported to the caller: the open succeeds on an empty store.
        ASSERT_EQ(Store()->OpenDb(u"bob"), 1);
        std::string got;
        EXPECT_FALSE(LoadConfig(true, 4, got));
        ASSERT_EQ(SaveConfig(4, "fresh"), 1);
        ASSERT_TRUE(LoadConfig(true, 4, got));
        EXPECT_EQ(got, "fresh");
        // One copy is kept aside: the latest damaged file.
        EXPECT_TRUE(testsupport::ReadFile(path + ".corrupt") == original);
        // The file set aside stays where it is, so from the second case on the store has to
        // overwrite an older copy.
        Store()->CloseDb();
    }

    // An empty file is simply a new database, not damage.
    std::error_code ec;
    fs::remove(UserDb("carol") + ".corrupt", ec);
    testsupport::WriteFile(UserDb("carol"), "");
    ASSERT_EQ(Store()->OpenDb(u"carol"), 1);
    EXPECT_FALSE(fs::exists(UserDb("carol") + ".corrupt"));
}

TEST_F(ClientStoreTest, DelUserDbDeletesTheFileAndStartsAfresh)
{
    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    ASSERT_EQ(SaveConfig(DB_CONFIG_SETTINGS_VERSION, std::string("\x08\0\0\0", 4)), 1);
    ASSERT_EQ(SaveLayout(1, u"p", 0, 0, "x"), 1);

    // The first-run reset: close, then delete the database of the account.
    Store()->CloseDb();
    // The store still knows the account after CloseDb. The call also leaves a new database open:
    // the listing below returns 1 with no entries, where a closed store would return 0.
    ASSERT_EQ(Store()->DelUserDb(), 1);

    std::string got;
    EXPECT_FALSE(LoadConfig(true, DB_CONFIG_SETTINGS_VERSION, got));
    LayoutInfoList list;
    ASSERT_EQ(Store()->LoadUserAllLayoutBlobInfo(1, list), 1);
    EXPECT_TRUE(list.empty());

    // The version written back at exit lands in the new database and stays.
    ASSERT_EQ(SaveConfig(DB_CONFIG_SETTINGS_VERSION, std::string("\x09\0\0\0", 4)), 1);
    // Reading back through a new instance proves that the version reached the file.
    CClientStore::ReleaseInstance();
    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    ASSERT_TRUE(LoadConfig(true, DB_CONFIG_SETTINGS_VERSION, got));
    EXPECT_EQ(got, std::string("\x09\0\0\0", 4));
    // The layout saved before the reset must not return with the reopened file.
    EXPECT_FALSE(LoadLayout(true, 1, u"p", got));
}

TEST_F(ClientStoreTest, DefaultSideAbsentDamagedAndPresent)
{
    std::string got;
    LayoutInfoList list;
    // Absent: every default read fails, nothing is created, one log line.
    g_logLines.clear();
    SetPlatformLogSink(CaptureLog);
    EXPECT_FALSE(LoadConfig(false, 1, got));
    EXPECT_FALSE(LoadLayout(false, 2, u"黑色", got));
    // The third failed read in a row. Together they may log only once, so a missing default does
    // not fill the log.
    EXPECT_EQ(Store()->LoadDefaultAllLayoutBlobInfo(2, list), 0);
    // The sink is taken out before the checks, so later messages do not land in the captured list.
    SetPlatformLogSink(nullptr);
    EXPECT_EQ(g_logLines.size(), 1u);
    // A plain sqlite3_open would have created an empty file here.
    EXPECT_FALSE(fs::exists(m_app.file("config/ClientStoreDefault.db")));

    // Damaged: the same, and the installation's file is left as it is.
    CClientStore::ReleaseInstance();
    testsupport::WriteFile(m_app.file("config/ClientStoreDefault.db"), "garbage");
    EXPECT_FALSE(LoadConfig(false, 1, got));
    // Unlike a damaged user database, this one is neither moved aside nor replaced.
    EXPECT_EQ(testsupport::ReadFile(m_app.file("config/ClientStoreDefault.db")), "garbage");

    // Present: a default database has the user schema, so the store writes it.
    CClientStore::ReleaseInstance();
    ASSERT_EQ(Store()->OpenDb(u"installer"), 1);
    ASSERT_EQ(SaveConfig(DB_CONFIG_PAGE_LAYOUT, "default page"), 1);
    ASSERT_EQ(SaveConfig(DB_CONFIG_FONT_TABLE, Bytes(920, 9)), 1);
    ASSERT_EQ(SaveLayout(DB_CONFIG_COLOR_SET, u"黑色", 0, 0, std::string(240, 'b')), 1);
    ASSERT_EQ(SaveLayout(DB_CONFIG_COLOR_SET, u"白色", 1, 0, std::string(240, 'w')), 1);
    // Closed before copying, so the file on disk is complete.
    Store()->CloseDb();
    // The "garbage" file from the step before is still there, and without the overwrite option the
    // copy would fail.
    fs::copy_file(UserDb("installer"), m_app.file("config/ClientStoreDefault.db"),
                  fs::copy_options::overwrite_existing);
    // The next instance starts without anything this one found out about the default file.
    CClientStore::ReleaseInstance();

    ASSERT_EQ(Store()->OpenDb(u"alice"), 1);
    ASSERT_TRUE(LoadConfig(false, DB_CONFIG_PAGE_LAYOUT, got));
    EXPECT_EQ(got, "default page");
    ASSERT_TRUE(LoadConfig(false, DB_CONFIG_FONT_TABLE, got));
    EXPECT_EQ(got, Bytes(920, 9));
    ASSERT_TRUE(LoadLayout(false, DB_CONFIG_COLOR_SET, u"白色", got));
    EXPECT_EQ(got, std::string(240, 'w'));
    list.clear();
    ASSERT_EQ(Store()->LoadDefaultAllLayoutBlobInfo(DB_CONFIG_COLOR_SET, list), 1);
    Names n = Listing(list);
    // Default listings keep the save order too, and it survived the file copy.
    EXPECT_EQ(n.names, (std::vector<std::string>{"黑色", "白色"}));
    EXPECT_EQ(n.n1, (std::vector<int>{0, 1}));

    // The sides are separate: the user has none of the defaults.
    EXPECT_FALSE(LoadConfig(true, DB_CONFIG_PAGE_LAYOUT, got));
    // The default side also answers while no user database is open.
    Store()->CloseDb();
    EXPECT_TRUE(LoadConfig(false, DB_CONFIG_FONT_TABLE, got));
}

} // namespace
