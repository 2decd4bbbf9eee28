// The process-wide level-filtered log: one daily text file in "log/" of the
// program folder, opened, appended and closed for every line under one lock.
#pragma once

#include "win/CString.h"

#include <atomic>

// The threshold: a line is written only when its level is not above it.
extern std::atomic<int> g_nLogLevel;

// Chooses the log file "log/<name>" in the program folder. False (and no
// change) when the name is null or holds no ".". The folder is not created.
bool SetLogFileName(LPCTSTR name);
// The full path chosen, empty until SetLogFileName succeeded.
CString GetLogFileName();

// Writes one already formatted line (level test included).
int WriteLogText(int level, const CString& message);

// The account number as logs and the journal show it: all but the last
// three characters masked with '*'.
CString MaskAccountText(const CString& account);

// printf-style writer; above the threshold nothing is formatted or locked.
template <class... A>
int WriteLog(int level, const char16_t* format, const A&... a)
{
    if (level > g_nLogLevel.load(std::memory_order_relaxed)) return 0;
    return WriteLogText(level, CString(FormatW(format, a...)));
}

// Routes the platform layer's log lines into this writer.
void InstallPlatformLogSink();
