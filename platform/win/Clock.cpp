#include "win/Clock.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <time.h>

namespace {

class CRealClock final : public IClock
{
public:
    int64_t Now() const override { return static_cast<int64_t>(std::time(nullptr)); }
    uint64_t TickCount64() const override { return RealTickCount64(); }
};

CRealClock g_realClock;
// Which clock is installed (the real one, or a test's): process-wide as the
// time itself is; the composition installs the real one.
std::atomic<IClock*> g_clock{nullptr};

} // namespace

IClock& GetClock()
{
    IClock* c = g_clock.load(std::memory_order_acquire);
    return c ? *c : g_realClock;
}

IClock* SetClock(IClock* clock)
{
    IClock* previous = g_clock.exchange(clock, std::memory_order_acq_rel);
    return previous ? previous : &g_realClock;
}

int64_t ClockNow() { return GetClock().Now(); }

uint64_t RealTickCount64()
{
    // The tick count advances with the system timer (a few milliseconds), as
    // it does on Windows; the coarse clock gives that at a fraction of the
    // cost of the precise one, which matters where every quote reads it.
    timespec ts{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &ts) != 0) {
        using namespace std::chrono;
        return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint64_t ClockDueIn(int ms) { return GetClock().TickCount64() + static_cast<uint64_t>(ms > 0 ? ms : 0); }

int ClockMsLeft(uint64_t due)
{
    const uint64_t now = GetClock().TickCount64();
    if (now >= due) return 0;
    const uint64_t left = due - now;
    return left > uint64_t(INT32_MAX) ? INT32_MAX : static_cast<int>(left);
}
