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

bool IsDbReferenceCommand(int id) {
    return id >= ID_DB_2OHM && id <= ID_DB_1000OHM;
}

} // namespace

CKeloCore::CKeloCore() : m_noData([this](std::string_view text) { ShowNoDataHint(text); }) {
    AddSampleListener(&m_noData);
}

CKeloCore::~CKeloCore() = default;

void CKeloCore::OnCreateState() {
    ResetState();
    LoadSettings();
    ShowSettingsPanes();
}

void CKeloCore::ResetState() {
    m_com.m_bSampleDue = 0;
    SetViewMode(0);
    m_nLinesPerPage = 45;
    ResetSampleRange();
}

bool CKeloCore::OnUpdateCommand(int id, CCmdUI& ui) const {
    switch (id) {
    case ID_RUN_START:
        OnUpdateRunStart(ui);
        return true;
    case ID_RUN_STOP:
        OnUpdateRunStop(ui);
        return true;
    case ID_RUN_PAUSE:
        OnUpdateRunPause(ui);
        return true;
    case ID_COMM_PORT:
        OnUpdateCommPort(ui);
        return true;
    case ID_FILE_OPEN:
        OnUpdateFileOpen(ui);
        return true;
    case ID_FILE_SAVE:
        OnUpdateFileSave(ui);
        return true;
    case ID_FILE_EXPORT_CSV:
        OnUpdateFileExportCsv(ui);
        return true;
    case IDC_REL:
    case IDC_PEAK_HOLD:
    case IDC_MIN_MAX:
    case IDC_DB:
    case ID_VIEW_BAR:
    case ID_VIEW_LINE:
    case ID_VIEW_TEXT:
    case ID_LOGIC_DUMP:
    case ID_SAMPLE_RANGE:
    case ID_SAMPLING_1TICK:
    case ID_SETUP_LIMITS:
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_PREVIEW:
        return true;
    default:
        break;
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

bool CKeloCore::OnCommand(int id) {
    switch (id) {
    case ID_RUN_START:
        OnRunStart();
        return true;
    case ID_RUN_STOP:
        OnRunStop();
        return true;
    case ID_RUN_PAUSE:
        OnRunPause();
        return true;
    case IDC_REL:
        OnRel();
        return true;
    case IDC_PEAK_HOLD:
        OnPeakHold();
        return true;
    case IDC_MIN_MAX:
        OnMinMax();
        return true;
    case IDC_DB:
        OnDb();
        return true;
    case ID_VIEW_BAR:
        OnViewBar();
        return true;
    case ID_VIEW_LINE:
        OnViewLine();
        return true;
    case ID_VIEW_TEXT:
        OnViewText();
        return true;
    case ID_LOGIC_DUMP:
        OnLogicDump();
        return true;
    case ID_SAMPLE_RANGE:
        OnSampleRange();
        return true;
    case ID_SAMPLING_1TICK:
        OnSamplingOneTick();
        return true;
    case ID_COMM_PORT:
        OnCommPort();
        return true;
    case ID_SETUP_LIMITS:
        OnSetupLimits();
        return true;
    case ID_FILE_OPEN:
        OnFileOpen();
        return true;
    case ID_FILE_SAVE:
        OnFileSave();
        return true;
    case ID_FILE_EXPORT_CSV:
        OnFileExportCsv();
        return true;
    case ID_FILE_PRINT:
        OnFilePrint();
        return true;
    case ID_FILE_PRINT_PREVIEW:
        OnFilePrintPreview();
        return true;
    default:
        break;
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
            SetItemText(id, " ");
            ShowItem(id, true);
        }
        // No reading is shown until the next one comes, nor its verdict.
        ShowLimit(LimitState::None, m_limitWatch.Out());
        break;
    case 2:
        m_bDumpShown = 1;
        for (int id : kReadingControls)
            ShowItem(id, false);
        break;
    case 3:
    case 4:
        m_bDumpShown = 0;
        for (int id : kReadingControls)
            ShowItem(id, false);
        break;
    default:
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
        --m_bRedrawPending;
    }
}

void CKeloCore::OnViewText() {
    ClearGraphArea();
    InvalidateView();
    SetItemFont(IDC_VALUE, KeloFont::Value);
    SetViewMode(1);
}
