// Start-up care of the program folder, run by the program's entry before
// anything else reads or writes it: the ini writer's temporary files that a
// crash left behind are removed, and the user's data ("UserData/", folders
// 0700 and files 0600) and the installation's key files are made readable
// by the user alone, also when an older version or a copy left them open.
#pragma once

struct tagStartupCleanup
{
    int nStaleTempsRemoved = 0;
    int nModesTightened = 0;
};

tagStartupCleanup PrepareProgramFolder();
