/*
 * Decides by path text whether something lies under the user data folder, and sets owner-only
 * modes there. SetMode does the actual change for new folders, single files and whole trees alike,
 * and refuses symbolic links.
 */
#include "win/PrivateFiles.h"

#include "win/AppFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;

fs::path UserDataRoot() { return (fs::path(GetAppFolderUtf8()) / "UserData").lexically_normal(); }

// True when `path` is `root` or lies below it, component by component.
bool IsWithin(const fs::path& path, const fs::path& root)
{
    // Whole components are compared, so "/a/UserDataOld" is not within "/a/UserData", though the
    // string begins the same.
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p) {
        if (r->empty() && std::next(r) == root.end()) break; // trailing separator
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// Sets the mode unless it is already so; true when it is so afterwards.
bool SetMode(const fs::path& p, mode_t mode, bool& changed)
{
    struct stat st
    {};
    // lstat looks at the link itself; chmod would follow it and change the target's mode.
    if (::lstat(p.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) return false;
    if ((st.st_mode & 07777) == mode) return true;
    changed = true;
    return ::chmod(p.c_str(), mode) == 0;
}

} // namespace

bool IsUserDataPath(const std::string& path)
{
    return IsPathWithin(path, UserDataRoot().string());
}

bool IsPathWithin(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty()) return false;
    return IsWithin(fs::path(path).lexically_normal(), fs::path(folder).lexically_normal());
}

bool CreatePrivateFolder(const std::string& dir)
{
    if (dir.empty()) return false;
    const fs::path target = fs::path(dir).lexically_normal();
    const fs::path root = UserDataRoot();
    std::error_code ec;
    // Outside the user data folder the modes are left to the umask.
    if (!IsWithin(target, root)) {
        fs::create_directories(target, ec);
        return fs::is_directory(target, ec);
    }
    // The program folder above UserData keeps its own modes.
    const fs::path app = root.parent_path();
    fs::create_directories(app, ec);
    fs::path at = app;
    auto it = target.begin();
    // Skips the components shared with the program folder: with "/opt/x" and "/opt/x/UserData/a",
    // the loop below handles "UserData", then "a".
    for (auto r = app.begin(); r != app.end() && it != target.end(); ++r) ++it;
    for (; it != target.end(); ++it) {
        if (it->empty()) continue;
        at /= *it;
        // An existing folder is accepted, and the umask may trim a new one's mode, so SetMode
        // follows in both cases.
        if (::mkdir(at.c_str(), kFolderMode) != 0 && errno != EEXIST) return false;
        bool changed = false;
        if (!SetMode(at, kFolderMode, changed)) return false;
    }
    return fs::is_directory(target, ec);
}

bool MakeFilePrivate(const std::string& path)
{
    bool changed = false;
    return SetMode(path, kFileMode, changed);
}

int MakeTreePrivate(const std::string& root)
{
    int changes = 0;
    bool changed = false;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(root, ec))) return 0;
    // The root's mode is set before the iterator opens it. Likewise each subfolder gets its mode
    // before the increment descends into it, so one its owner could not read becomes readable in
    // time.
    SetMode(root, kFolderMode, changed);
    changes += changed;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        changed = false;
        if (fs::is_directory(st))
            SetMode(it->path(), kFolderMode, changed);
        else if (fs::is_regular_file(st))
            SetMode(it->path(), kFileMode, changed);
        changes += changed;
    }
    return changes;
}
