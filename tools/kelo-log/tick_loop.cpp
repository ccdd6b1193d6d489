#include "tick_loop.h"

#include "platform/tick_path.h"

#include <cerrno>
#include <ctime>

namespace kelolog {

namespace {

constexpr long kNsPerSecond = 1000000000L;

KELO_TICK void Advance(timespec& t, std::chrono::nanoseconds by) {
    const long long ns = t.tv_nsec + by.count();
    t.tv_sec += static_cast<time_t>(ns / kNsPerSecond);
    t.tv_nsec = static_cast<long>(ns % kNsPerSecond);
}

KELO_TICK bool Before(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

} // namespace

KELO_TICK void RunTicks(std::chrono::nanoseconds period, const std::function<bool()>& tick) {
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        Advance(next, period);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // Behind by more than a tick (a stopped process, a suspend): the ticks start again from
        // now instead of running the missed ones back to back.
        timespec late = next;
        Advance(late, period);
        if (Before(late, now))
            next = now;
        // An interrupted sleep ends the wait: the tick looks at what the signal asked.
        if (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr) == EINTR)
            clock_gettime(CLOCK_MONOTONIC, &next);
        if (!tick())
            return;
    }
}

} // namespace kelolog
