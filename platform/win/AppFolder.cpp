#include "win/AppFolder.h"
#include "win/Profile.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Stays: the process's program folder (RAVN5_HOME), read again when it changes.
std::mutex g_lock;
std::string g_folder;

std::string WithSlash(std::string p)
{
    if (p.empty() || p.back() != '/') p.push_back('/');
    return p;
}

bool IsWritableDir(const fs::path& p) { return fs::is_directory(p) && ::access(p.c_str(), W_OK) == 0; }

std::string Decide()
{
    if (const char* home = std::getenv("RAVN5_HOME"); home && *home) return WithSlash(home);

    const std::string exe = GetExecutableFolder();
    if (!exe.empty() && fs::is_directory(fs::path(exe) / "config") && IsWritableDir(exe)) return exe;

    fs::path data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        data = xdg;
    else if (const char* h = std::getenv("HOME"); h && *h)
        data = fs::path(h) / ".local/share";
    else
        data = fs::temp_directory_path();
    data /= "ravn5";

    std::error_code ec;
    if (!fs::is_directory(data / "config")) {
        // First start of an installed copy: the user's folder is filled from the
        // read-only installation beside the executable or in ../share/ravn5.
        fs::path source = exe;
        if (!fs::is_directory(source / "config")) source = fs::path(exe) / "../share/ravn5";
        fs::create_directories(data, ec);
        if (fs::is_directory(source / "config"))
            fs::copy(source, data, fs::copy_options::recursive | fs::copy_options::skip_existing, ec);
    }
    return WithSlash(data.string());
}
} // namespace

std::string GetExecutableFolder()
{
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return std::string();
    return WithSlash(exe.parent_path().string());
}

std::string GetAppFolderUtf8()
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_folder.empty()) g_folder = Decide();
    return g_folder;
}

CString GetAppFolder() { return CString(GetAppFolderUtf8()); }

void ResetAppFolderForTest()
{
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_folder.clear();
    }
    // Settings kept from the old folder's files do not hold for the new one.
    InvalidateProfileCache();
}
