#pragma once

#include "app/print_info.h"
#include "app/template_dialog.h"
#include "app/view_host.h"
#include "core/kelo_core.h"
#include "widgets/dialog_builder.h"
#include "widgets/gdi_font.h"

#include <QColor>
#include <QPointer>
#include <QScrollArea>

#include <map>
#include <memory>
#include <string>

class CGraphArea;
class CFormZoom;
class CKeloDoc;
class CRecordingFile;
class QLabel;
class CLogListModel;
class CLogListView;
class QPrinter;
class Surface;

// The measurement view: form 103 in a scroll area, showing the measurement core it owns. The
// core tells it what changed by the form's control ids; the status bar is the main window's.
class CKeloView : public QScrollArea, public CCmdTarget, public CKeloScreen {
    Q_OBJECT
public:
    CKeloView(CKeloDoc* doc, CViewHost* host, QWidget* parent = nullptr);
    ~CKeloView() override;

    // The window's creation: state, settings, panes, form, fonts, the 50 ms tick. False when
    // the view cannot be created.
    bool Create();
    // Once the view and its window exist, before it is first shown.
    void OnInitialUpdate();

    CKeloDoc* GetDocument() const { return m_pDocument; }
    QWidget* Form() const { return m_form; }
    QWidget* Item(int id) const;
    CGraphArea* GraphArea() const { return m_graph; }
    CFormZoom* Zoom() const { return m_zoom; }
    CLogListView* LogList() const { return m_list; }
    const GdiFont& ViewFont(KeloFont font) const;
    int TickTimerId() const { return m_nTimerId; }
    // The measurement the window shows.
    CKeloCore& Core() { return m_core; }
    const CKeloCore& Core() const { return m_core; }

    // Hooks of the core.
    void SetItemText(int id, std::string_view bytes) override;
    std::string ItemText(int id) const override;
    void ShowItem(int id, bool show) override;
    void EnableItem(int id, bool enable) override;
    void SetItemFont(int id, KeloFont font) override;
    // Each window's panes are its own: kept here, and shown while the window is in front.
    void SetStatusPaneText(int indicatorId, std::string_view text) override;
    void ShowStatusPanes();
    QString StatusPaneTextOf(int indicatorId) const;
    QString StatusPaneTip(int indicatorId) const;
    void InvalidateView() override;
    void ClearGraphArea() override;
    void PaintGraphArea(const DrawList& primitives) override;
    bool RunCommPortDialog(int& nSelPort) override;
    bool RunSampleRangeDialog(int& nStart, int& nEnd) override;
    void ShowNoDataMessage() override;
    void OnFileOpen() override;
    void OnFileSave() override;
    void OnFileExportCsv() override;
    void SelectLogLine(int index) override;
    void ShowNoDataHint(std::string_view text) override;
    bool RunLimitsDialog(LimitSettings& settings) override;
    void ShowLimit(LimitState state, long outCount) override;
    void LimitBeep() override;
    // The limit pane over the graph area, "IN", "LOW" or "HIGH", and the count of samples out
    // of limits since Start beside it; hidden without limits for the reading shown.
    QLabel* LimitPane() const { return m_limitPane; }
    QLabel* LimitCount() const { return m_limitCount; }
    // The pane follows the view mode: only the live reading shows it.
    void UpdateLimitPane();

    // The view's own commands (kelo_view_record.cpp), then the core's.
    bool OnUpdateCommand(int id, CCmdUI& ui) const override;
    bool OnCommand(int id) override;
    // Setup > Recording: each run's readings kept in a recording file, "Recording"/"Enabled".
    void OnRecording();
    // File > Recordings Folder.
    void OnFileRecordings();
    // File > Open Recording...: the viewer of long runs, offered the newest recording.
    void OnFileOpenRecording();
    CRecordingFile* Recorder() const { return m_recorder.get(); }
    // The hint shown while a run gets no data; hidden when there is none.
    QLabel* NoDataHint() const { return m_noDataHint; }
    void OnFilePrint() override;
    void OnFilePrintPreview() override;

    // Printing hooks, called in the order of a print job: OnPreparePrinting (false: cancelled,
    // no page), OnBeginPrinting, OnPrint for every chosen page, OnEndPrinting.
    virtual bool OnPreparePrinting(CPrintInfo& info);
    virtual void OnBeginPrinting(Surface& dc, CPrintInfo& info);
    // Page info.m_nCurPage from scratch, from the log and the view's state as they are now.
    virtual void OnPrint(Surface& dc, CPrintInfo& info);
    virtual void OnEndPrinting(Surface& dc, CPrintInfo& info);
    // "%d Page" with the page number at (5900, -15500).
    virtual void PrintPageFooter(Surface& dc, int nPage);
    // The page loop of a prepared job onto printer: pages m_nFromPage to m_nToPage. False when
    // the printer cannot be opened.
    bool PrintPages(QPrinter& printer, CPrintInfo& info);
    // The printer that Print, Print Preview and Print Setup share; none: one of the view's own.
    void SetPrinter(QPrinter* printer) { m_printer = printer; }
    // The colours of the dialogs the view runs.
    void SetDialogColours(const DialogColours& colours) { m_dialogColours = colours; }
    // Lines that a job begun now reports on: what its page count is made from.
    int PrintedLineCount() const;

    // Before the window closes: unsaved lines or a dump are saved, dropped or kept on the
    // user's word (Save, Discard, Cancel). False keeps the window and everything in it.
    bool SaveModified();
    // A close that the user answered was called off after all: ask again next time.
    void ForgetCloseAnswer() { m_bCloseAnswered = false; }
    // The Save dialog, then the file; false when cancelled or not written.
    bool SaveWithDialog();

protected:
    void timerEvent(QTimerEvent* event) override;
    // Only the measurement window closes; a close sent to the view itself is ignored.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool ChildRepaintOnly(QEvent* event) const;
    // Starts the 50 ms tick; 0 when no timer can be had.
    virtual int StartTickTimer();
    // The print dialog on the application's printer, none when previewing.
    virtual bool DoPreparePrinting(CPrintInfo& info);
    QPrinter& JobPrinter();

private:
    void CreateFonts();
    void OnCtlColor(QWidget* control);
    void OnFormButton(int id);
    // The form buttons are pressed in while their figures are on.
    void ShowFormButtonStates();
    QWidget* MakeControl(const ControlTemplate& c, QWidget* parent);
    void Replay(Surface& dc, const DrawList& primitives) const;
    void FitValueText();
    void CreateRecorder();
    void CreateNoDataHint();
    void ShowStatusPane(int indicatorId);
    void CreateLimitPane();

    CKeloCore m_core;
    CKeloDoc* m_pDocument;
    // The window the view lives in, while it lives.
    CViewHost* Host() const { return m_hostObject ? m_host : nullptr; }
    CViewHost* m_host;
    QPointer<QObject> m_hostObject;
    QWidget* m_form = nullptr;
    DialogControls m_controls;
    CGraphArea* m_graph = nullptr;
    CLogListView* m_list = nullptr;
    CLogListModel* m_logModel = nullptr;
    int m_nTimerId = 0;
    bool m_bFrameClosing = false;
    bool m_bCloseAnswered = false; // Save or Discard, for the close under way
    bool m_bPainting = false;      // inside the form's repaint
    QColor m_crCtlBk;
    QFont m_valueFont; // the big figure's font before any fitting
    std::unique_ptr<CRecordingFile> m_recorder;
    QLabel* m_noDataHint = nullptr;
    std::map<int, std::string> m_paneTexts; // by indicator id, as the core wrote them
    QLabel* m_limitPane = nullptr;
    QLabel* m_limitCount = nullptr;
    LimitState m_limitShown = LimitState::None;
    CFormZoom* m_zoom = nullptr;
    QPrinter* m_printer = nullptr;
    DialogColours m_dialogColours;
    std::unique_ptr<QPrinter> m_ownPrinter;

    GdiFont m_fontValue;
    GdiFont m_fontLarge;
    GdiFont m_fontMedium;
    GdiFont m_fontLargeGreek;
    GdiFont m_fontAxis;
    GdiFont m_fontList;
};
