/*
 * Routes command ids to the core's operations and keeps the view mode that decides what gets
 * drawn. An id is looked up in one table first, then tried as a sampling interval, then as a dB
 * reference; enabling and running follow the same order, so both agree on who owns an id. The view
 * mode steers the form's reading controls, the choice between dump and chart, and the one extra
 * drawing that follows a repaint.
 */
#include "core/kelo_core.h"

#include "core/sampling_commands.h"
#include "resources/ids.h"

namespace {

constexpr int kReadingControls[] = {IDC_VALUE, IDC_UNIT, IDC_AC_MARK, IDC_AUX_VALUE, IDC_AUX_UNIT};

bool IsSamplingCommand(int id) {
    for (const SamplingCommand& c : kSamplingCommands)
        if (c.id == id)
            return true;
    return false;
}

// A plain range test: every id from ID_DB_2OHM to ID_DB_1000OHM counts, so no unrelated command
// may be numbered between them.
bool IsDbReferenceCommand(int id) {
    return id >= ID_DB_2OHM && id <= ID_DB_1000OHM;
}

// A command the core carries out, and the rule that enables it (none: always enabled).
struct CoreCommand {
    int id;
    void (CKeloCore::*run)();
    void (CKeloCore::*update)(CCmdUI&) const;
};

// A row here wins over the sampling and dB groups, and the first of two rows with the same id is
// the one found.
constexpr CoreCommand kCoreCommands[] = {
    {ID_RUN_START, &CKeloCore::OnRunStart, &CKeloCore::OnUpdateRunStart},
    {ID_RUN_STOP, &CKeloCore::OnRunStop, &CKeloCore::OnUpdateRunStop},
    {ID_RUN_PAUSE, &CKeloCore::OnRunPause, &CKeloCore::OnUpdateRunPause},
    {IDC_REL, &CKeloCore::OnRel, nullptr},
    {IDC_PEAK_HOLD, &CKeloCore::OnPeakHold, nullptr},
    {IDC_MIN_MAX, &CKeloCore::OnMinMax, nullptr},
    {IDC_DB, &CKeloCore::OnDb, nullptr},
    {ID_VIEW_BAR, &CKeloCore::OnViewBar, nullptr},
    {ID_VIEW_LINE, &CKeloCore::OnViewLine, nullptr},
    {ID_VIEW_TEXT, &CKeloCore::OnViewText, nullptr},
    {ID_LOGIC_DUMP, &CKeloCore::OnLogicDump, nullptr},
    {ID_SAMPLE_RANGE, &CKeloCore::OnSampleRange, nullptr},
    {ID_SAMPLING_1TICK, &CKeloCore::OnSamplingOneTick, nullptr},
    {ID_COMM_PORT, &CKeloCore::OnCommPort, &CKeloCore::OnUpdateCommPort},
    {ID_SETUP_LIMITS, &CKeloCore::OnSetupLimits, nullptr},
    {ID_FILE_OPEN, &CKeloCore::OnFileOpen, &CKeloCore::OnUpdateFileOpen},
    {ID_FILE_SAVE, &CKeloCore::OnFileSave, &CKeloCore::OnUpdateFileSave},
    {ID_FILE_EXPORT_CSV, &CKeloCore::OnFileExportCsv, &CKeloCore::OnUpdateFileExportCsv},
    {ID_FILE_PRINT, &CKeloCore::OnFilePrint, nullptr},
    {ID_FILE_PRINT_PREVIEW, &CKeloCore::OnFilePrintPreview, nullptr},
};

const CoreCommand* FindCommand(int id) {
    for (const CoreCommand& command : kCoreCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

CKeloScreen& NoScreen() {
    static CKeloScreen screen;
    return screen;
}

} // namespace

// The callback reads m_screen when it is called, so hints go to whichever screen SetScreen put
// there last. SetScreen(nullptr) makes the pointer usable from the start.
CKeloCore::CKeloCore()
    : m_noData([this](std::string_view text) { m_screen->ShowNoDataHint(text); }) {
    SetScreen(nullptr);
    AddSampleListener(&m_noData);
}

CKeloCore::~CKeloCore() = default;

void CKeloCore::SetScreen(CKeloScreen* screen) {
    m_screen = screen != nullptr ? screen : &NoScreen();
}

void CKeloCore::OnCreateState() {
    ResetState();
    LoadSettings();
    ShowSettingsPanes();
}

void CKeloCore::ResetState() {
    m_com.m_bSampleDue = 0;
    // Mode 0 touches no control, so this can run before the form's controls exist.
    SetViewMode(0);
    m_nLinesPerPage = 45;
    ResetSampleRange();
}

bool CKeloCore::OnUpdateCommand(int id, CCmdUI& ui) const {
    if (const CoreCommand* command = FindCommand(id)) {
        if (command->update != nullptr)
            (this->*command->update)(ui);
        return true;
    }
    if (IsSamplingCommand(id)) {
        OnUpdateSampling(id, ui);
        return true;
    }
    if (IsDbReferenceCommand(id)) {
        OnUpdateDbReference(id, ui);
        return true;
    }
    return false;
}

// The update rule is not consulted here: a command whose rule would disable it still runs when its
// id is passed in.
bool CKeloCore::OnCommand(int id) {
    if (const CoreCommand* command = FindCommand(id)) {
        (this->*command->run)();
        return true;
    }
    if (IsSamplingCommand(id)) {
        OnSampling(id);
        return true;
    }
    if (IsDbReferenceCommand(id)) {
        OnDbReference(id);
        return true;
    }
    return false;
}

void CKeloCore::SetViewMode(int mode) {
    m_nViewMode = mode;
    switch (mode) {
    case 1:
        m_bDumpShown = 0;
        for (int id : kReadingControls) {
            m_screen->SetItemText(id, " ");
            m_screen->ShowItem(id, true);
        }
        // No reading is shown until the next one comes, nor its verdict.
        m_screen->ShowLimit(LimitState::None, m_limitWatch.Out());
        // Only the verdict is cleared; the count of the limit watch is passed on as it stands.
        break;
    case 2:
        m_bDumpShown = 1;
        for (int id : kReadingControls)
            m_screen->ShowItem(id, false);
        break;
    case 3:
    case 4:
        m_bDumpShown = 0;
        for (int id : kReadingControls)
            m_screen->ShowItem(id, false);
        break;
    default:
        // Any mode outside 1 to 4 is stored as 0, and the controls stay as they were.
        m_nViewMode = 0;
        m_bDumpShown = 0;
        break;
    }
}

void CKeloCore::OnDraw() {
    if (m_bRedrawPending == 0)
        m_bRedrawPending = 1;
    if (m_nViewMode == 2)
        DrawLogicDump();
    else if (m_nViewMode == 3 || m_nViewMode == 4)
        DrawTrendChart();
}

void CKeloCore::RedrawIfPending() {
    if ((m_nViewMode == 2 || m_nViewMode == 3 || m_nViewMode == 4) && m_bRedrawPending != 0) {
        OnDraw();
        // The decrement must follow OnDraw, which sets a zero flag to 1. A repaint takes it from 0
        // to 1, this drawing leaves it at 1, and the decrement ends it at 0; the other way round,
        // each idle tick would draw again.
        --m_bRedrawPending;
    }
}

void CKeloCore::OnViewText() {
    m_screen->ClearGraphArea();
    m_screen->InvalidateView();
    m_screen->SetItemFont(IDC_VALUE, KeloFont::Value);
    SetViewMode(1);
}
