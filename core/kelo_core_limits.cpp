// Limits: their settings, the Setup > Limits... command and the verdict on each logged sample.
#include "core/kelo_core.h"

#include "acquisition/log_line.h"
#include "platform/tick_path.h"

void CKeloCore::LoadLimits() {
    m_limitSettings = ReadLimitSettings();
    std::vector<std::string> problems;
    m_limitWatch.SetLimits(LimitsOfSettings(m_limitSettings, problems));
    m_strLimitsProblem = LimitProblemsText(problems);
}

void CKeloCore::OnSetupLimits() {
    // The file as it is now: another window may have changed it since this one read it.
    const LimitSettings before = ReadLimitSettings();
    LimitSettings chosen = before;
    if (!m_screen->RunLimitsDialog(chosen))
        return;
    WriteLimitSettings(before, chosen);
    m_limitSettings = chosen;
    std::vector<std::string> problems;
    m_limitWatch.SetLimits(LimitsOfSettings(chosen, problems));
    m_strLimitsProblem = LimitProblemsText(problems);
    ShowLimitOfLastLine();
    if (m_nViewMode == 3 || m_nViewMode == 4)
        DrawTrendChart();
}

KELO_TICK LimitState CKeloCore::JudgeLimit(const LoggedSample& sample) {
    const LimitState state = m_limitWatch.Judge(sample.line, sample.bOverRange);
    m_screen->ShowLimit(state, m_limitWatch.Out());
    if (m_limitWatch.ShouldBeep())
        m_screen->LimitBeep();
    return state;
}

void CKeloCore::ShowLimitOfLastLine() {
    if (m_log.Empty()) {
        m_screen->ShowLimit(LimitState::None, m_limitWatch.Out());
        return;
    }
    const std::string_view line = m_log.Line(m_log.Count() - 1);
    const bool overRange = ReadLogLine(line).valueField == " OVER ";
    m_screen->ShowLimit(m_limitWatch.Peek(line, overRange), m_limitWatch.Out());
}
