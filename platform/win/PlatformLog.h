// The platform layer's way into the program's log. The layer sits below the
// log writer, so the program installs the writer as the sink at start-up;
// until then (and in tests that install none) lines go to standard error.
#pragma once

#include "win/CString.h"

using PlatformLogSink = void (*)(int level, const char16_t* text);
// Whether the sink takes lines of that level; a line it does not take is not
// even formatted (readers log every bad line of a file they skip).
using PlatformLogFilter = bool (*)(int level);

// A new sink takes every level unless it comes with its filter.
void SetPlatformLogSink(PlatformLogSink sink, PlatformLogFilter wanted = nullptr);
bool PlatformLogWanted(int level);
void PlatformLog(int level, const CString& text);

template <class... A>
void PlatformLogF(int level, const char16_t* format, const A&... a)
{
    if (!PlatformLogWanted(level)) return;
    PlatformLog(level, CString(FormatW(format, a...)));
}
