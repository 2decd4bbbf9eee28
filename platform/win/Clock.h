// The clock the program's due times and deadlines read: the wall time (now)
// and the tick count that GetTickCount gives. The real clock is installed
// by default; a test installs one it advances itself, so a time-out or a
// daily reset comes when the test says, not after a wait on real time.
// The layer's timers still fire on the toolkit's timer; what a handler then
// checks against a deadline reads this clock.
#pragma once

#include <cstdint>

class IClock
{
public:
    virtual ~IClock() = default;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual int64_t Now() const = 0;
    // Milliseconds since an arbitrary start, monotonic.
    virtual uint64_t TickCount64() const = 0;
};

// The installed clock (the real one when none is installed).
IClock& GetClock();
// Installs `clock` (nullptr: the real one again); returns the one before.
IClock* SetClock(IClock* clock);
// The installed clock's wall time in seconds (the program's "now").
int64_t ClockNow();
// The real monotonic tick count, whatever clock is installed: for waits
// that pump the toolkit's own loop for a real span of time.
uint64_t RealTickCount64();

// A due time `ms` milliseconds from now on the installed clock's tick count:
// the session libraries' connect and handshake deadlines, which a test
// passes by advancing its clock instead of waiting.
uint64_t ClockDueIn(int ms);
// Milliseconds left until `due` on the installed clock (0 once it passed).
int ClockMsLeft(uint64_t due);
