#pragma once

// Where kelo-meter's bytes come from, without any I/O or clock of its own: the live function
// schedule with its line trouble, or a script.

#include "meter_options.h"
#include "meter_script.h"
#include "meter_sim.h"

#include <string>
#include <vector>

namespace kelosim {

class Player {
public:
    // `dump` is the dump frame a script's dump line sends.
    Player(const Options& o, std::vector<ScriptStep> script, std::string dump);

    // Appends the next bytes to put on the line; false when the run is over. `t` is the time
    // since the start in seconds; `wait` is set when the line must stay quiet until `t + wait`.
    bool Next(double t, std::string& out, double& wait);

    long Frames() const { return m_frames; }

private:
    double RateGap(std::size_t bytes) const;
    bool NextScripted(std::string& out, double& wait);

    const Options& m_options;
    std::vector<ScriptStep> m_script;
    std::string m_dump;
    std::vector<ReadingSource> m_sources;
    Rng m_rng;
    long m_frames = 0;
    std::size_t m_step = 0;
    long m_repeat = 0;
};

} // namespace kelosim
