#include "core/StartupCleanup.h"

#include "core/Log.h"
#include "core/SecuritySettings.h"
#include "win/AppFolder.h"
#include "win/PrivateFiles.h"
#include "win/Profile.h"

tagStartupCleanup PrepareProgramFolder()
{
    tagStartupCleanup r;
    const std::string folder = GetAppFolderUtf8();
    r.nStaleTempsRemoved = RemoveStaleProfileTemps(folder);
    if (!CreatePrivateFolder(folder + "UserData"))
        WriteLog(1, u"the user data folder cannot be created or made private");
    r.nModesTightened = MakeTreePrivate(folder + "UserData");
    ProtectSecurityFiles(folder);
    if (r.nStaleTempsRemoved || r.nModesTightened)
        WriteLog(1, u"program folder: %d stale temporary files removed, %d modes made owner-only", r.nStaleTempsRemoved,
                 r.nModesTightened);
    return r;
}
