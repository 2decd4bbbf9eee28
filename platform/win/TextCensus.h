// Texts the layer draws while a census is open. A test opens it, lets the
// windows paint, and reads back every text that reached a device context
// (TextOut, ExtTextOut, DrawText), so it can check what a person reads in
// the painted windows, not only what the controls hold.
#pragma once

#include "win/CString.h"

#include <vector>

// Starts a census (forgetting an earlier one's texts); drawing is not slowed
// while none is open.
void StartTextCensus();
// Ends the census and hands back the distinct texts drawn since it started.
std::vector<CString> StopTextCensus();
// Called by the text drawing calls of the device context; count -1 reads to
// the terminating zero. Costs one flag test while no census is open.
void NoteDrawnText(const char16_t* text, int count);
