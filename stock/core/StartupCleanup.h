// Start-up care of the program folder, run by the program's entry before
// anything else reads or writes it: the ini writer's and the formula
// library's temporary files that a crash left behind are removed, and the
// user's data ("UserData/", folders 0700 and files 0600), the daily logs
// ("log/", the same) and the installation's key files are made readable by
// the user alone, also when an older version or a copy left them open.
#pragma once

// The name of the formula library's save in progress, beside "formular.dat".
inline constexpr const char* kFormulaSaveTempName = "formular.dat备份";

struct tagStartupCleanup
{
    int nStaleTempsRemoved = 0;
    int nModesTightened = 0;
};

tagStartupCleanup PrepareProgramFolder();
