// The acquisition tick, run control, derived figures, charts, files and printing entry points.
#include "acquisition/kelo_core.h"

// The 50 ms acquisition tick lands here: poll, decode, log and show one reading.
void CKeloCore::OnTimer() {}

// Start lands here: opening the port and the start reset; for now only the run state moves.
void CKeloCore::OnRunStart() {
    const bool paused = m_bRunning != 0 && m_bPauseEnabled == 0;
    if (paused) {
        m_bIdle = 0;
        m_bPauseEnabled = 1;
        return;
    }
    m_bIdle = 0;
    m_bRunning = 1;
    m_bPauseEnabled = 1;
    m_bSaveEnabled = 0;
}

// Stop lands here: closing the port; for now the run state and the log count.
void CKeloCore::OnRunStop() {
    m_bRunning = 0;
    m_bPauseEnabled = 0;
    m_bIdle = 1;
    m_bSaveEnabled = 1;
    m_nLogCount = LogLineCount();
}

// Pause lands here; the port stays open while paused.
void CKeloCore::OnRunPause() {
    m_bPauseEnabled = 0;
    m_bIdle = 1;
    m_bRunning = 1;
}

// The REL button's switching on and off of the relative figure lands here.
void CKeloCore::OnRel() {}

// The dB button's switching on and off of the dB and nS figures lands here.
void CKeloCore::OnDb() {}

// The P-H button's switching on and off of peak hold lands here.
void CKeloCore::OnPeakHold() {}

// The M/M button's switching on and off of min/max/average lands here.
void CKeloCore::OnMinMax() {}

// Command 32798, drawing the logic dump into the graph area, lands here.
void CKeloCore::OnLogicDump() {}

// The Bar command (view mode 4 and the bar chart) lands here.
void CKeloCore::OnViewBar() {}

// The Line command (view mode 3 and the line chart) lands here.
void CKeloCore::OnViewLine() {}

// Command 32801, the sample range dialog, lands here.
void CKeloCore::OnSampleRange() {}

// Open of a DumpFile or a LogFile lands here.
void CKeloCore::OnFileOpen() {}

// Save of the dump or the log lands here.
void CKeloCore::OnFileSave() {}

// Print of the log, the chart or the dump lands here.
void CKeloCore::OnFilePrint() {}

// Print preview lands here.
void CKeloCore::OnFilePrintPreview() {}
