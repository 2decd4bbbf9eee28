#include "core/StartupCleanup.h"

#include "core/Log.h"
#include "core/SecuritySettings.h"
#include "win/AppFolder.h"
#include "win/PrivateFiles.h"
#include "win/Profile.h"

#include <filesystem>

namespace {

// The formula library's save writes this file beside "formular.dat" and
// renames it over; one found at start-up is what an interrupted save left.
int RemoveInterruptedFormulaSaves(const std::string& userData)
{
    namespace fs = std::filesystem;
    int removed = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(userData, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        const fs::file_status st = it->symlink_status(ec);
        if (ec) break;
        if (!fs::is_regular_file(st) || it->path().filename().string() != kFormulaSaveTempName) continue;
        std::error_code rm;
        if (fs::remove(it->path(), rm)) ++removed;
    }
    return removed;
}

} // namespace

tagStartupCleanup PrepareProgramFolder()
{
    tagStartupCleanup r;
    const std::string folder = GetAppFolderUtf8();
    r.nStaleTempsRemoved = RemoveStaleProfileTemps(folder);
    r.nStaleTempsRemoved += RemoveInterruptedFormulaSaves(folder + "UserData");
    if (!CreatePrivateFolder(folder + "UserData"))
        WriteLog(1, u"the user data folder cannot be created or made private");
    r.nModesTightened = MakeTreePrivate(folder + "UserData");
    // The daily logs name accounts and servers: the user's alone too.
    std::error_code logEc;
    if (std::filesystem::is_directory(folder + "log", logEc)) r.nModesTightened += MakeTreePrivate(folder + "log");
    ProtectSecurityFiles(folder);
    if (r.nStaleTempsRemoved || r.nModesTightened)
        WriteLog(1, u"program folder: %d stale temporary files removed, %d modes made owner-only", r.nStaleTempsRemoved,
                 r.nModesTightened);
    return r;
}
