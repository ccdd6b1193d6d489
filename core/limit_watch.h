#pragma once

#include "acquisition/limits.h"

#include <optional>
#include <string_view>

// The limits in force for a run and what the run's readings did against them: every logged
// sample is judged once, and counted.
class CLimitWatch {
public:
    void SetLimits(const Limits& limits) { m_limits = limits; }
    const Limits& InForce() const { return m_limits; }
    // One band for the run instead of the limits: it holds for the function of the first
    // reading that can have limits, and no other function has any.
    void SetRunBand(const LimitBand& band);
    // The function the run band went to; nullptr before it was given one, or without one.
    const LimitRow* RunBandRow() const { return m_runRow; }

    // Start: the counts begin again.
    void OnRunStart();
    // The verdict on a logged sample, counted.
    LimitState Judge(std::string_view logLine, bool overRange);
    // The verdict on a line without counting it (a line shown again after the limits changed).
    LimitState Peek(std::string_view logLine, bool overRange) const;
    // The last judged sample was the first out of limits after one in or without limits.
    bool WentOut() const { return m_bWentOut; }
    // The beep is asked for, and the last judged sample went out.
    bool ShouldBeep() const { return m_bWentOut && m_limits.bBeep; }
    LimitState Last() const { return m_last; }

    long Samples() const { return m_nSamples; }
    long OutLow() const { return m_nLow; }
    long OutHigh() const { return m_nHigh; }
    long Out() const { return m_nLow + m_nHigh; }

private:
    Limits m_limits;
    std::optional<LimitBand> m_runBand;
    const LimitRow* m_runRow = nullptr;
    LimitState m_last = LimitState::None;
    bool m_bWentOut = false;
    long m_nSamples = 0;
    long m_nLow = 0;
    long m_nHigh = 0;
};
