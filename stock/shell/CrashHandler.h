// Crash reporting of our own: on a fatal signal the handler writes the
// signal, the program version and a backtrace to "log/crash-<time>-<pid>.txt"
// in the program folder, then lets the signal end the process as it would
// have.
#pragma once

#include <string>

// Whether the server ini's switch asks for the reporter: section
// "dumpMinOSVer", "usedmp" (default 1) not 0. The section's system-version
// limit ("main", "minor") names Windows versions and has no meaning for the
// kernel version here, so it is not applied.
bool ShouldInstallCrashReporter(const std::u16string& serverIni);

// Installs the handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. The
// crash file's folder and the version text are fixed here, so that the
// handler itself allocates nothing.
bool InstallCrashHandler(const std::string& logFolder, const std::string& version);
bool IsCrashHandlerInstalled();
