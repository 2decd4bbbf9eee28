// A trace of when quotes arrive and when windows finish painting, for the
// benchmark that measures how long a quote takes to reach the screen while
// the market moves fast. RAVN5_PAINT_TRACE names the file; without it the
// trace costs one test of a flag at each place it would write.
//
// One line per event, times in nanoseconds of the monotonic clock (the
// clock a benchmark in another process reads as steady_clock):
//   W <window> <classes>        a window's first paint names its class and
//                               its parents' ("CGridCtrl/CReportView/...")
//   Q <arrived> <code> <price>  a quote of the product (its code id) arrived
//   P <window> <begun> <ended>  a paint of the window began and ended
// The lines are buffered and written to the file a block at a time (and at
// least once a second while windows paint), so that the trace does not
// itself slow the paths it times. Like the census it is a report: it
// changes nothing the program does.
#pragma once

#include <cstdint>

class CWnd;

namespace painttrace {

namespace detail {
extern const bool g_on;
}

// Whether the trace is being written (RAVN5_PAINT_TRACE was set at start).
inline bool On() { return detail::g_on; }

// Now on the monotonic clock, in nanoseconds.
int64_t Now();

// A quote of the product arrived (on the thread that read it).
void Quote(int64_t arrived, uint32_t codeId, float price);

// A paint of the window ended, begun at `begun`. `serial` is the window's
// number in the trace, 0 before its first paint (then given one and its
// class written).
void Paint(int& serial, const CWnd* wnd, int64_t begun);

// Writes what is buffered (also done at the program's end).
void Flush();

} // namespace painttrace
