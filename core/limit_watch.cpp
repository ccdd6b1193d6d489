/*
 * Judges log lines against the limits in force; Judge builds on Peek and adds the counting.
 */
#include "core/limit_watch.h"

#include "acquisition/log_line.h"
#include "platform/tick_path.h"

namespace {

bool IsOut(LimitState s) {
    return s == LimitState::Low || s == LimitState::High;
}

} // namespace

void CLimitWatch::SetRunBand(const LimitBand& band) {
    m_runBand = band;
    // Forgets the row, so the next reading that has one gets the new band.
    m_runRow = nullptr;
    m_limits = Limits{};
}

void CLimitWatch::OnRunStart() {
    m_last = LimitState::None;
    m_bWentOut = false;
    m_nSamples = 0;
    m_nLow = 0;
    m_nHigh = 0;
}

KELO_TICK LimitState CLimitWatch::Judge(std::string_view logLine, bool overRange) {
    if (m_runBand && !m_runRow) {
        if (const LimitRow* row = LimitRowOfLabel(ReadLogLine(logLine).label)) {
            m_runRow = row;
            m_limits.bEnabled = true;
            // The row's distance from the first row is its index in bands: the fourth row gives 3.
            m_limits.bands[static_cast<std::size_t>(row - LimitRows().data())] = *m_runBand;
        }
    }
    const LimitState state = Peek(logLine, overRange);
    // Compared before m_last is overwritten: in None, High, Low only the High counts as going out.
    m_bWentOut = IsOut(state) && !IsOut(m_last);
    m_last = state;
    ++m_nSamples;
    if (state == LimitState::Low)
        ++m_nLow;
    else if (state == LimitState::High)
        ++m_nHigh;
    return state;
}

KELO_TICK LimitState CLimitWatch::Peek(std::string_view logLine, bool overRange) const {
    return JudgeLogLine(m_limits, logLine, overRange);
}
