#pragma once

#include "acquisition/derived_figures.h"
#include "acquisition/function_table.h"
#include "acquisition/limit_settings.h"
#include "acquisition/log_line.h"
#include "acquisition/logged_sample.h"
#include "acquisition/meter_reading.h"
#include "acquisition/panel_change.h"
#include "acquisition/reading_log.h"
#include "charts/draw_primitives.h"
#include "core/kelo_screen.h"
#include "core/limit_watch.h"
#include "core/no_data_watch.h"
#include "datafiles/csv_rows.h"
#include "meterlink/com_tk5300.h"
#include "meterlink/crscom.h"
#include "platform/command_target.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int kLogicDumpSize = 1024;
inline constexpr int kChartValueCount = 500;

// The longest sampling interval a settings file may ask for, about 14 hours of 50 ms ticks:
// beyond it a sample would as good as never come, so the user is told and the count is cut.
inline constexpr int kMaxSamplingTicks = 1000000;
// What is kept of a "Use display" text read from the file: far more than its pane shows, and
// short enough to measure at every repaint.
inline constexpr std::size_t kMaxSamplingDisplay = 64;

// Why the log was emptied, as CSampleListener::OnLogEmptied hears it.
inline constexpr std::string_view kRangeChange = "function or range change";
inline constexpr std::string_view kUnlistedFunction = "unlisted function";

// The measurement's state and operations without any widgets: the windowed view owns one, the
// headless logger drives one. It reaches the screen only through its CKeloScreen, which
// addresses the form's controls and the status panes by id.
class CKeloCore : public MeterReading, public DerivedFigures, public LastLogged, public CCmdTarget {
public:
    CKeloCore();
    ~CKeloCore() override;
    CKeloCore(const CKeloCore&) = delete;
    CKeloCore& operator=(const CKeloCore&) = delete;

    // --- Creation of the view, before its controls exist.
    // Resets the state, loads the settings and gives the four status panes their first texts.
    void OnCreateState();
    void ResetState();
    void LoadSettings();
    void ShowSettingsPanes();
    // The COM index, kept alike by the run's settings and the link.
    void SetPortIndex(int port);
    // The ticks between samples for this run only, alike for the settings in force and the link.
    void SetSamplingTicks(int ticks);
    // Start opens this device, whatever the settings map the port to; empty: the mapped one.
    void SetDeviceOverride(const std::string& device) { m_com.m_strDeviceOverride = device; }
    // The COM number (1 to 4) of the port index, or 0 for an index no COM port has.
    int PortNumber() const;

    // --- Commands
    bool OnUpdateCommand(int id, CCmdUI& ui) const override;
    bool OnCommand(int id) override;

    // Update rules, read from the run flags and the check flags.
    void OnUpdateRunStart(CCmdUI& ui) const { ui.Enable(m_bIdle != 0); }
    void OnUpdateRunStop(CCmdUI& ui) const { ui.Enable(m_bRunning != 0); }
    void OnUpdateRunPause(CCmdUI& ui) const { ui.Enable(m_bPauseEnabled != 0); }
    void OnUpdateCommPort(CCmdUI& ui) const { ui.Enable(m_bIdle != 0); }
    void OnUpdateFileOpen(CCmdUI& ui) const { ui.Enable(m_bIdle != 0); }
    void OnUpdateFileSave(CCmdUI& ui) const { ui.Enable(m_bSaveEnabled != 0); }
    void OnUpdateFileExportCsv(CCmdUI& ui) const { ui.Enable(!m_log.Empty()); }
    void OnUpdateSampling(int id, CCmdUI& ui) const;
    void OnUpdateDbReference(int id, CCmdUI& ui) const;

    // Run control and the tick (kelo_core_tick.cpp).
    void OnTimer();
    void OnRunStart();
    void OnRunStop();
    void OnRunPause();

    // Derived figures: the form's REL, dB, P-H and M/M buttons.
    void OnRel();
    void OnDb();
    void OnPeakHold();
    void OnMinMax();
    void ShowDbReference();

    // View modes and the graph area.
    void SetViewMode(int mode);
    void OnDraw();
    // The idle tick's one extra drawing after a repaint in the dump and chart modes.
    void RedrawIfPending();
    void OnViewText();
    void OnViewBar();
    void OnViewLine();
    void OnLogicDump();
    // The dump display of m_dump in view mode 2; it empties the log list.
    void DrawLogicDump();
    // The trend chart of lines m_nRangeStart..m_nRangeEnd - 1 of the log in the graph area: a
    // line in view mode 3, bars in view mode 4 (kelo_core_chart.cpp). It rewrites those entries
    // of m_fChartValues, and m_szAxisTitle. An empty log during a run draws the empty chart;
    // otherwise it draws nothing and says "Data not exist !" once, until a chart is drawn again
    // or Line or Bar is chosen (which says it during a run too).
    virtual void DrawTrendChart();
    // Command 32801, View > Sample Range: the sample range dialog on m_nRangeStart and
    // m_nRangeEnd. The range holds for the screen and the printed chart until another is chosen
    // or a new log begins (Start, Open).
    void OnSampleRange();
    void ResetSampleRange();

    // Sampling interval and dB reference.
    void OnSampling(int id);
    void OnSamplingOneTick();
    void OnDbReference(int id);

    void OnCommPort();

    // Setup > Limits... (kelo_core_limits.cpp): the dialog on the settings file's limits; OK
    // writes what changed and puts them in force at once.
    void OnSetupLimits();
    // The file's [Limits], kept as typed; a row that cannot be used is ignored and told once.
    void LoadLimits();

    // Data files and printing: the screen runs their dialogs.
    void OnFileOpen() { m_screen->OnFileOpen(); }
    void OnFileSave() { m_screen->OnFileSave(); }
    // Open and Save once a file has been chosen (kelo_core_files.cpp). False when nothing
    // changed: the file could not be read, or not written.
    // Opening while a run is paused stops the run first, so the log never holds a file's
    // lines and live readings together. A file in which no record is a log line is refused.
    bool OpenDataFile(const std::string& path);
    bool SaveDataFile(const std::string& path);
    // Lines logged, or a dump received, that Save would write and that were never saved nor
    // came from a file as they are: closing now would lose them.
    bool HasUnsavedData() const;
    // Export CSV: the log list, live or opened, as CSV rows with each line's clock. False when
    // the file could not be written; the file that was there is then as it was.
    void OnFileExportCsv() { m_screen->OnFileExportCsv(); }
    bool ExportCsvFile(const std::string& path,
                       datafiles::CsvStyle style = datafiles::CsvStyle::Plain);
    void OnFilePrint() { m_screen->OnFilePrint(); }
    void OnFilePrintPreview() { m_screen->OnFilePrintPreview(); }

    // The screen the core tells what changed; none: a screen that shows nothing. The screen
    // must outlive its place here.
    void SetScreen(CKeloScreen* screen);
    CKeloScreen& Screen() const { return *m_screen; }

    // The log list, the reading log's only storage; the view's list shows m_log.
    void ClearLogList() {
        m_log.Clear();
        m_lineTimes.clear();
    }
    int AppendLogLine(std::string_view line);
    int LogLineCount() const { return static_cast<int>(m_log.Count()); }
    std::string LogLineText(int index) const;
    // Applies control changes in order: font, then text, then enabled state.
    void ApplyPanel(const PanelChanges& changes);

    // Every logged sample, emptying and run goes to each listener; they must outlive their
    // place in the list.
    void AddSampleListener(CSampleListener* listener);
    void RemoveSampleListener(CSampleListener* listener);
    // The device that Start opens: the override, or what the settings map the port to.
    std::string RunDevice() const;

    // --- State
    CComTK5300 m_com;
    CNoDataWatch m_noData;
    CReadingLog m_log;
    // The moment each line of a live run's log was taken, for its export; a log read from a
    // file has none (its lines hold only their clocks). The last times are the last lines'; it
    // may still hold some of lines the log has dropped: LineTimes() is what is in force.
    std::vector<std::chrono::system_clock::time_point> m_lineTimes;
    // The times of the log's lines, one a line; fewer when some lines have none.
    std::span<const std::chrono::system_clock::time_point> LineTimes() const;
    CRScom m_portParams;

    // Run flags: the only inputs of the run-state update rules.
    std::int32_t m_bIdle = 1;
    std::int32_t m_bRunning = 0;
    std::int32_t m_bPauseEnabled = 0;
    std::int32_t m_bSaveEnabled = 0;

    // ViewMode: 0 none, 1 live reading, 2 logic dump, 3 line chart, 4 bar chart.
    std::int32_t m_nViewMode = 0;
    std::int32_t m_bDumpShown = 0;
    std::uint8_t m_bRedrawPending = 0;

    std::int32_t m_nLogCount = 0;

    // Charts, dump, files and printing.
    std::array<std::uint8_t, kLogicDumpSize> m_dump{};
    std::array<float, kChartValueCount> m_fChartValues{};
    std::int32_t m_nRangeStart = 0;
    std::int32_t m_nRangeEnd = 500;
    std::array<char, 10> m_szAxisTitle{};
    // "Data not exist !" has been shown for the present empty log.
    std::int32_t m_bNoDataShown = 0;
    std::array<char, 100> m_szFileName{};
    // The file m_szFileName names, with its folder; empty while that is "NONAME".
    std::string m_strFilePath;
    // The log has lines logged since it was last saved or opened; a dump came that was not.
    std::int32_t m_bLogUnsaved = 0;
    std::int32_t m_bDumpUnsaved = 0;
    std::uint32_t m_nLinesPerPage = 0;

    // Settings in force (the port and the tick count are in m_portParams).
    std::int32_t m_nDbRefOhms = 0;
    float m_fDbRefKOhms = 0.0f;
    std::string m_strSamplingDisplay;
    // What is wrong with the file's sampling interval, told at the next Start; empty when
    // nothing is.
    std::string m_strSamplingProblem;
    // Limits: the file's texts, those in force with the run's counts, and what of the file's
    // had to be ignored (told at the next Start, like the sampling problem).
    LimitSettings m_limitSettings;
    CLimitWatch m_limitWatch;
    std::string m_strLimitsProblem;

    // Check marks of the Setup menu; at most one of each group is set.
    std::int32_t m_bCheck10Sec = 0;
    std::int32_t m_bCheck1Sec = 0;
    std::int32_t m_bCheck250mSec = 0;
    std::int32_t m_bCheck2Sec = 0;
    std::int32_t m_bCheck500mSec = 0;
    std::int32_t m_bCheck5Sec = 0;
    std::int32_t m_bCheckDb2 = 0;
    std::int32_t m_bCheckDb4 = 0;
    std::int32_t m_bCheckDb8 = 0;
    std::int32_t m_bCheckDb16 = 0;
    std::int32_t m_bCheckDb50 = 0;
    std::int32_t m_bCheckDb75 = 0;
    std::int32_t m_bCheckDb93 = 0;
    std::int32_t m_bCheckDb110 = 0;
    std::int32_t m_bCheckDb125 = 0;
    std::int32_t m_bCheckDb135 = 0;
    std::int32_t m_bCheckDb150 = 0;
    std::int32_t m_bCheckDb300 = 0;
    std::int32_t m_bCheckDb600 = 0;
    std::int32_t m_bCheckDb900 = 0;
    std::int32_t m_bCheckDb1000 = 0;

private:
    // The tick's steps after a frame was handed over.
    void TakeDump();
    void TakeReading(std::chrono::system_clock::time_point now);
    // The composed line into the log and to every listener.
    void LogSample(std::chrono::system_clock::time_point now, const DecodedExtras& extras,
                   bool overRange);
    // The port went away mid-run: stop as Stop does, keep the log, say so once.
    void OnDeviceLost();
    // After each poll of a running port, with the tick's time (no_data_watch.cpp).
    void WatchForData(CNoDataWatch::Clock::time_point now);
    void SetDbReference(int ohms);
    void SetSamplingCheck(std::int32_t CKeloCore::*flag);
    void SetDbCheck(std::int32_t CKeloCore::*flag);
    void ShowFileName(const std::string& path);
    // The two ends of Open once the file was read: its dump shown, or its records as the log.
    void ShowOpenedDump(std::string_view bytes);
    void AdoptOpenedLog(CReadingLog::Slots slots, std::size_t size, bool wholeLines);
    void EndRun();
    // Line or Bar chosen by the user: an empty log is told even during a run.
    void DrawChosenChart();
    // After a run ends, the big display no longer says it waits for a reading.
    void EndWaiting();
    // The verdict on a logged sample, shown, counted and, going out, beeped.
    LimitState JudgeLimit(const LoggedSample& sample);
    // After the limits changed: the verdict on the last line shown, without counting it.
    void ShowLimitOfLastLine();
    bool m_bChartChosen = false;
    template <typename Call> void TellListeners(Call call);

    std::vector<CSampleListener*> m_sampleListeners;
    std::string m_strLogLine; // the line of the sample being taken, its memory kept
    CKeloScreen* m_screen = nullptr;
};

// "%4d Ohm" and "COM %1d" of the status panes.
std::string DbRefPaneText(int ohms);
std::string PortPaneText(int portIndex);
