#pragma once

#include "acquisition/logged_sample.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Says so when a run has had no byte at all from its device for a while: a meter whose RS-232
// output is off, or a cable in the wrong socket, otherwise shows WAIT for ever. The hint goes
// with the first byte and with the end of the run; it changes nothing of the run.
class CNoDataWatch : public CSampleListener {
public:
    using Clock = std::chrono::steady_clock;

    // Shows the hint's text; an empty text takes it away.
    explicit CNoDataWatch(std::function<void(std::string_view)> show);

    // How long a run may be silent before the hint shows.
    std::chrono::milliseconds m_delay{5000};

    void Start(const std::string& device, Clock::time_point now);
    // After each poll of a running port: the bytes it has read since it opened.
    void OnPoll(std::uint64_t bytesSinceOpen, Clock::time_point now);
    bool Shown() const { return m_bShown; }

    static std::string HintText(const std::string& device);

    void OnSampleLogged(const LoggedSample& /*sample*/) override {}
    void OnRunStarted(const RunStart& run) override { Start(run.device, Clock::now()); }
    void OnRunEnded() override;

private:
    void Hide();

    std::function<void(std::string_view)> m_show;
    bool m_bWatching = false;
    bool m_bShown = false;
    std::string m_strDevice;
    Clock::time_point m_start;
};
