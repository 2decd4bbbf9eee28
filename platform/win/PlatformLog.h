// The platform layer's way into the program's log. The layer sits below the
// log writer, so the program installs the writer as the sink at start-up;
// until then (and in tests that install none) lines go to standard error.
#pragma once

#include "win/CString.h"

using PlatformLogSink = void (*)(int level, const char16_t* text);

void SetPlatformLogSink(PlatformLogSink sink);
void PlatformLog(int level, const CString& text);

template <class... A>
void PlatformLogF(int level, const char16_t* format, const A&... a)
{
    PlatformLog(level, CString(FormatW(format, a...)));
}
