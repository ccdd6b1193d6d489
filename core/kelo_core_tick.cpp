// The acquisition tick, run control and the derived-figure buttons.
#include "core/kelo_core.h"

#include "acquisition/decode_frame.h"
#include "charts/dump_layout.h"
#include "platform/message_box.h"
#include "platform/tick_path.h"
#include "resources/ids.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <utility>

namespace {

constexpr char kDeviceLostMessage[] =
    "The meter's port has gone away. The run is stopped; the log is kept.";

} // namespace

template <typename Call> void CKeloCore::TellListeners(Call call) {
    // A copy: a listener may take itself off the list while it is told. The few listeners a
    // window or kelo-log has are copied onto the stack, so a tick allocates nothing for them.
    constexpr std::size_t kOnStack = 8;
    // Exactly eight listeners still fit the array; the ninth brings the heap copy.
    if (m_sampleListeners.size() > kOnStack) {
        const std::vector<CSampleListener*> listeners = m_sampleListeners;
        for (CSampleListener* l : listeners)
            call(*l);
        return;
    }
    std::array<CSampleListener*, kOnStack> listeners;
    const auto end =
        std::copy(m_sampleListeners.begin(), m_sampleListeners.end(), listeners.begin());
    // Runs to end, not to the array's end: with three listeners, the five slots after them hold no
    // valid pointer.
    for (auto l = listeners.begin(); l != end; ++l)
        call(**l);
}

// The list keeps bare pointers, so a listener must be taken off before it is destroyed.
void CKeloCore::AddSampleListener(CSampleListener* listener) {
    if (std::find(m_sampleListeners.begin(), m_sampleListeners.end(), listener) ==
        m_sampleListeners.end())
        m_sampleListeners.push_back(listener);
}

void CKeloCore::RemoveSampleListener(CSampleListener* listener) {
    std::erase(m_sampleListeners, listener);
}

// The override replaces only a device that the port maps to: without a mapping the result is
// empty, override or not.
std::string CKeloCore::RunDevice() const {
    const std::string mapped = CComTK5300::DeviceForPort(PortNumber());
    return mapped.empty() || m_com.m_strDeviceOverride.empty() ? mapped : m_com.m_strDeviceOverride;
}

void CKeloCore::EndRun() {
    TellListeners([](CSampleListener& l) { l.OnRunEnded(); });
}

// One tick counts down, polls the port and then handles what came: a lost device, a dump or a
// reading. The countdown stands before the pause and idle returns, so it goes on in both; only
// view mode 0 stops it.
KELO_TICK void CKeloCore::OnTimer() {
    if (m_nViewMode == 0)
        return;
    // The wall clock stamps the reading. The countdown and the watch for data take the steady
    // clock, which a change of the system's time does not move.
    const auto now = std::chrono::system_clock::now();
    const auto steadyNow = std::chrono::steady_clock::now();
    m_com.CountDownTick(steadyNow);
    // OnRunPause sets m_bIdle too, so this test must stand before the idle one, or a pause would
    // reach the redraw.
    if (m_bRunning == 1 && m_bPauseEnabled == 0)
        return;
    if (m_bIdle == 1) {
        RedrawIfPending();
        return;
    }
    const int received = m_com.ReceiveFrame();
    WatchForData(steadyNow);
    if (m_com.m_bDeviceLost) {
        OnDeviceLost();
        return;
    }
    if (received != RECV_READY)
        return;
    if (m_com.m_strFrame.size() > 1 && m_com.m_strFrame[1] == 'Z') {
        TakeDump();
        return;
    }
    TakeReading(now);
}

// A dump ends the run, and only one that comes with a sample due is taken. The flags are settled
// before EndRun, so listeners find the run already off.
void CKeloCore::TakeDump() {
    if (m_com.m_bSampleDue == 0)
        return;
    m_com.ClosePort();
    m_com.m_bSampleDue = 0;
    std::memcpy(m_dump.data(), m_com.m_dumpArea.data(), m_dump.size());
    SetViewMode(2);
    m_bIdle = 1;
    m_bSaveEnabled = 1;
    m_bRunning = 0;
    m_bPauseEnabled = 0;
    m_com.m_strFrame.assign(1, ' ');
    OnDraw();
    ClearLogList();
    m_bDumpUnsaved = 1;
    EndRun();
}

// Decodes the frame into this core's fields and goes on only when it is due. A reading with an
// unlisted function, or one that starts a new log, empties the list and is itself neither logged
// nor averaged; the listeners are told which of the two it was.
KELO_TICK void CKeloCore::TakeReading(std::chrono::system_clock::time_point now) {
    DecodedExtras extras;
    if (DecodeFrame(m_com.m_strFrame, *this, m_com.m_bSampleDue, extras) != DecodeResult::Due)
        return;
    // A Qt view can always draw into its graph area, so there is no drawing context to fail.
    const FunctionResult function = HandleFunction(*this, extras);
    if (!function.bListed) {
        ClearLogList();
        ForgetLastLogged();
        TellListeners([](CSampleListener& l) { l.OnLogEmptied(kUnlistedFunction); });
        return;
    }
    ComposeLogLine(*this, function, extras,
                   LocalClockText(std::chrono::system_clock::to_time_t(now)), m_strLogLine);
    m_screen->SetItemFont(IDC_LOG_LIST, KeloFont::List);
    if (StartsNewLog(*this, function.nRangeCode)) {
        ClearLogList();
        TellListeners([](CSampleListener& l) { l.OnLogEmptied(kRangeChange); });
        return;
    }
    // Logged and averaged before the view mode is looked at, so samples count in the dump and
    // chart views too, which return before the reading's controls.
    LogSample(now, extras, function.bOverRange);
    AddToAverage(m_fValue);

    switch (m_nViewMode) {
    case 2:
        return;
    case 3:
        DrawTrendChart();
        return;
    case 4:
        OnViewBar();
        return;
    default:
        break;
    }
    const PanelChanges derived =
        AnyShown() ? ShowDerived(*this, extras.dScaledValue, m_nDbRefOhms, m_fDbRefKOhms)
                   : PanelChanges();
    if (!m_screen->ShowsReadings())
        return;
    m_screen->ShowItem(IDC_AUX_VALUE, true);
    m_screen->ShowItem(IDC_UNIT, true);
    m_screen->ShowItem(IDC_AUX_UNIT, true);
    ApplyPanel(derived);
    ApplyPanel(ReadingDisplay(*this, function.bOverRange));
}

KELO_TICK void CKeloCore::LogSample(std::chrono::system_clock::time_point now,
                                    const DecodedExtras& extras, bool overRange) {
    m_log.AppendSample(m_strLogLine);
    // With a log that holds its last 1000 lines, times pile up to 2000 and the erase then leaves
    // the newest 1000.
    m_lineTimes.push_back(now);
    // The times of lines the log dropped go in batches, not in a move of them all a sample.
    if (m_lineTimes.size() >= 2 * m_log.Count())
        m_lineTimes.erase(m_lineTimes.begin(),
                          m_lineTimes.end() - static_cast<std::ptrdiff_t>(m_log.Count()));
    m_bLogUnsaved = 1;
    m_screen->SelectLogLine(LogLineCount() - 1);
    LoggedSample sample;
    sample.line = m_strLogLine;
    sample.valueAsReceived = FieldView(extras.szValueAsReceived);
    sample.bOverRange = overRange;
    sample.time = now;
    // JudgeLimit counts the sample and reads its line and over-range flag, so it runs once, after
    // both are set and before the listeners get the verdict.
    sample.limit = LimitWord(JudgeLimit(sample));
    TellListeners([&sample](CSampleListener& l) { l.OnSampleLogged(sample); });
}

std::span<const std::chrono::system_clock::time_point> CKeloCore::LineTimes() const {
    // The last times are those of the last lines; fewer times than lines: some lines have none.
    const std::span<const std::chrono::system_clock::time_point> times = m_lineTimes;
    // 1500 times for 1000 lines give the last 1000; after AppendLogLine has cleared them, the span
    // is empty. It views m_lineTimes, so it must not be kept past the next sample.
    return times.size() >= m_log.Count() ? times.last(m_log.Count()) : times;
}

void CKeloCore::OnDeviceLost() {
    m_com.m_bDeviceLost = 0;
    m_com.ClosePort();
    m_bRunning = 0;
    m_bPauseEnabled = 0;
    m_bIdle = 1;
    m_bSaveEnabled = 1;
    m_nLogCount = LogLineCount();
    EndWaiting();
    EndRun();
    // The state is settled before the message box, whose modal loop goes on ticking.
    KeloMessageBox(kDeviceLostMessage);
}

// Resumes a paused run or starts a new one. A resume returns before the resets, so the log, the
// average and the file name go on.
void CKeloCore::OnRunStart() {
    if (m_bRunning != 0 && m_bPauseEnabled == 0) {
        m_com.DropBacklogOnResume();
        m_bIdle = 0;
        m_bPauseEnabled = 1;
        return;
    }
    // The exchange empties the text before the box opens, so the next Start does not tell it
    // again.
    if (!m_strSamplingProblem.empty())
        KeloMessageBox(std::exchange(m_strSamplingProblem, {}));
    if (!m_strLimitsProblem.empty())
        KeloMessageBox(std::exchange(m_strLimitsProblem, {}));
    // When the port does not open, the last run's log and the flags stay, as the resets all come
    // later.
    if (!m_com.OpenPort(PortNumber()))
        return;
    ResetAverage();
    m_limitWatch.OnRunStart();
    m_screen->ShowLimit(LimitState::None, 0);
    m_bIdle = 0;
    m_bRunning = 1;
    m_bPauseEnabled = 1;
    m_bSaveEnabled = 0;
    m_com.m_nSampleCountdown = 0;
    // Blanks without a NUL until the next frame is decoded.
    m_szFrame.fill(' ');
    m_szValue.fill(' ');
    m_szUnit.fill(' ');
    m_szAcMark.fill(' ');
    m_szAuxValue.fill(' ');
    m_szAuxUnit.fill(' ');
    m_szAuxAcMark.fill(' ');
    ClearLogList();
    m_bLogUnsaved = 0;
    m_bDumpUnsaved = 0;
    ResetSampleRange();
    m_chLastFunction = 0;
    m_screen->InvalidateView();
    m_screen->ClearGraphArea();
    m_screen->InvalidateView();
    m_screen->SetItemFont(IDC_VALUE, KeloFont::Value);
    SetViewMode(1);
    // EndWaiting looks for exactly this text, so the two must change together.
    m_screen->SetItemText(IDC_VALUE, "WAIT");
    m_szFileName.fill(0);
    std::memcpy(m_szFileName.data(), "NONAME", 6);
    m_strFilePath.clear();
    m_screen->SetStatusPaneText(ID_INDICATOR_FILE, "NONAME");
    RunStart run;
    run.time = std::chrono::system_clock::now();
    run.device = RunDevice();
    TellListeners([&run](CSampleListener& l) { l.OnRunStarted(run); });
}

void CKeloCore::OnRunStop() {
    // Read before the flag falls: Stop without a run tells the listeners nothing, while a paused
    // run still counts as running.
    const bool wasRunning = m_bRunning != 0;
    m_bRunning = 0;
    m_bPauseEnabled = 0;
    m_bIdle = 1;
    m_bSaveEnabled = 1;
    m_com.ClosePort();
    m_nLogCount = LogLineCount();
    if (wasRunning) {
        EndWaiting();
        EndRun();
    }
}

void CKeloCore::EndWaiting() {
    if (m_screen->ItemText(IDC_VALUE) == "WAIT")
        m_screen->SetItemText(IDC_VALUE, " ");
}

// m_bRunning with m_bPauseEnabled at 0 is what OnTimer and OnRunStart take for a pause. The port
// is not closed here.
void CKeloCore::OnRunPause() {
    m_bPauseEnabled = 0;
    m_bIdle = 1;
    m_bRunning = 1;
}

void CKeloCore::ApplyPanel(const PanelChanges& changes) {
    for (const PanelChange& c : changes) {
        if (c.font)
            m_screen->SetItemFont(c.nId, *c.font);
        if (c.text)
            m_screen->SetItemText(c.nId, *c.text);
        if (c.enabled)
            m_screen->EnableItem(c.nId, *c.enabled);
    }
}

void CKeloCore::OnRel() {
    ApplyPanel(ToggleRel(m_fValue));
}

void CKeloCore::OnDb() {
    ApplyPanel(ToggleDb(*this, m_nDbRefOhms));
}

void CKeloCore::OnPeakHold() {
    ApplyPanel(TogglePeakHold());
}

void CKeloCore::OnMinMax() {
    ApplyPanel(ToggleMinMax());
}

void CKeloCore::OnLogicDump() {
    DrawLogicDump();
}

void CKeloCore::DrawLogicDump() {
    if (m_bDumpShown == 0)
        return;
    SetViewMode(2);
    ClearLogList();
    ApplyDumpMarker(m_dump);
    m_screen->PaintGraphArea(LogicDumpPrimitives(m_dump));
}

int CKeloCore::AppendLogLine(std::string_view line) {
    m_log.Append(line);
    m_lineTimes.clear(); // a line without a time: the export falls back to the clocks
    return LogLineCount() - 1;
}

// A negative index, such as LogLineCount() - 1 for an empty log, gives an empty text; cast to
// size_t it would be huge.
std::string CKeloCore::LogLineText(int index) const {
    return index < 0 ? std::string() : std::string(m_log.Line(static_cast<std::size_t>(index)));
}
