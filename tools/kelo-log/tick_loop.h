#pragma once

// kelo-log's acquisition tick without an event loop: nothing on its main thread waits for
// events, and a sleep to the next tick costs one wakeup where the toolkit's loop costs several
// calls and its timer bookkeeping.

#include <chrono>
#include <functional>

namespace kelolog {

// Calls tick once every period on the monotonic clock until it returns false; the ticks keep
// their times, so none drifts. A signal cuts the sleep short, so that tick sees at once what
// it asked.
void RunTicks(std::chrono::nanoseconds period, const std::function<bool()>& tick);

} // namespace kelolog
