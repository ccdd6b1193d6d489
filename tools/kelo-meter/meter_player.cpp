/*
 * Produces the simulator's output piece by piece: each Next call appends one frame, junk run, byte
 * string or dump, or asks for a pause, and the caller does the sending and waiting. A non-empty
 * script takes over completely; otherwise the schedule picks a reading source by elapsed time.
 * Garbage, damage and script junk draw from one generator, so their order of use decides the
 * output for a seed.
 */
#include "meter_player.h"

#include <algorithm>

namespace kelosim {

// Keeps a reference to `o`, which must outlive the player.
Player::Player(const Options& o, std::vector<ScriptStep> script, std::string dump)
    : m_options(o), m_script(std::move(script)), m_dump(std::move(dump)), m_rng(o.seed) {
    // One source per schedule entry, in schedule order, because Next indexes them with
    // ScheduleIndex. Entry 0 gets the seed itself, entry 1 seed + 1, so two entries with the same
    // letter still differ.
    for (const auto& entry : m_options.schedule)
        m_sources.emplace_back(SetupFor(m_options, entry.function),
                               m_options.seed + m_sources.size());
}

bool Player::Next(double t, std::string& out, double& wait) {
    wait = 0;
    // --count ends a script too: with --loop it would never end otherwise.
    if (m_options.count > 0 && m_frames >= m_options.count)
        return false;
    if (!m_script.empty())
        return NextScripted(out, wait);
    ReadingSource& source = m_sources[ScheduleIndex(m_options.schedule, t)];
    std::string frame = source.FrameAt(t);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    if (m_options.garbage > 0 && chance(m_rng) < m_options.garbage)
        out += JunkBytes(m_rng, 1 + m_rng() % 30);
    if (m_options.malformed > 0 && chance(m_rng) < m_options.malformed)
        frame = DamageFrame(frame, static_cast<Damage>(m_rng() % 3), m_rng);
    out += frame;
    ++m_frames;
    // Counts garbage as well as the frame, so `out` should come in empty.
    wait = RateGap(out.size());
    return true;
}

// The quiet time after `bytes` that makes frames start 1/rate apart.
double Player::RateGap(std::size_t bytes) const {
    if (m_options.rate <= 0)
        return 0;
    return std::max(0.0, 1.0 / m_options.rate - static_cast<double>(bytes) / kBytesPerSecond);
}

bool Player::NextScripted(std::string& out, double& wait) {
    while (true) {
        // Next calls this with a non-empty script only, so step 0 exists after a wrap.
        if (m_step == m_script.size()) {
            if (!m_options.loop)
                return false;
            m_step = 0;
        }
        const ScriptStep& s = m_script[m_step];
        switch (s.kind) {
        case ScriptStep::Kind::Frame:
            out += s.bytes;
            ++m_frames;
            // With a count of 3 the step stays current for two calls and moves on at the third,
            // which also clears m_repeat for the next frame step.
            if (++m_repeat >= s.count)
                ++m_step, m_repeat = 0;
            wait = RateGap(out.size());
            return true;
        case ScriptStep::Kind::Bytes:
            out += s.bytes;
            ++m_step;
            return true;
        case ScriptStep::Kind::Junk:
            out += JunkBytes(m_rng, static_cast<std::size_t>(s.count));
            ++m_step;
            return true;
        case ScriptStep::Kind::Sleep:
            wait = static_cast<double>(s.ms) / 1000.0;
            ++m_step;
            return true;
        case ScriptStep::Kind::Dump:
            out += m_dump;
            ++m_step;
            return true;
        }
    }
}

} // namespace kelosim
