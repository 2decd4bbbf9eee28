// The program folder: every file path of the program is built on it.
#pragma once

#include "win/CString.h"

// The program folder with a trailing "/": RAVN5_HOME when set; else the
// executable's folder when it holds "config/" and is writable (the development
// and portable layout); else $XDG_DATA_HOME/ravn5, created and filled from the
// installed read-only copy on first start. Decided once per process.
CString GetAppFolder();
// The same as a UTF-8 path.
std::string GetAppFolderUtf8();
// The folder of the running executable, with a trailing "/".
std::string GetExecutableFolder();
// Forgets the decision so that the next call decides again (tests change RAVN5_HOME).
void ResetAppFolderForTest();
