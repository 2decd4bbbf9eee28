/*
 * Keeps one desktop entry per name in the autostart folder and answers whether such an entry
 * starts this program. Work on a named entry goes through AutoRunEntryPath, whose empty result
 * means the name or the folder was refused. Writing goes through WriteAutoRunEntry with two layers
 * of escaping, and reading through AutoRunEntryProgram, which undoes both layers, so the program
 * paths can be compared. Nothing about the entries is cached: the answers come from the folder at
 * the time of the call, and only the optional override of the program path is kept in memory.
 */
#include "shell/AutoRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Stays: the program's own path, the same for the whole process.
CString g_autoRunProgram;

// The name becomes a file name and a Name= value, so separators, dot names and control characters
// are refused. Characters beyond ASCII pass.
bool AutoRunNameUsable(const CString& name)
{
    if (name.IsEmpty() || name == u"." || name == u"..") return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char16_t c = name[i];
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\') return false;
    }
    return true;
}

std::string AutoRunEntryPath(const CString& name)
{
    // The folder is asked for on each call, so a changed environment takes effect at once.
    const std::string dir = AutostartFolder();
    if (dir.empty() || !AutoRunNameUsable(name)) return {};
    return dir + "/" + name.ToUtf8() + ".desktop";
}

// The program an Exec value starts: its first argument, unquoted.
std::string AutoRunExecProgram(const std::string& value)
{
    // The file's string escaping first.
    std::string v;
    // First of two layers: \s, \n, \t and \r become their characters, and any other escaped
    // character stands for itself. The stored text "/opt/a\\$b" becomes "/opt/a\$b" here, and the
    // unquoting below then gives /opt/a$b.
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            const char n = value[++i];
            v += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
        } else {
            v += value[i];
        }
    }
    std::string prog;
    // A quoted argument ends at the first quote without a backslash, an unquoted one at the first
    // space. Later arguments are dropped, since only the program is compared.
    if (!v.empty() && v[0] == '"') {
        for (size_t i = 1; i < v.size(); ++i) {
            if (v[i] == '\\' && i + 1 < v.size())
                prog += v[++i];
            else if (v[i] == '"')
                break;
            else
                prog += v[i];
        }
    } else {
        prog = v.substr(0, v.find(' '));
    }
    return prog;
}

// The program of an entry file, empty when it has none.
std::string AutoRunEntryProgram(const std::string& file)
{
    // A file that cannot be opened ends the loop at once and so gives the empty result.
    std::ifstream in(file);
    std::string line;
    bool inEntry = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '[') {
            // Other groups may hold Exec keys of their own, so only those under this header count,
            // and the first one found wins.
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (inEntry && line.rfind("Exec=", 0) == 0) return AutoRunExecProgram(line.substr(5));
    }
    return {};
}

bool AutoRunSameProgram(const std::string& a, const CString& program)
{
    // An empty program means no entry or no Exec line, and must not match even when the program
    // path is empty too.
    return !a.empty() && CString(a).CompareNoCase(program) == 0;
}

bool WriteAutoRunEntry(const std::string& file, const CString& name)
{
    const std::string program = GetAutoRunProgramPath().ToUtf8();
    // A control character in the path would break the line structure of the entry. The name needs
    // no check here because callers get the file from AutoRunEntryPath, which has already refused
    // such names.
    if (program.empty() || !DesktopEntryValueSafe(program)) return false;
    std::string nameText = name.ToUtf8();
    const std::string folder = program.substr(0, program.rfind('/'));
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=" +
        nameText + "\nExec=" + DesktopExecQuoted(program) + "\nPath=" + folder +
        "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
    // The autostart folder may not exist yet. If it cannot be made, the open below fails and
    // reports it.
    QDir().mkpath(QString::fromStdString(file.substr(0, file.rfind('/'))));
    // QSaveFile writes to a temporary file and replaces the entry at commit, so a failed write
    // leaves the former entry whole. An error of write() shows up as a false commit.
    QSaveFile out(QString::fromStdString(file));
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(text.data(), static_cast<qint64>(text.size()));
    return out.commit();
}

bool AutoRunFileReadable(const std::string& file)
{
    std::ifstream in(file);
    return in.good();
}

} // namespace

// The first pass quotes the argument, the second escapes each backslash for the file. A $ becomes
// \$ and then \\$, and one backslash in the path ends as four. AutoRunExecProgram reverses this,
// so the two must change together.
std::string DesktopExecQuoted(const std::string& path)
{
    std::string q = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
        q += c;
    }
    q += '"';
    std::string out;
    for (char c : q) {
        if (c == '\\') out += '\\';
        out += c;
    }
    return out;
}

bool DesktopEntryValueSafe(const std::string& text)
{
    // The unsigned type keeps UTF-8 bytes from 0x80 up from counting as negative and being
    // refused.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

std::string XdgUserFolder(const char* xdgVariable, const char* homeBase, const char* leaf)
{
    if (const char* xdg = std::getenv(xdgVariable); xdg && *xdg == '/') return std::string(xdg) + "/" + leaf;
    const char* home = std::getenv("HOME");
    if (!home || *home != '/') return {};
    return std::string(home) + "/" + homeBase + "/" + leaf;
}

std::string AutostartFolder() { return XdgUserFolder("XDG_CONFIG_HOME", ".config", "autostart"); }

CString GetAutoRunProgramPath()
{
    // Without an override the path comes from Qt, which needs the application object to exist.
    if (!g_autoRunProgram.IsEmpty()) return g_autoRunProgram;
    return CString(QCoreApplication::applicationFilePath().toStdString());
}

void SetAutoRunProgramPath(const CString& path) { g_autoRunProgram = path; }

bool SetAutoRunValue(const CString& name)
{
    const std::string file = AutoRunEntryPath(name);
    if (file.empty()) return false;
    // An entry that already starts the program is left untouched, with whatever else it contains.
    if (AutoRunSameProgram(AutoRunEntryProgram(file), GetAutoRunProgramPath())) return true;
    return WriteAutoRunEntry(file, name);
}

bool CreateStartupShortcut(const CString& name)
{
    const std::string file = AutoRunEntryPath(name);
    if (file.empty()) return false;
    // The result is dropped because reading the entry back decides.
    WriteAutoRunEntry(file, name);
    return AutoRunSameProgram(AutoRunEntryProgram(file), GetAutoRunProgramPath());
}

void RemoveStartupShortcuts(const CString& name)
{
    const std::string file = AutoRunEntryPath(name);
    if (file.empty()) return;
    std::error_code ec;
    std::filesystem::remove(file, ec);
}

bool RemoveAutoRunValue(const CString& name)
{
    const std::string file = AutoRunEntryPath(name);
    if (file.empty()) return false;
    std::error_code ec;
    // False also when there was no such file, so a false result does not prove that an entry is
    // still there.
    return std::filesystem::remove(file, ec);
}

bool HasAutoRunValue(const CString& name)
{
    const std::string file = AutoRunEntryPath(name);
    return !file.empty() && AutoRunFileReadable(file);
}

bool HasStartupShortcut()
{
    const std::string dir = AutostartFolder();
    if (dir.empty()) return false;
    const CString program = GetAutoRunProgramPath();
    std::error_code ec;
    // A missing folder sets ec and gives the end iterator, so the loop does not run.
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (!e.is_regular_file(ec) || e.path().extension() != ".desktop") continue;
        if (AutoRunSameProgram(AutoRunEntryProgram(e.path().string()), program)) return true;
    }
    return false;
}

bool ApplyAutoRun(bool on, const CString& name)
{
    if (on) return SetAutoRunValue(name) || CreateStartupShortcut(name);
    RemoveAutoRunValue(name);
    RemoveStartupShortcuts(name);
    // Success is judged by the entry being gone, so switching off what was never on also gives
    // true.
    return !HasAutoRunValue(name);
}

// Either an entry of any name that starts this program, or one of this name whatever it starts.
bool IsAutoRunPresent(const CString& name) { return HasStartupShortcut() || HasAutoRunValue(name); }
