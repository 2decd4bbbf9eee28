/*
 * Keeps each account's configuration blobs, layouts, trade-info records and hand values in an
 * SQLite file of that account, and reads default blobs from a second file opened read-only. A
 * public data call takes the one mutex, picks a store through User() or Default(), converts names
 * to UTF-8 and hands the work to StoreDb. OpenDb has to succeed before the user calls do anything;
 * until then they return 0. The default file is opened by the first call that wants it, and the
 * outcome is kept. InitTradeInfo sets the environment text that is part of the key of later
 * trade-info loads and saves, so it belongs before them.
 */
#include "platform/ClientStore.h"
#include "win/AppContext.h"

#include "clientstore/StoreDb.h"

#include "win/AppFolder.h"
#include "win/PlatformLog.h"
#include "win/PrivateFiles.h"
#include "win/Utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <system_error>

namespace fs = std::filesystem;
using clientstore::OpenResult;
using clientstore::StoreDb;

namespace {

// The limit is applied to the CString before conversion. 64 characters of three UTF-8 bytes each
// make 192 bytes, which still fits the 255 bytes Linux file systems commonly allow for one name.
constexpr int kMaxAccountLength = 64;
const char* const kUserDbName = "ClientStore.db";
const char* const kDefaultDbPath = "config/ClientStoreDefault.db";
// SQLite names these companions by appending the suffix to the whole file name, as in
// ClientStore.db-wal.
const char* const kSideFiles[] = {"-journal", "-wal", "-shm"};

// The context owns the object (and makes it under its own lock); the slot
// only numbers its place there.
constinit CContextSlot<CClientStore> kClientStoreSlot;

// Text to UTF-8 for the database, refusing text that would not come back the
// same (a lone surrogate), so that two names can never share one key.
bool ToUtf8Exact(const CString& s, std::string& out)
{
    // out is overwritten even when the answer is false, so a caller may use it only after a true
    // result.
    out = Utf16ToUtf8(s.view());
    return Utf8ToUtf16(out) == s.str();
}

// The account name becomes a folder and a file name before anyone has
// authenticated, so only names that stay inside "UserData" pass.
// Returns null when the name is acceptable, else the reason.
const char16_t* AccountProblem(const CString& account, std::string& utf8)
{
    if (account.IsEmpty()) return u"empty";
    if (account.GetLength() > kMaxAccountLength) return u"longer than 64 characters";
    // Two dots are refused anywhere, so "a..b" fails as well as "..", while "a.b" passes.
    if (account == u"." || account.Find(u"..") >= 0) return u"contains \"..\" or is \".\"";
    for (char16_t ch : account.str()) {
        if (ch == u'/' || ch == u'\\' || ch == u':') return u"contains '/', '\\' or ':'";
        if (ch < 0x20 || ch == 0x7F || (ch >= 0x80 && ch <= 0x9F)) return u"contains a control character";
    }
    // This check comes last and is the only one to fill utf8, so the caller's string holds the
    // account name only when null is returned.
    if (!ToUtf8Exact(account, utf8)) return u"is not valid text";
    return nullptr;
}

// A journal or WAL left behind by a removed database could be taken by SQLite as belonging to the
// next file of that name. A side file that does not exist is no error here.
void RemoveSideFiles(const std::string& path)
{
    std::error_code ec;
    for (const char* suffix : kSideFiles) fs::remove(path + suffix, ec);
}

} // namespace

// The state behind the public class. The methods of Impl take no lock themselves; whoever calls
// them must already hold it.
struct CClientStore::Impl
{
    enum class DefaultState
    {
        Untried,
        Open,
        // Covers a file that is absent and one that could not be used.
        Missing
    };

    // Not recursive: a public method that holds it must not call another one that locks, or it
    // would deadlock.
    std::mutex lock;
    StoreDb user;
    StoreDb def;
    DefaultState defState = DefaultState::Untried;
    // The file of the account opened last; kept after CloseDb because the
    // first-run reset calls CloseDb and then DelUserDb.
    std::string userPath;
    // The environment that keys the trade-info records (InitTradeInfo).
    std::string tradeEnv;

    int OpenUserFile(const std::string& path);
    StoreDb* Default();
    // Null while no account's file is open; the callers turn that into a result of 0.
    StoreDb* User() { return user.IsOpen() ? &user : nullptr; }
};

// Returns 1 with the user store open, else 0. userPath is set only on success, so after a failure
// it stays as the caller left it: empty from OpenDb, the old path from DelUserDb.
int CClientStore::Impl::OpenUserFile(const std::string& path)
{
    // The user's file is the user's alone; SQLite gives its journal the same mode.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A new file is left here with zero bytes, which SQLite takes as an empty database; StoreDb
    // then lays down the schema. The descriptor is closed before SQLite opens the file, because
    // closing any descriptor of a file drops the POSIX locks the process holds on it.
    if (fd >= 0) {
        // The mode given to open counts only for a file it creates; this also brings an existing
        // file to 0600.
        if (::fchmod(fd, 0600) != 0) PlatformLogF(2, u"ClientStore: cannot make the user database private");
        ::close(fd);
    }
    std::string why;
    OpenResult r = user.OpenWritable(path, why);
    // Damaged also stands for a file with another schema version or lacking expected columns, so
    // raising the schema version sends existing user files down this path.
    if (r == OpenResult::Damaged) {
        // Never start on a damaged file and never lose it either: keep one copy
        // aside for inspection and begin a fresh store.
        PlatformLogF(2, u"ClientStore: user database damaged (%S); moved aside to ClientStore.db.corrupt", why);
        std::error_code ec;
        // The rename replaces an earlier .corrupt file, so at most one copy is kept.
        fs::rename(path, path + ".corrupt", ec);
        if (ec) fs::remove(path, ec);
        RemoveSideFiles(path);
        // One retry only; if this open fails too, the check below reports its reason.
        r = user.OpenWritable(path, why);
    }
    if (r != OpenResult::Ok) {
        PlatformLogF(2, u"ClientStore: cannot open the user database (%S)", why);
        return 0;
    }
    userPath = path;
    return 1;
}

StoreDb* CClientStore::Impl::Default()
{
    if (defState == DefaultState::Untried) {
        // Set before the attempt, so that a failure is final for this object: later calls neither
        // try the file again nor repeat the log entry.
        defState = DefaultState::Missing;
        const std::string path = GetAppFolderUtf8() + kDefaultDbPath;
        std::error_code ec;
        std::string why;
        if (!fs::is_regular_file(path, ec)) {
            PlatformLogF(2, u"ClientStore: no default store %S; default blobs are absent", kDefaultDbPath);
        } else if (def.OpenReadOnly(path, why) != OpenResult::Ok) {
            PlatformLogF(2, u"ClientStore: default store %S unusable (%S); default blobs are absent", kDefaultDbPath,
                         why);
        } else {
            defState = DefaultState::Open;
        }
    }
    return defState == DefaultState::Open ? &def : nullptr;
}

CClientStore::CClientStore() : m_p(std::make_unique<Impl>()) {}

CClientStore::~CClientStore() = default;

CClientStore* CClientStore::GetInstance()
{
    return kClientStoreSlot.Get([] { return new CClientStore(); },
                                [](void* p) { delete static_cast<CClientStore*>(p); });
}

void CClientStore::ReleaseInstance() { kClientStoreSlot.Free(); }

int CClientStore::OpenDb(const CString& strAccount)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    // Whatever happens, no write may land in the previous account's database.
    m_p->user.Close();
    // With the path forgotten, a refused account name leaves DelUserDb nothing to delete, instead
    // of the previous account's file.
    m_p->userPath.clear();

    std::string account;
    if (const char16_t* problem = AccountProblem(strAccount, account)) {
        PlatformLogF(2, u"ClientStore: OpenDb refused an account name of %d characters: %s", strAccount.GetLength(),
                     problem);
        return 0;
    }
    // The parts are joined without a separator after the application folder, which therefore has
    // to end in one. Account "anna" gives UserData/anna/ClientStore.db below it.
    const std::string dir = GetAppFolderUtf8() + "UserData/" + account;
    if (!CreatePrivateFolder(dir)) {
        PlatformLogF(2, u"ClientStore: cannot create the user folder (%S)", std::string(std::strerror(errno)));
        return 0;
    }
    return m_p->OpenUserFile(dir + "/" + kUserDbName);
}

void CClientStore::CloseDb()
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    m_p->user.Close();
}

// Deletes the file of the account opened last and at once opens an empty one in its place, so a
// result of 1 means a fresh store ready for use. It works after CloseDb too, since it relies on
// userPath and not on an open store.
int CClientStore::DelUserDb()
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    m_p->user.Close();
    if (m_p->userPath.empty()) return 0;
    const std::string path = m_p->userPath;
    std::error_code ec;
    fs::remove(path, ec);
    // A file already gone sets no error and goes on to the fresh store. After a real failure the
    // store stays closed, but userPath is kept, so the call can be repeated.
    if (ec) {
        PlatformLogF(2, u"ClientStore: cannot delete the user database (%S)", ec.message());
        return 0;
    }
    RemoveSideFiles(path);
    PlatformLogF(1, u"ClientStore: user database deleted");
    return m_p->OpenUserFile(path);
}

// Meant to be called twice: with a null pBuf it only sets nSize to the blob's size, then with a
// buffer of that size it copies the data.
int CClientStore::LoadDefaultConfigParamBlobInfo(int nType, void* pBuf, int& nSize)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->Default();
    return db ? db->LoadConfig(nType, pBuf, nSize) : 0;
}

// There is no fall-back to the default store; a 0 leaves that choice to the caller.
int CClientStore::LoadUserConfigParamBlobInfo(int nType, void* pBuf, int& nSize)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->User();
    return db ? db->LoadConfig(nType, pBuf, nSize) : 0;
}

int CClientStore::SavUserConfigParamBlobInfo(int nType, const void* pData, int nSize)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->User();
    // A null pData is accepted with size 0, which stores an empty blob.
    if (!db || nSize < 0 || (!pData && nSize > 0)) return 0;
    if (!db->SaveConfig(nType, pData, nSize)) {
        PlatformLogF(2, u"ClientStore: saving blob %d failed (%S)", nType, db->LastError());
        return 0;
    }
    return 1;
}

int CClientStore::LoadDefaultLayoutBlobInfo(int nType, const CString& strName, void* pBuf, int& nSize)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->Default();
    std::string name;
    // A name that does not survive the conversion gives the same 0 as a layout that is not there.
    if (!db || !ToUtf8Exact(strName, name)) return 0;
    return db->LoadLayout(nType, name, pBuf, nSize);
}

int CClientStore::LoadUserLayoutBlobInfo(int nType, const CString& strName, void* pBuf, int& nSize)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->User();
    std::string name;
    if (!db || !ToUtf8Exact(strName, name)) return 0;
    return db->LoadLayout(nType, name, pBuf, nSize);
}

int CClientStore::SavUserLayoutBlobInfo(int nType, const CString& strName, int nNumber1, int nNumber2,
                                        const void* pData, int nSize)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->User();
    if (!db || nSize < 0 || (!pData && nSize > 0)) return 0;
    std::string name;
    if (!ToUtf8Exact(strName, name)) {
        PlatformLogF(2, u"ClientStore: layout name of type %d is not valid text; not saved", nType);
        return 0;
    }
    if (!db->SaveLayout(nType, name, nNumber1, nNumber2, pData, nSize)) {
        PlatformLogF(2, u"ClientStore: saving layout %s of type %d failed (%S)", strName, nType, db->LastError());
        return 0;
    }
    return 1;
}

int CClientStore::DelUserLayoutBlobInfo(int nType, const CString& strName)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->User();
    std::string name;
    if (!db || !ToUtf8Exact(strName, name)) return 0;
    return db->DeleteLayout(nType, name);
}

// Appends to list without clearing it; a type with no layouts still returns 1.
int CClientStore::LoadDefaultAllLayoutBlobInfo(int nType, LayoutInfoList& list)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->Default();
    return db ? db->ListLayouts(nType, list) : 0;
}

int CClientStore::LoadUserAllLayoutBlobInfo(int nType, LayoutInfoList& list)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->User();
    return db ? db->ListLayouts(nType, list) : 0;
}

// Changes only the two numbers of layouts already stored. It neither inserts nor deletes rows, and
// the blobs stay as they are.
int CClientStore::SaveUserAllLayoutBlobInfo(int nType, const LayoutInfoList* pList)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->User();
    if (!db || !pList) return 0;
    std::vector<clientstore::LayoutNumbers> items;
    items.reserve(pList->size());
    int invalid = 0;
    for (const _LayoutInfo& info : *pList) {
        clientstore::LayoutNumbers item;
        if (!ToUtf8Exact(info.strName, item.name)) {
            ++invalid;
            continue;
        }
        item.num1 = info.nNumber1;
        item.num2 = info.nNumber2;
        items.push_back(std::move(item));
    }
    int skipped = 0;
    if (!db->UpdateLayoutNumbers(nType, items, skipped)) {
        PlatformLogF(2, u"ClientStore: saving the layout list of type %d failed (%S)", nType, db->LastError());
        return 0;
    }
    // Unknown names do not fail the call. With five elements, one of invalid text and two not
    // stored, four go to the store, skipped is 2, the log says 3 and the result is 1.
    if (skipped + invalid > 0)
        PlatformLogF(2, u"ClientStore: %d element(s) of the layout list of type %d name no stored layout",
                     skipped + invalid, nType);
    return 1;
}

int CClientStore::InitTradeInfo(const CString& strServerIni)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    // Remembered even when no account is open and the call returns 0, so an account opened later
    // uses it.
    m_p->tradeEnv = strServerIni.ToUtf8();
    StoreDb* db = m_p->User();
    return db ? db->EnsureTradeInfo() : 0;
}

// pInfo is both question and answer: its kind and group, with the environment, select the record,
// and pData with uDataLen describes the buffer to fill.
int CClientStore::LoadTradeInfoBlobInfo1(tagTradeInfoDB* pInfo)
{
    if (!pInfo) return 0;
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->User();
    return db ? db->LoadTradeInfo(m_p->tradeEnv, *pInfo) : 0;
}

int CClientStore::SaveTradeInfoBlobInfo1(tagTradeInfoDB* pInfo)
{
    if (!pInfo) return 0;
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->User();
    return db ? db->SaveTradeInfo(m_p->tradeEnv, *pInfo) : 0;
}

int CClientStore::SaveUserHandInfo(const CString& strSymbol, int nValue, float fValue)
{
    std::lock_guard<std::mutex> guard(m_p->lock);
    StoreDb* db = m_p->User();
    // The float is widened to double and stored so: 0.1f is kept as about 0.100000001, not 0.1.
    return db ? db->SaveHandInfo(strSymbol.ToUtf8(), nValue, fValue) : 0;
}
