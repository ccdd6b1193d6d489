#pragma once

#include <chrono>
#include <string>
#include <string_view>

// One sample as the log took it.
struct LoggedSample {
    std::string_view line;            // the 67-byte LogLine
    std::string_view valueAsReceived; // the value text the meter sent
    bool bOverRange = false;
    // "in", "low" or "high" against the limits in force; empty without limits for it.
    std::string_view limit;
    // The wall-clock time of the tick that logged it; the line's clock is the same second.
    std::chrono::system_clock::time_point time;
};

// What a run is, for listeners that keep something per run.
struct RunStart {
    std::chrono::system_clock::time_point time;
    std::string device; // the device the run reads
};

// Hears every sample the log takes, every emptying of the log and every run. Listeners are told
// in the order they were added; none may stop or slow the tick.
class CSampleListener {
public:
    virtual ~CSampleListener() = default;
    virtual void OnSampleLogged(const LoggedSample& sample) = 0;
    virtual void OnLogEmptied(std::string_view /*why*/) {}
    virtual void OnRunStarted(const RunStart& /*run*/) {}
    // Stop, a dump, a lost device: the run is over. A pause is not.
    virtual void OnRunEnded() {}
};
