/*
 * Loads and saves the formula library, and keeps the language, category lists and load state that
 * go with it. A load reads the user's file, or the starting library if there is none, decodes it
 * and puts two copies of each record into the store, then fills in the texts of the current
 * language. A save encodes the store's records, writes them to a temporary file and renames that
 * over the library. The two are tied by a shared load-failed flag: after an incomplete read of the
 * user's file, saving is refused.
 */
#include "formula/FormulaLibrary.h"
#include "formula/FormulaState.h"

#include "core/StartupCleanup.h"

#include "win/AppFolder.h"
#include "win/Files.h"
#include "formula/FormulaArchive.h"
#include "formula/FormulaRecord.h"
#include "formula/FormulaText.h"
#include "win/PlatformLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These names stand for fields of the one object FormulaState() gives, so an assignment to them
// changes state shared by the functions below.
#define g_userFolder (FormulaState().strUserFolder)
#define g_language (FormulaState().nLanguage)
#define g_version (FormulaState().nVersion)
#define g_loadFailed (FormulaState().bLoadFailed)
#define g_categories (FormulaState().categories)

constexpr int kLogError = 1;

// Creates the folders above a file, from the top down: "a/b/c.dat" makes "a" and "a/b" but not the
// last part. Results are ignored, since a folder may already exist; a real failure shows when the
// file is opened.
void MakeFolders(const std::string& path)
{
    for (size_t i = 1; i < path.size(); ++i)
        if (path[i] == '/') ::mkdir(path.substr(0, i).c_str(), 0755);
}

// Writes bytes to a new file and flushes them to the disk.
bool WriteFileSynced(const std::string& path, const std::vector<uint8_t>& bytes, bool& opened)
{
    // The user's formulas are the user's alone, whatever the umask and
    // whatever mode an older file had.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    // Lets the caller tell a file that could not be created from one that could not be written in
    // full.
    opened = fd >= 0;
    if (fd < 0) return false;
    if (::fchmod(fd, 0600) != 0) {
        ::close(fd);
        return false;
    }
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from where it stopped. An
    // interrupted call is repeated.
    while (done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(w);
    }
    // The bytes must be on the disk before the caller renames the file. An error from close counts
    // as a failed write too.
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}

} // namespace

// The old file stays whole until the rename, which swaps in the complete new one in one step.
// tempPath must be on the same file system as path, because rename does not work across two.
int ReplaceFileWithBytes(const std::string& path, const std::vector<uint8_t>& bytes, const std::string& tempPath)
{
    bool opened = false;
    if (!WriteFileSynced(tempPath, bytes, opened)) {
        ::unlink(tempPath.c_str());
        return opened ? kReplaceNotWritten : kReplaceNotCreated;
    }
    if (std::rename(tempPath.c_str(), path.c_str()) != 0) {
        ::unlink(tempPath.c_str());
        return kReplaceNotRenamed;
    }
    // The rename itself reaches the disk with the folder.
    const size_t slash = path.rfind('/');
    // "a/b" gives "a", a bare name gives ".", and "/f" gives "/" because at least one character is
    // kept.
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, std::max<size_t>(slash, 1));
    // A folder that cannot be opened or flushed does not change the result: the new file is
    // already in place.
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return kReplaceWritten;
}

// out is emptied first, so after a failed read it holds nothing from an earlier one.
bool ReadFormulaFile(const std::string& path, std::vector<uint8_t>& out, size_t maxBytes, bool* tooLarge)
{
    out.clear();
    std::string bytes;
    if (!ReadFileBytes(path, bytes, maxBytes, tooLarge)) return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

CFormulaList::CFormulaList() = default;

CFormulaList::~CFormulaList() = default;

// The pointers are borrowed: the list keeps ownership, and a pointer is dead once its record is
// replaced or the list is cleared.
std::vector<CFormularContent*> CFormulaList::GetFormulas() const
{
    std::vector<CFormularContent*> v;
    for (const auto& f : m_formulas) v.push_back(f.get());
    return v;
}

std::vector<CFormularContent*> CFormulaList::GetLoadedFormulas() const
{
    std::vector<CFormularContent*> v;
    for (const auto& f : m_loaded) v.push_back(f.get());
    return v;
}

// Keeps names unique within a list. A replacement goes to the end, so replacing A in A, B, C gives
// B, C, A, and the old record is destroyed with any pointer to it. A null record is ignored.
static void ReplaceIn(std::vector<std::unique_ptr<CFormularContent>>& list, std::unique_ptr<CFormularContent> r)
{
    if (!r) return;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& f) { return f->m_name == r->m_name; });
    if (it != list.end()) list.erase(it);
    list.push_back(std::move(r));
}

void CFormulaList::ReplaceFormula(std::unique_ptr<CFormularContent> record)
{
    ReplaceIn(m_formulas, std::move(record));
}

void CFormulaList::ReplaceLoadedFormula(std::unique_ptr<CFormularContent> record)
{
    ReplaceIn(m_loaded, std::move(record));
}

CFormularContent* CFormulaList::FindFormula(const CString& name) const
{
    for (const auto& f : m_formulas)
        if (f->m_name == name) return f.get();
    return nullptr;
}

void CFormulaList::Clear()
{
    m_formulas.clear();
    m_loaded.clear();
}

void SetFormulaUserFolderName(const CString& name) { g_userFolder = name; }

CString GetFormulaUserFolderName() { return g_userFolder; }

// The value indexes the per-language texts of the records, so it is held within 0 to 2.
void SetFormulaLanguage(int language) { g_language = std::clamp(language, 0, 2); }

int GetFormulaLanguage() { return g_language; }

CString GetProgramFolder() { return GetAppFolder(); }

CString GetFormulaLibraryPath() { return GetAppFolder() + u"UserData/" + g_userFolder + u"/formular.dat"; }

CString GetStartingLibraryPath() { return GetAppFolder() + u"DATA/Formular"; }

int GetFormulaLibraryVersion() { return g_version; }

void ResetFormulaLibraryStateForTest()
{
    g_version = 0;
    g_loadFailed = false;
    SetFormulaCurrentForm(false);
    for (auto& l : g_categories) l.clear();
}

bool IsNotEmptyText(const CString& text) { return !text.IsEmpty(); }

// Inserts before the first larger text, which keeps a sorted list sorted: "c" goes between "b" and
// "d". Empty texts, duplicates and list numbers out of range are ignored.
void CategoryList::Add(const CString& text, int list)
{
    if (text.IsEmpty() || list < 0 || list >= kListCount) return;
    auto& l = g_categories[list];
    if (std::find(l.begin(), l.end(), text) != l.end()) return;
    auto at = std::find_if(l.begin(), l.end(), [&](const CString& c) { return c > text; });
    l.insert(at, text);
}

void CategoryList::Remove(const CString& text, int list)
{
    if (text.IsEmpty() || list < 0 || list >= kListCount) return;
    auto& l = g_categories[list];
    l.erase(std::remove(l.begin(), l.end(), text), l.end());
}

void CategoryList::Clear(int list)
{
    if (list >= 0 && list < kListCount) g_categories[list].clear();
}

std::vector<CString> CategoryList::Get(int list)
{
    if (list < 0 || list >= kListCount) return {};
    return g_categories[list];
}

// Copies the current language's texts into the fields in use, then rebuilds category list 0 from
// them. It must run again after a change of language or of the records.
void ApplyLanguageToFormulas(IFormulaStore& store)
{
    const int lang = g_language;
    for (CFormularContent* f : store.GetFormulas()) {
        f->m_description = f->m_descriptionByLang[lang];
        f->m_guide = f->m_guideByLang[lang];
        f->m_explanation = f->m_explanationByLang[lang];
        f->m_category = f->m_categoryByLang[lang];
        // One without a category in this language (an imported one) is
        // listed under the catch-all, as the grouped tree files it.
        if (f->m_category.IsEmpty()) f->m_category = FormulaText(kTextCatchAllCategory);
    }
    // The catch-all is added by hand so that it is listed even when no formula uses it.
    CategoryList::Clear(0);
    g_categories[0].push_back(FormulaText(kTextCatchAllCategory));
    for (CFormularContent* f : store.GetFormulas()) CategoryList::Add(f->m_category, 0);
}

// Returns 1 for a file that is absent, shorter than four bytes or below version 2, else 0. It also
// sets the version that the next save writes, whatever the result.
int IsLibraryOld()
{
    g_version = 2;
    // The version is the file's first four bytes: nothing else is read.
    const int fd = ::open(GetFormulaLibraryPath().ToUtf8().c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    int32_t v = 0;
    const ssize_t n = ::read(fd, &v, sizeof v);
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof v)) return 1;
    return v < 2 ? 1 : 0;
}

// Writes the version, -1, the record count and then the records. The -1 stands where the older
// layout has its count, and tells the reader that the current form follows.
std::vector<uint8_t> WriteFormulaLibraryBytes(const std::vector<CFormularContent*>& records, int version)
{
    const bool was = IsFormulaCurrentForm();
    SetFormulaCurrentForm(true);
    std::vector<uint8_t> out;
    CArchive ar(out);
    int32_t n = 0;
    // Counts with the same test as the writing loop below. If the two differed, the stored count
    // would not match the records.
    for (CFormularContent* r : records)
        if (r && r->m_block.formulaId != kUnsavedFormulaId) ++n;
    ar << static_cast<int32_t>(version) << int32_t(-1) << n;
    for (CFormularContent* r : records)
        if (r && r->m_block.formulaId != kUnsavedFormulaId) WriteFormulaObject(ar, *r);
    SetFormulaCurrentForm(was);
    return out;
}

// Accepts both layouts: "2, -1, 3" is three records in the current form, "1, 3" three in the older
// one. On damage it returns false, but the records read up to then stay in out.
bool ReadFormulaLibraryBytes(const std::vector<uint8_t>& bytes, std::vector<std::unique_ptr<CFormularContent>>& out)
{
    SetFormulaCurrentForm(false);
    bool ok = true;
    try {
        CArchive ar(bytes.data(), bytes.size());
        int32_t version = 0, count = 0;
        ar >> version >> count;
        if (count == -1) {
            SetFormulaCurrentForm(true);
            ar >> count;
        }
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<CFormularContent> r = ReadFormulaObject(ar);
            if (r) out.push_back(std::move(r));
        }
    } catch (const CArchiveException&) {
        ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    SetFormulaCurrentForm(false);
    return ok;
}

// A non-zero load reads the library into the store, zero saves it; both return 1 for success and 0
// otherwise.
int SerializeFormularLibrary(int load, IFormulaStore& store)
{
    const std::string userPath = GetFormulaLibraryPath().ToUtf8();
    if (load) {
        SetFormulaCurrentForm(false);
        const std::string startingPath = GetStartingLibraryPath().ToUtf8();
        bool found = FileExists(userPath);
        std::vector<uint8_t> bytes;
        bool tooLarge = false;
        bool read = ReadFormulaFile(found ? userPath : startingPath, bytes, kMaxFormulaLibraryBytes, &tooLarge);
        if (!read && tooLarge && found) {
            // Past any library a person builds: damaged. It is kept aside, and
            // the user starts from the starting library as one who has none;
            // the next save writes a new library.
            std::string aside;
            // If the file cannot be moved aside, found stays true, so the load ends as failed and
            // the file is protected from later saves.
            if (SetFileAside(userPath, &aside)) {
                PlatformLogF(kLogError, u"FormularContent: %s is larger than %d bytes; set aside as damaged: %s",
                             CString(userPath).GetString(), static_cast<int>(kMaxFormulaLibraryBytes),
                             CString(aside).GetString());
                found = false;
                read = ReadFormulaFile(startingPath, bytes, kMaxFormulaLibraryBytes, &tooLarge);
            }
        }
        const std::string path = found ? userPath : startingPath;
        if (!read) {
            if (tooLarge)
                PlatformLogF(kLogError, u"FormularContent: %s is larger than %d bytes; not read",
                             CString(path).GetString(), static_cast<int>(kMaxFormulaLibraryBytes));
            else
                PlatformLogF(kLogError, u"FormularContent: cannot read %s", CString(path).GetString());
            // An unreadable user library must not be replaced by what this session holds.
            g_loadFailed = found;
            return 0;
        }
        std::vector<std::unique_ptr<CFormularContent>> records;
        const bool ok = ReadFormulaLibraryBytes(bytes, records);
        CategoryList::Clear(0);
        g_categories[0].push_back(FormulaText(kTextCatchAllCategory));
        for (auto& r : records) {
            // The store gets two independent records, so a change to the formula leaves the loaded
            // one as it was read. The copy and the category must be taken before r is moved away.
            auto copy = std::make_unique<CFormularContent>();
            copy->CopyFrom(r.get());
            CategoryList::Add(r->m_category, 0);
            store.ReplaceFormula(std::move(r));
            store.ReplaceLoadedFormula(std::move(copy));
        }
        if (!ok) {
            // Kept for this session, but never saved over the user's library.
            PlatformLogF(kLogError, u"FormularContent: %s is damaged; %d formulas read, the library will not be saved",
                         CString(path).GetString(), static_cast<int>(records.size()));
            g_loadFailed = true;
        } else {
            g_loadFailed = false;
        }
        SetFormulaCurrentForm(false);
        // Called for the version it sets; its answer is not used here.
        if (found) IsLibraryOld();
        ApplyLanguageToFormulas(store);
        return ok ? 1 : 0;
    }

    const std::vector<CFormularContent*> records = store.GetFormulas();
    // An empty store is not written, so it cannot replace a library with nothing.
    if (records.empty()) return 0;
    if (g_loadFailed) {
        PlatformLog(kLogError, u"FormularContent: the library was not read completely; not saved");
        return 0;
    }
    const std::vector<uint8_t> bytes = WriteFormulaLibraryBytes(records, g_version);
    // The temporary file is put in the library's own folder, which the rename in
    // ReplaceFileWithBytes depends on.
    const std::string backup = userPath.substr(0, userPath.rfind('/') + 1) + kFormulaSaveTempName;
    MakeFolders(userPath);
    switch (ReplaceFileWithBytes(userPath, bytes, backup)) {
    case kReplaceWritten: break;
    case kReplaceNotCreated: PlatformLog(kLogError, u"FormularContent: open backfile fail.\n"); return 0;
    case kReplaceNotWritten: PlatformLog(kLogError, u"FormularContent: write backfile fail.\n"); return 0;
    default: PlatformLog(kLogError, u"FormularContent: rename backfile fail.\n"); return 0;
    }
    return 1;
}
