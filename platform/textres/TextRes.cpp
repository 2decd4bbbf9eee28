/*
 * Looks up the program's texts by number in one table file per language. Lookup takes the language
 * in force, and Table reads that language's file from the program folder the first time it is
 * asked for, with ParseTable turning its lines into map entries. Later lookups use the map until
 * the program folder changes. Failures are logged and end in an empty text, so callers get no
 * error. The language type lives outside the instance, while one lock in Impl guards the tables
 * and their bookkeeping.
 */
#include "platform/TextRes.h"
#include "win/AppContext.h"

#include "win/AppFolder.h"
#include "win/PlatformLog.h"
#include "win/Utf.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace fs = std::filesystem;

namespace {

constexpr int kLangCount = 3;
// Indexed by language type, so the order is fixed: type 1 reads lang/langBig5.txt. A new language
// needs its file here and a larger kLangCount.
const char* const kTableFiles[kLangCount] = {"langGB.txt", "langBig5.txt", "langEn.txt"};
constexpr uintmax_t kMaxTableBytes = 8u * 1024u * 1024u;
constexpr size_t kMaxLineBytes = 4096;

// The context owns the object (and makes it under its own lock); the slot
// only numbers its place there.
constinit CContextSlot<CTextRes> kTextResSlot;
// The type outlives the instance: the trade side destroys the singleton while
// the rest of the program keeps asking for texts in the language in force.
// It is the context's, in a slot of its own.
struct tagTextLangState
{
    // Atomic because Lookup reads it before taking Impl's lock and SetLangType stores it without
    // that lock. Until a type is set, texts come from table 0.
    std::atomic<int> nLangType{0};
};
constinit CContextSlot<tagTextLangState> kTextLangSlot;
#define g_nLangType (kTextLangSlot.State().nLangType)

using TextTable = std::unordered_map<uint32_t, std::u16string>;

// "\n", "\t" and "\\" are escapes; any other backslash stays as written.
std::string Unescape(std::string_view s)
{
    // One pass from left to right, so an escaped backslash is used up before the letter after it
    // is seen: two backslashes and an "n" give a backslash and an "n", not a line break.
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char next = s[i + 1];
            if (next == 'n') {
                out.push_back('\n');
                ++i;
                continue;
            }
            if (next == 't') {
                out.push_back('\t');
                ++i;
                continue;
            }
            if (next == '\\') {
                out.push_back('\\');
                ++i;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// Decimal 1..4294967295, digits only.
bool ParseId(std::string_view s, uint32_t& id)
{
    // Ten digits are the length of 4294967295. The largest value the loop can build is thus
    // 9999999999, which fits 64 bits, and the range check below then refuses it.
    if (s.empty() || s.size() > 10) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v == 0 || v > 0xFFFFFFFFull) return false;
    id = static_cast<uint32_t>(v);
    return true;
}

void SkipLine(const char* file, int lineNo, const char16_t* why)
{
    PlatformLogF(2, u"TextRes: lang/%S line %d skipped: %s", file, lineNo, why);
}

// Each line is a number, a tab and the text. A bad line costs only itself: it is logged and the
// reading goes on.
void ParseTable(const char* file, std::string_view data, TextTable& table)
{
    // A byte order mark left in place would become part of the first line and spoil its number or
    // its "#".
    if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
    int lineNo = 0;
    size_t pos = 0;
    while (pos < data.size()) {
        size_t end = data.find('\n', pos);
        if (end == std::string_view::npos) end = data.size();
        std::string_view line = data.substr(pos, end - pos);
        pos = end + 1;
        // Counted before any line is skipped, so the number in the log is the line's place in the
        // file, comments and empty lines included.
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() > kMaxLineBytes) {
            SkipLine(file, lineNo, u"longer than 4096 bytes");
            continue;
        }
        if (line.empty() || line.front() == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos) {
            SkipLine(file, lineNo, u"no tab");
            continue;
        }
        uint32_t id = 0;
        if (!ParseId(line.substr(0, tab), id)) {
            SkipLine(file, lineNo, u"bad number");
            continue;
        }
        // The first entry of a number wins; a later one is logged and dropped.
        if (table.count(id)) {
            SkipLine(file, lineNo, u"duplicate number");
            continue;
        }
        // Only the first tab separates; later ones belong to the text. Unescaping the UTF-8 bytes
        // first is sound, since a backslash byte never occurs inside a multi-byte character.
        table.emplace(id, Utf8ToUtf16(Unescape(line.substr(tab + 1))));
    }
}

} // namespace

struct CTextRes::Impl
{
    // Guards all the members below. Lookup holds it even while a file is read, so two threads
    // cannot load the same table at once.
    std::mutex lock;
    TextTable tables[kLangCount];
    // The program folder each table was read from: a table belongs to its
    // folder, and one read from another folder is read again.
    std::string folders[kLangCount];
    bool loaded[kLangCount] = {};
    // Language in the upper 32 bits, text number in the lower: language 2 and text 5 give
    // 8589934597. The same number missing in two languages is thus logged once for each.
    std::unordered_set<uint64_t> loggedMissing;

    const TextTable& Table(int lang);
    CString Lookup(uint32_t id);
};

// The caller must hold the lock and pass a language from 0 to kLangCount - 1. The reference is
// good only under that lock, as a change of folder clears the table and fills it again.
const TextTable& CTextRes::Impl::Table(int lang)
{
    std::string folder = GetAppFolderUtf8();
    if (loaded[lang] && folders[lang] == folder) return tables[lang];
    // Set before the reading, so a missing or refused file leaves an empty table and is not tried
    // again at every lookup, only when the folder changes.
    loaded[lang] = true;
    tables[lang].clear();
    folders[lang] = std::move(folder);
    const char* file = kTableFiles[lang];
    const std::string path = folders[lang] + "lang/" + file;
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        PlatformLogF(2, u"TextRes: language table lang/%S cannot be read (%S)", file, ec.message());
        return tables[lang];
    }
    if (size > kMaxTableBytes) {
        PlatformLogF(2, u"TextRes: language table lang/%S refused: %I64u bytes, more than 8 MiB", file,
                     static_cast<uint64_t>(size));
        return tables[lang];
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string data = ss.str();
    // The file may have grown between the size check and the read.
    if (!in || data.size() > kMaxTableBytes) {
        PlatformLogF(2, u"TextRes: language table lang/%S could not be read whole", file);
        return tables[lang];
    }
    ParseTable(file, data, tables[lang]);
    return tables[lang];
}

CString CTextRes::Impl::Lookup(uint32_t id)
{
    // Read once, so that the table, the key of the missing text and the log line all speak of the
    // same language even if another thread changes it meanwhile.
    const int lang = g_nLangType.load();
    std::lock_guard<std::mutex> guard(lock);
    const TextTable& table = Table(lang);
    auto it = table.find(id);
    if (it != table.end()) return CString(it->second);
    if (loggedMissing.insert((static_cast<uint64_t>(lang) << 32) | id).second)
        PlatformLogF(2, u"TextRes: text %u missing in lang/%S", id, kTableFiles[lang]);
    return CString();
}

CTextRes::CTextRes() : m_p(std::make_unique<Impl>()) {}

// Defined here because the unique_ptr needs the complete Impl to delete it.
CTextRes::~CTextRes() = default;

CTextRes* CTextRes::GetInstance()
{
    return kTextResSlot.Get([] { return new CTextRes(); }, [](void* p) { delete static_cast<CTextRes*>(p); });
}

void CTextRes::DestroyInstance() { kTextResSlot.Free(); }

void CTextRes::SetLangType(int nType)
{
    // The type indexes the table arrays, so an unknown one must never be stored.
    if (nType < 0 || nType >= kLangCount) {
        PlatformLogF(2, u"TextRes: language type %d unknown; keeping %d", nType, g_nLangType.load());
        return;
    }
    g_nLangType = nType;
    // The result is not used: when Qt's translation is missing, or the call comes from another
    // thread than the application's, the program's own texts still change language.
    FollowQtTranslations(nType);
}

int CTextRes::GetLangType() const { return g_nLangType.load(); }

CString CTextRes::LoadStringW(unsigned int nId, int) { return m_p->Lookup(nId); }

CString CTextRes::LoadStringEx(unsigned int nId) { return m_p->Lookup(nId); }
