#include "win/Profile.h"
#include "win/PrivateFiles.h"

#include "win/Files.h"
#include "win/PlatformLog.h"
#include "win/Utf.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// A settings file is a few kilobytes; anything far beyond is not one of ours
// and is not loaded into memory.
constexpr size_t kMaxFileBytes = 4u << 20;
// Longer lines are kept in the file but not read as sections or keys.
constexpr size_t kMaxLineChars = 64u << 10;

constexpr int kLogLevel = 1;

// One lock for every profile file of the process: a write reads, edits and
// replaces the whole file, and two of them on one file must not interleave.
std::mutex& ProfileMutex()
{
    static std::mutex m;
    return m;
}

// Process-wide by nature: they describe the process's files, not a window's
// state. The generation starts at 1 so that 0 can mean "never read".
std::atomic<uint64_t> g_generation{1};
std::atomic<uint64_t> g_fileVisits{0};

enum class Encoding
{
    Utf8,
    Utf8Bom,
    Utf16Le
};

struct ProfileFile
{
    std::string path;
    std::vector<std::u16string> lines;
    Encoding encoding = Encoding::Utf8;
    bool crlf = true;
    bool exists = false;
    // False when the file is there but cannot be taken as an ini file (too
    // large, bad encoding, not a regular file, no access): reads see it empty,
    // writes leave it alone (one too large they set aside).
    bool readable = true;
    // Unreadable for its size alone: no ini file of the program grows past
    // the cap (a write that would is refused), so this one is damaged.
    bool tooLarge = false;
    mode_t mode = 0;
    // The values by section and key, when a text in memory has built them.
    const struct KeyIndex* index = nullptr;
};

// Logs a problem with a file once per process, so that a bad file read on
// every paint does not flood the log.
void Report(const std::string& path, const char16_t* what)
{
    static std::set<std::string> reported; // guarded by ProfileMutex
    std::string key = path + '\n' + Utf16ToUtf8(what);
    if (!reported.insert(key).second) return;
    PlatformLogF(kLogLevel, u"profile: %s: %s", CString(path).GetString(), what);
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\v' || c == u'\f'; }

std::u16string_view Trim(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool SameName(std::u16string_view a, std::u16string_view b) { return CompareNoCaseW(a, b) == 0; }

enum class LineKind
{
    Other,
    Section,
    Key
};

struct ParsedLine
{
    LineKind kind = LineKind::Other;
    std::u16string_view name;
    std::u16string_view value;
};

ParsedLine ParseLine(std::u16string_view line)
{
    ParsedLine p;
    if (line.size() > kMaxLineChars) return p;
    std::u16string_view t = Trim(line);
    if (t.empty() || t.front() == u';') return p;
    if (t.front() == u'[') {
        size_t close = t.rfind(u']');
        if (close != std::u16string_view::npos) {
            p.kind = LineKind::Section;
            p.name = Trim(t.substr(1, close - 1));
            return p;
        }
    }
    size_t eq = t.find(u'=');
    if (eq == std::u16string_view::npos) return p;
    p.kind = LineKind::Key;
    p.name = Trim(t.substr(0, eq));
    p.value = Trim(t.substr(eq + 1));
    return p;
}

constexpr size_t npos = static_cast<size_t>(-1);

// Header line of the first section with that name, or npos.
size_t FindSection(const std::vector<std::u16string>& lines, std::u16string_view name)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        ParsedLine p = ParseLine(lines[i]);
        if (p.kind == LineKind::Section && SameName(p.name, name)) return i;
    }
    return npos;
}

// The line after the last line of the section whose header is at `header`.
size_t SectionEnd(const std::vector<std::u16string>& lines, size_t header)
{
    size_t i = header + 1;
    while (i < lines.size() && ParseLine(lines[i]).kind != LineKind::Section) ++i;
    return i;
}

// ---- paths ----

std::string ToFsPath(LPCWSTR file)
{
    std::string p = file ? Utf16ToUtf8(file) : std::string();
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

bool PathExists(const std::string& p)
{
    struct stat st;
    return lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring case, or "".
std::string FindNoCase(const std::string& dir, const std::string& name)
{
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return {};
    std::u16string wanted = Utf8ToUtf16(name);
    std::string found;
    while (dirent* e = readdir(d)) {
        if (SameName(Utf8ToUtf16(e->d_name), wanted)) {
            found = e->d_name;
            break;
        }
    }
    closedir(d);
    return found;
}

// Windows names files without regard to case, and the program spells one file
// in more than one way ("zqsvrReal.ini" and "zqsvrreal.ini"). A component that
// does not exist as spelled takes the entry of its folder that matches it
// ignoring case; from the first component with no match on, the rest is kept
// as given (a file about to be created).
std::string ResolveCase(const std::string& path)
{
    if (path.empty() || PathExists(path)) return path;
    std::string out;
    size_t pos = 0;
    if (path.front() == '/') {
        out = "/";
        pos = 1;
    }
    bool matching = true;
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        bool last = slash == std::string::npos;
        if (last) slash = path.size();
        std::string comp = path.substr(pos, slash - pos);
        if (matching && !comp.empty() && comp != "." && comp != ".." && !PathExists(out + comp)) {
            std::string found = FindNoCase(out, comp);
            if (found.empty())
                matching = false;
            else
                comp = found;
        }
        out += comp;
        if (last) break;
        out += '/';
        pos = slash + 1;
    }
    return out;
}

// ---- reading and writing whole files ----

bool DecodeText(std::string_view bytes, ProfileFile& f, std::u16string& text)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        f.encoding = Encoding::Utf16Le;
        if (n % 2 != 0) return false;
        text.resize((n - 2) / 2);
        for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(b[2 + 2 * i] | (b[3 + 2 * i] << 8));
        return true;
    }
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return false; // big-endian UTF-16: not a profile form
    std::string_view body = bytes;
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        f.encoding = Encoding::Utf8Bom;
        body.remove_prefix(3);
    }
    text = Utf8ToUtf16(body);
    // The decoder replaces each bad sequence, so a clean round trip means valid UTF-8.
    return Utf16ToUtf8(text) == body;
}

void SplitLines(const std::u16string& text, ProfileFile& f)
{
    size_t firstLf = text.find(u'\n');
    f.crlf = firstLf == std::u16string::npos || (firstLf > 0 && text[firstLf - 1] == u'\r');
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(u'\n', start);
        if (end == std::u16string::npos) {
            f.lines.emplace_back(text, start);
            break;
        }
        size_t len = end - start;
        if (len > 0 && text[end - 1] == u'\r') --len;
        f.lines.emplace_back(text, start, len);
        start = end + 1;
    }
}

// The lines of an ini file's bytes, wherever the bytes come from; the reason
// when they cannot be taken as an ini file (nothing is read then).
const char16_t* DecodeProfile(std::string_view bytes, ProfileFile& f)
{
    if (bytes.size() > kMaxFileBytes) return u"larger than 4 MiB, not read";
    std::u16string text;
    if (!DecodeText(bytes, f, text)) return u"not valid UTF-8 or UTF-16 LE text, not read";
    SplitLines(text, f);
    return nullptr;
}

ProfileFile Load(const std::string& path)
{
    ProfileFile f;
    f.path = path;
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0) {
        if (!path.empty() && errno != ENOENT && errno != ENOTDIR) {
            f.readable = false;
            Report(path, u"cannot be examined");
        }
        return f;
    }
    f.exists = true;
    f.mode = st.st_mode & 07777;
    if (!S_ISREG(st.st_mode)) {
        f.readable = false;
        Report(path, u"is not a regular file");
        return f;
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
        f.readable = false;
        f.tooLarge = true;
        Report(path, u"larger than 4 MiB, not read");
        return f;
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        f.readable = false;
        Report(path, u"cannot be opened");
        return f;
    }
    std::string bytes;
    bytes.resize(static_cast<size_t>(st.st_size) + 1);
    size_t got = 0;
    bool failed = false;
    while (got < bytes.size()) {
        ssize_t r = read(fd, bytes.data() + got, bytes.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            failed = true;
            break;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
        // The file grew since stat: keep reading up to the cap.
        if (got == bytes.size() && bytes.size() <= kMaxFileBytes)
            bytes.resize(std::min(bytes.size() * 2, kMaxFileBytes + 1));
    }
    close(fd);
    bytes.resize(got);
    if (failed) {
        f.readable = false;
        Report(path, u"read error");
        return f;
    }
    if (const char16_t* why = DecodeProfile(bytes, f)) {
        f.readable = false;
        f.tooLarge = bytes.size() > kMaxFileBytes; // it grew past the cap since stat
        Report(path, why);
    }
    return f;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<size_t>(w);
    }
    return true;
}

// Replaces the file's content through a temporary file in the same folder and
// a rename, so that a reader or a crash sees either the old file or the new
// one. The folder is not created. A file of the user's data is made 0600
// (also one that was more open); another keeps its mode, or gets the umask's
// when new. The temporary file is owner-only from the start.
bool ReplaceFile(const std::string& path, const std::string& bytes, bool keepMode, mode_t mode)
{
    static std::atomic<unsigned> counter{0};
    std::string tmp = path + kProfileTempMark + std::to_string(getpid()) + "-" + std::to_string(++counter);
    const bool isPrivate = IsUserDataPath(path);
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, isPrivate || keepMode ? 0600 : 0666);
    if (fd < 0) {
        Report(path, errno == ENOENT ? u"cannot be written: the folder does not exist" : u"cannot be written");
        return false;
    }
    const bool modeOk = isPrivate ? fchmod(fd, 0600) == 0 : (!keepMode || fchmod(fd, mode) == 0);
    bool ok = modeOk && WriteAll(fd, bytes) && fdatasync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    unlink(tmp.c_str());
    Report(path, u"cannot be written");
    return false;
}

bool Save(const ProfileFile& f)
{
    std::u16string text;
    const std::u16string_view eol = f.crlf ? u"\r\n" : u"\n";
    for (const std::u16string& line : f.lines) {
        text += line;
        text += eol;
    }
    std::string bytes;
    switch (f.encoding) {
    case Encoding::Utf16Le:
        bytes.reserve(2 + 2 * text.size());
        bytes += "\xFF\xFE";
        for (char16_t c : text) {
            bytes.push_back(static_cast<char>(c & 0xFF));
            bytes.push_back(static_cast<char>(c >> 8));
        }
        break;
    case Encoding::Utf8Bom: bytes = "\xEF\xBB\xBF" + Utf16ToUtf8(text); break;
    case Encoding::Utf8: bytes = Utf16ToUtf8(text); break;
    }
    if (bytes.size() > kMaxFileBytes) {
        // Written, the file would no longer be read; keep the old one.
        Report(f.path, u"would grow beyond 4 MiB, not written");
        return false;
    }
    return ReplaceFile(f.path, bytes, f.exists, f.mode);
}

template <class Fn>
auto ReadLocked(LPCWSTR file, Fn&& fn)
{
    std::lock_guard<std::mutex> lock(ProfileMutex());
    g_fileVisits.fetch_add(1, std::memory_order_relaxed);
    const ProfileFile f = Load(ResolveCase(ToFsPath(file)));
    return fn(f);
}

// Loads, lets `edit` change the lines (it answers whether it changed any) and
// saves. A file that could not be read is never overwritten.
template <class Fn>
BOOL WriteLocked(LPCWSTR file, Fn&& edit)
{
    if (!file || !*file) return FALSE;
    std::lock_guard<std::mutex> lock(ProfileMutex());
    g_fileVisits.fetch_add(1, std::memory_order_relaxed);
    ProfileFile f = Load(ResolveCase(ToFsPath(file)));
    if (f.tooLarge) {
        // A damaged file is kept aside for a look, as the caches and the
        // formula library are, and the settings start afresh: left in place
        // it would refuse every write, and nothing would be remembered again.
        std::string aside;
        if (!SetFileAside(f.path, &aside)) {
            Report(f.path, u"left unchanged: larger than 4 MiB, and it cannot be set aside");
            return FALSE;
        }
        PlatformLogF(kLogLevel, u"profile: %s: larger than 4 MiB, set aside as damaged: %s",
                     CString(f.path).GetString(), CString(aside).GetString());
        const std::string path = f.path;
        f = ProfileFile{};
        f.path = path;
    }
    if (!f.readable) {
        Report(f.path, u"left unchanged: it could not be read");
        return FALSE;
    }
    if (!edit(f)) return TRUE;
    // Even a failed save may have changed the file; readers' copies go.
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    return Save(f) ? TRUE : FALSE;
}

// ---- queries on the lines ----

std::vector<std::u16string> SectionNames(const ProfileFile& f)
{
    std::vector<std::u16string> names;
    for (const std::u16string& line : f.lines) {
        ParsedLine p = ParseLine(line);
        if (p.kind == LineKind::Section && !p.name.empty()) names.emplace_back(p.name);
    }
    return names;
}

// Names (withValues false) or "key=value" lines of the first section so named.
std::vector<std::u16string> SectionKeys(const ProfileFile& f, std::u16string_view section, bool withValues)
{
    std::vector<std::u16string> out;
    size_t h = FindSection(f.lines, section);
    if (h == npos) return out;
    size_t end = SectionEnd(f.lines, h);
    for (size_t i = h + 1; i < end; ++i) {
        ParsedLine p = ParseLine(f.lines[i]);
        if (p.kind != LineKind::Key || p.name.empty()) continue;
        std::u16string item(p.name);
        if (withValues) {
            item += u'=';
            item += p.value;
        }
        out.push_back(std::move(item));
    }
    return out;
}

// A name as SameName compares it.
std::u16string Folded(std::u16string_view name)
{
    std::u16string out(name.size(), u'\0');
    std::transform(name.begin(), name.end(), out.begin(), FoldCase);
    return out;
}

// The value of each key of the first section of each name, first key first,
// as the search of the lines below finds it: a reader that asks a text for a
// thousand entries would otherwise parse the section a thousand times.
struct KeyIndex
{
    using Keys = std::unordered_map<std::u16string, std::u16string_view>;
    std::unordered_map<std::u16string, Keys> sections; // by folded names

    explicit KeyIndex(const std::vector<std::u16string>& lines)
    {
        Keys* current = nullptr;
        for (const std::u16string& line : lines) {
            const ParsedLine p = ParseLine(line);
            if (p.kind == LineKind::Section) {
                // A later section of the same name is not searched.
                const auto [at, added] = sections.try_emplace(Folded(p.name));
                current = added ? &at->second : nullptr;
            } else if (p.kind == LineKind::Key && current) {
                current->try_emplace(Folded(p.name), p.value);
            }
        }
    }
};

// The value as the caller receives it: trimmed, one pair of double quotes off.
bool FindValue(const ProfileFile& f, std::u16string_view section, std::u16string_view key, std::u16string& value)
{
    std::u16string_view v;
    if (f.index) {
        const auto s = f.index->sections.find(Folded(section));
        if (s == f.index->sections.end()) return false;
        const auto k = s->second.find(Folded(key));
        if (k == s->second.end()) return false;
        v = k->second;
    } else {
        size_t h = FindSection(f.lines, section);
        if (h == npos) return false;
        size_t end = SectionEnd(f.lines, h);
        size_t i = h + 1;
        for (; i < end; ++i) {
            const ParsedLine p = ParseLine(f.lines[i]);
            if (p.kind != LineKind::Key || !SameName(p.name, key)) continue;
            v = p.value;
            break;
        }
        if (i == end) return false;
    }
    if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"') v = v.substr(1, v.size() - 2);
    value.assign(v);
    return true;
}

std::u16string_view DefaultText(LPCWSTR def)
{
    std::u16string_view d = def ? std::u16string_view(def) : std::u16string_view();
    while (!d.empty() && d.back() == u' ') d.remove_suffix(1);
    return d;
}

// A line break in a written name or value would start a new line of the file
// and could forge sections or keys; it becomes a space.
std::u16string OneLine(std::u16string_view s)
{
    std::u16string out(s);
    for (char16_t& c : out)
        if (c == u'\r' || c == u'\n') c = u' ';
    return out;
}

// ---- edits on the lines; each answers whether it changed anything ----

bool SetValue(ProfileFile& f, std::u16string_view section, std::u16string_view key, std::u16string_view value)
{
    size_t h = FindSection(f.lines, section);
    if (h == npos) {
        f.lines.push_back(u"[" + std::u16string(section) + u"]");
        f.lines.push_back(std::u16string(key) + u"=" + std::u16string(value));
        return true;
    }
    size_t end = SectionEnd(f.lines, h);
    for (size_t i = h + 1; i < end; ++i) {
        ParsedLine p = ParseLine(f.lines[i]);
        if (p.kind != LineKind::Key || !SameName(p.name, key)) continue;
        std::u16string line = std::u16string(p.name) + u"=" + std::u16string(value);
        if (line == f.lines[i]) return false;
        f.lines[i] = std::move(line);
        return true;
    }
    // New keys go after the section's last non-blank line, so that a blank line
    // separating it from the next section stays where it is.
    size_t at = end;
    while (at > h + 1 && Trim(f.lines[at - 1]).empty()) --at;
    f.lines.insert(f.lines.begin() + static_cast<std::ptrdiff_t>(at),
                   std::u16string(key) + u"=" + std::u16string(value));
    return true;
}

bool DeleteKey(ProfileFile& f, std::u16string_view section, std::u16string_view key)
{
    size_t h = FindSection(f.lines, section);
    if (h == npos) return false;
    bool changed = false;
    size_t end = SectionEnd(f.lines, h);
    for (size_t i = h + 1; i < end;) {
        ParsedLine p = ParseLine(f.lines[i]);
        if (p.kind == LineKind::Key && SameName(p.name, key)) {
            f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(i));
            --end;
            changed = true;
        } else {
            ++i;
        }
    }
    return changed;
}

bool DeleteSection(ProfileFile& f, std::u16string_view section)
{
    bool changed = false;
    for (size_t h; (h = FindSection(f.lines, section)) != npos;) {
        size_t end = SectionEnd(f.lines, h);
        f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(h),
                      f.lines.begin() + static_cast<std::ptrdiff_t>(end));
        changed = true;
    }
    return changed;
}

bool ReplaceSection(ProfileFile& f, std::u16string_view section, std::vector<std::u16string> body)
{
    size_t h = FindSection(f.lines, section);
    if (h == npos) {
        f.lines.push_back(u"[" + std::u16string(section) + u"]");
        f.lines.insert(f.lines.end(), body.begin(), body.end());
        return true;
    }
    size_t end = SectionEnd(f.lines, h);
    size_t keep = end;
    while (keep > h + 1 && Trim(f.lines[keep - 1]).empty()) --keep;
    if (std::equal(f.lines.begin() + static_cast<std::ptrdiff_t>(h + 1),
                   f.lines.begin() + static_cast<std::ptrdiff_t>(keep), body.begin(), body.end()))
        return false;
    f.lines.erase(f.lines.begin() + static_cast<std::ptrdiff_t>(h + 1),
                  f.lines.begin() + static_cast<std::ptrdiff_t>(keep));
    f.lines.insert(f.lines.begin() + static_cast<std::ptrdiff_t>(h + 1), body.begin(), body.end());
    return true;
}

// ---- copying into the caller's buffer ----

// Where a cut of `s` at n may fall: never inside a UTF-8 sequence.
template <class Ch>
size_t CutPoint(std::basic_string_view<Ch> s, size_t n)
{
    if constexpr (sizeof(Ch) == 1) {
        while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    }
    return n;
}

template <class Ch>
DWORD CopyText(std::basic_string_view<Ch> v, Ch* buffer, DWORD size)
{
    if (!buffer || size == 0) return 0;
    size_t n = CutPoint(v, std::min<size_t>(v.size(), size - 1));
    std::copy_n(v.data(), n, buffer);
    buffer[n] = 0;
    return static_cast<DWORD>(n);
}

// `flat` holds each name followed by its zero; the list gets one more zero.
template <class Ch>
DWORD CopyList(std::basic_string_view<Ch> flat, Ch* buffer, DWORD size)
{
    if (!buffer || size == 0) return 0;
    if (flat.size() + 1 <= size) {
        std::copy_n(flat.data(), flat.size(), buffer);
        buffer[flat.size()] = 0;
        if (flat.empty() && size > 1) buffer[1] = 0;
        return static_cast<DWORD>(flat.size());
    }
    if (size < 2) {
        buffer[0] = 0;
        return 0;
    }
    size_t n = CutPoint(flat, size - 2);
    std::copy_n(flat.data(), n, buffer);
    buffer[n] = 0;
    buffer[n + 1] = 0;
    return static_cast<DWORD>(n);
}

// What a string query answers: a value (or the default) or a list of names.
struct StringAnswer
{
    bool isList = false;
    std::u16string value;
    std::vector<std::u16string> items;
};

StringAnswer AnswerString(const ProfileFile& f, LPCWSTR section, LPCWSTR key, LPCWSTR def)
{
    StringAnswer a;
    if (!section) {
        a.isList = true;
        a.items = SectionNames(f);
    } else if (!key) {
        a.isList = true;
        a.items = SectionKeys(f, section, false);
    } else if (!FindValue(f, section, key, a.value)) {
        a.value.assign(DefaultText(def));
    }
    return a;
}

StringAnswer QueryString(LPCWSTR section, LPCWSTR key, LPCWSTR def, LPCWSTR file)
{
    return ReadLocked(file, [&](const ProfileFile& f) { return AnswerString(f, section, key, def); });
}

std::u16string FlattenWide(const std::vector<std::u16string>& items)
{
    std::u16string flat;
    for (const std::u16string& s : items) {
        flat += s;
        flat += u'\0';
    }
    return flat;
}

std::string FlattenNarrow(const std::vector<std::u16string>& items)
{
    std::string flat;
    for (const std::u16string& s : items) {
        flat += Utf16ToUtf8(s);
        flat += '\0';
    }
    return flat;
}

UINT ParseProfileInt(std::u16string_view v)
{
    while (!v.empty() && IsBlank(v.front())) v.remove_prefix(1);
    bool negative = false;
    if (!v.empty() && (v.front() == u'-' || v.front() == u'+')) {
        negative = v.front() == u'-';
        v.remove_prefix(1);
    }
    UINT n = 0;
    for (char16_t c : v) {
        if (c < u'0' || c > u'9') break;
        n = n * 10u + static_cast<UINT>(c - u'0');
    }
    return negative ? 0u - n : n;
}

DWORD CopyAnswer(const StringAnswer& a, LPWSTR buffer, DWORD size)
{
    if (a.isList) return CopyList<char16_t>(FlattenWide(a.items), buffer, size);
    return CopyText<char16_t>(a.value, buffer, size);
}

CString CutAnswer(StringAnswer a, DWORD bufferSize)
{
    if (bufferSize > 0 && a.value.size() > bufferSize - 1) a.value.resize(bufferSize - 1);
    return CString(std::move(a.value));
}

UINT AnswerInt(const ProfileFile& f, LPCWSTR section, LPCWSTR key, INT defaultValue)
{
    std::u16string value;
    if (!FindValue(f, section, key, value) || value.empty()) return static_cast<UINT>(defaultValue);
    return ParseProfileInt(value);
}

DWORD CopySectionNames(const ProfileFile& f, LPWSTR buffer, DWORD size)
{
    return CopyList<char16_t>(FlattenWide(SectionNames(f)), buffer, size);
}

DWORD CopySection(const ProfileFile& f, LPCWSTR section, LPWSTR buffer, DWORD size)
{
    return CopyList<char16_t>(FlattenWide(SectionKeys(f, section, true)), buffer, size);
}

// Keeps a narrow argument and its wide form alive together; null stays null.
struct Wide
{
    explicit Wide(LPCSTR s) : isNull(s == nullptr), text(s ? Utf8ToUtf16(s) : std::u16string()) {}
    LPCWSTR get() const { return isNull ? nullptr : text.c_str(); }
    bool isNull;
    std::u16string text;
};

} // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR file)
{
    if (!buffer || size == 0) return 0;
    return CopyAnswer(QueryString(section, key, defaultValue, file), buffer, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file)
{
    if (!section || !key) return static_cast<UINT>(defaultValue);
    return ReadLocked(file, [&](const ProfileFile& f) { return AnswerInt(f, section, key, defaultValue); });
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file)
{
    if (!section) return (!key && !value) ? TRUE : FALSE; // all null: a cache flush, nothing to do
    const std::u16string sec = OneLine(section);
    return WriteLocked(file, [&](ProfileFile& f) {
        if (!key) return DeleteSection(f, sec);
        const std::u16string k = OneLine(key);
        if (!value) return DeleteKey(f, sec, k);
        return SetValue(f, sec, k, OneLine(value));
    });
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR buffer, DWORD size, LPCWSTR file)
{
    if (!buffer || size == 0) return 0;
    return ReadLocked(file, [&](const ProfileFile& f) { return CopySectionNames(f, buffer, size); });
}

DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buffer, DWORD size, LPCWSTR file)
{
    if (!buffer || size == 0) return 0;
    if (!section) {
        buffer[0] = 0;
        return 0;
    }
    return ReadLocked(file, [&](const ProfileFile& f) { return CopySection(f, section, buffer, size); });
}

BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR file)
{
    if (!section) return FALSE;
    const std::u16string sec = OneLine(section);
    std::vector<std::u16string> body;
    if (lines) {
        for (LPCWSTR p = lines; *p; p += std::char_traits<char16_t>::length(p) + 1) body.push_back(OneLine(p));
    }
    return WriteLocked(file, [&](ProfileFile& f) {
        if (!lines) return DeleteSection(f, sec);
        return ReplaceSection(f, sec, body);
    });
}

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR file)
{
    if (!buffer || size == 0) return 0;
    Wide s(section), k(key), d(defaultValue), f(file);
    StringAnswer a = QueryString(s.get(), k.get(), d.get(), f.get());
    if (a.isList) return CopyList<char>(FlattenNarrow(a.items), buffer, size);
    return CopyText<char>(Utf16ToUtf8(a.value), buffer, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file)
{
    Wide s(section), k(key), f(file);
    return GetPrivateProfileIntW(s.get(), k.get(), defaultValue, f.get());
}

BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file)
{
    Wide s(section), k(key), v(value), f(file);
    return WritePrivateProfileStringW(s.get(), k.get(), v.get(), f.get());
}

CString GetPrivateProfileCString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPCWSTR file, DWORD bufferSize)
{
    if (!section || !key) return CString();
    return CutAnswer(QueryString(section, key, defaultValue, file), bufferSize);
}

BOOL CreateUnicodeProfile(LPCWSTR file)
{
    if (!file || !*file) return FALSE;
    std::lock_guard<std::mutex> lock(ProfileMutex());
    g_fileVisits.fetch_add(1, std::memory_order_relaxed);
    g_generation.fetch_add(1, std::memory_order_acq_rel);
    const std::string path = ResolveCase(ToFsPath(file));
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return FALSE;
        if (st.st_size > 0) return TRUE;
        return ReplaceFile(path, "\xFF\xFE", true, st.st_mode & 07777) ? TRUE : FALSE;
    }
    return ReplaceFile(path, "\xFF\xFE", false, 0) ? TRUE : FALSE;
}

// ---- an ini text in memory ----

struct CProfileText::Impl
{
    ProfileFile f;
    std::unique_ptr<KeyIndex> index;

    // The text with its values indexed, made at the first key asked: a text
    // asked one key is not worth it, one asked a thousand is.
    const ProfileFile& Indexed()
    {
        if (!index) {
            index = std::make_unique<KeyIndex>(f.lines);
            f.index = index.get();
        }
        return f;
    }
};

CProfileText::CProfileText(std::string_view bytes) : m_p(std::make_unique<Impl>())
{
    if (DecodeProfile(bytes, m_p->f)) {
        m_p->f.readable = false;
        m_p->f.lines.clear();
    }
}

std::unique_ptr<CProfileText> CProfileText::OfFile(LPCWSTR file)
{
    auto text = std::make_unique<CProfileText>(std::string_view());
    ReadLocked(file, [&](const ProfileFile& f) {
        text->m_p->f = f;
        return 0;
    });
    return text;
}

CProfileText::~CProfileText() = default;

bool CProfileText::IsReadable() const { return m_p->f.readable; }

DWORD CProfileText::GetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size) const
{
    if (!buffer || size == 0) return 0;
    return CopyAnswer(AnswerString(key ? m_p->Indexed() : m_p->f, section, key, defaultValue), buffer, size);
}

UINT CProfileText::GetInt(LPCWSTR section, LPCWSTR key, INT defaultValue) const
{
    if (!section || !key) return static_cast<UINT>(defaultValue);
    return AnswerInt(m_p->Indexed(), section, key, defaultValue);
}

DWORD CProfileText::GetSectionNames(LPWSTR buffer, DWORD size) const
{
    if (!buffer || size == 0) return 0;
    return CopySectionNames(m_p->f, buffer, size);
}

DWORD CProfileText::GetSection(LPCWSTR section, LPWSTR buffer, DWORD size) const
{
    if (!buffer || size == 0) return 0;
    if (!section) {
        buffer[0] = 0;
        return 0;
    }
    return CopySection(m_p->f, section, buffer, size);
}

CString CProfileText::GetCString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, DWORD bufferSize) const
{
    if (!section || !key) return CString();
    return CutAnswer(AnswerString(m_p->Indexed(), section, key, defaultValue), bufferSize);
}

uint64_t GetProfileGeneration() { return g_generation.load(std::memory_order_acquire); }

void InvalidateProfileCache() { g_generation.fetch_add(1, std::memory_order_acq_rel); }

uint64_t GetProfileFileVisits() { return g_fileVisits.load(std::memory_order_relaxed); }

bool ParseProfileTempName(const std::string& name, pid_t& pid)
{
    const size_t mark = name.rfind(kProfileTempMark);
    if (mark == std::string::npos || mark == 0) return false;
    const std::string_view rest = std::string_view(name).substr(mark + std::strlen(kProfileTempMark));
    const size_t dash = rest.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash > 9 || dash + 1 >= rest.size()) return false;
    const auto digits = [](std::string_view v) {
        return std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return false;
    pid = static_cast<pid_t>(std::stol(std::string(rest.substr(0, dash))));
    return pid > 0;
}

int RemoveStaleProfileTemps(const std::string& root)
{
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        pid_t pid = 0;
        if (!fs::is_regular_file(st) || !ParseProfileTempName(it->path().filename().string(), pid)) continue;
        // A write in progress: this process's own, or another one's still running.
        if (pid == getpid() || kill(pid, 0) == 0 || errno == EPERM) continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}
