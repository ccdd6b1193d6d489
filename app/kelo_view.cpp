#include "app/kelo_view.h"

#include <QPaintEvent>

#include "app/comm_port_dlg.h"
#include "app/form_zoom.h"
#include "app/graph_area.h"
#include "app/kelo_doc.h"
#include "app/log_line_delegate.h"
#include "app/log_list_model.h"
#include "app/log_list_view.h"
#include "app/publish_hub.h"
#include "app/sample_range_dlg.h"
#include "app/view_fonts.h"
#include "datafiles/recording.h"
#include "platform/message_box.h"
#include "receiver/sampling_interval.h"
#include "resources/dialog_templates.h"
#include "resources/ids.h"
#include "widgets/display_text.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPrinter>
#include <QTimerEvent>

#include <algorithm>
#include <array>

namespace {

// What a screen reader says of each form button; the button's own text stays as printed.
struct FormButtonWords {
    int id;
    const char* name;
    const char* description;
};
constexpr FormButtonWords kFormButtonWords[] = {
    {IDC_REL, "REL, relative reading",
     "Shows the reading relative to the one shown when it was switched on. Ctrl+R."},
    {IDC_PEAK_HOLD, "P-H, peak hold", "Holds the highest and lowest readings. Ctrl+H."},
    {IDC_MIN_MAX, "M/M, minimum and maximum",
     "Shows the maximum, average and minimum of the readings. Ctrl+M."},
    {IDC_DB, "dB, decibels", "Shows the reading in dB against the reference impedance. Ctrl+D."},
};

bool IsGreenControl(int id) {
    return (id >= IDC_VALUE && id <= IDC_AUX_UNIT) || id == IDC_GRAPH;
}

} // namespace

CKeloView::CKeloView(CKeloDoc* doc, CViewHost* host, QWidget* parent)
    : QScrollArea(parent), m_pDocument(doc), m_host(host),
      m_hostObject(dynamic_cast<QObject*>(host)) {
    // The platform's plain border, kept as it is.
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setWidgetResizable(false);
    m_core.SetScreen(this);
}

CKeloView::~CKeloView() {
    if (CViewHost* host = Host()) {
        if (host->Publishing())
            host->Publishing()->Detach(&m_core);
        host->OnViewGone();
    }
    if (m_nTimerId != 0)
        killTimer(m_nTimerId);
    m_core.RemoveSampleListener(m_recorder.get());
    // The core hears no more of the form, whose list model listens to m_log, which the
    // core takes with it before the scroll area would delete the form.
    m_core.SetScreen(nullptr);
    delete takeWidget();
    m_form = nullptr;
    m_list = nullptr;
    m_logModel = nullptr;
    m_graph = nullptr;
}

bool CKeloView::Create() {
    m_core.OnCreateState();
    if (Host() && Host()->Publishing())
        Host()->Publishing()->Attach(&m_core);

    m_form = new QWidget();
    m_form->setObjectName(QStringLiteral("form103"));
    m_controls = BuildDialog(FormTemplate(), m_form, [this](const ControlTemplate& c, QWidget* p) {
        return MakeControl(c, p);
    });
    for (QWidget* control : m_controls.All())
        OnCtlColor(control);
    for (const FormButtonWords& w : kFormButtonWords) {
        auto* button = qobject_cast<QAbstractButton*>(Item(w.id));
        if (!button)
            continue;
        // Pressed in while on: the state shows where the button is, and nothing moves.
        button->setCheckable(true);
        button->setAccessibleName(FromWin1253(w.name));
        button->setAccessibleDescription(FromWin1253(w.description));
        const int id = w.id;
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnFormButton(id); });
    }
    m_form->installEventFilter(this);
    setWidget(m_form);
    m_zoom = new CFormZoom(this, m_form);

    CreateFonts();
    m_valueFont = m_fontValue.font;
    CreateNoDataHint();
    CreateLimitPane();
    CreateRecorder();

    m_nTimerId = StartTickTimer();
    if (m_nTimerId == 0)
        KeloMessageBox("Too many clocks!");

    m_core.m_nViewMode = 0;
    return true;
}

QWidget* CKeloView::MakeControl(const ControlTemplate& c, QWidget* parent) {
    if (c.id == IDC_GRAPH) {
        m_graph = new CGraphArea(parent);
        return m_graph;
    }
    if (c.id == IDC_LOG_LIST) {
        m_list = new CLogListView(parent);
        m_logModel = new CLogListModel(m_core.m_log, m_list);
        m_list->setModel(m_logModel);
        m_list->setItemDelegate(new CLogLineDelegate(m_list));
        m_list->setFrameStyle(QFrame::Box | QFrame::Plain);
        m_list->setLineWidth(1);
        // The scroll bar is always there, disabled while not needed.
        m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The list font fits the whole line; should a font come out wider, it scrolls.
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // A list box scrolls by whole lines: the top line is never cut.
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        // Lines wider than the box are clipped, not shortened with an ellipsis.
        m_list->setTextElideMode(Qt::ElideNone);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        return m_list;
    }
    return nullptr;
}

void CKeloView::OnCtlColor(QWidget* control) {
    const int id = DialogItemId(control);
    QColor background;
    if (qobject_cast<QAbstractButton*>(control))
        return;
    if (control == m_list) {
        background = QColor(0, 255, 255);
        QPalette palette = control->palette();
        palette.setColor(QPalette::Base, background);
        palette.setColor(QPalette::Text, QColor(0, 0, 0));
        control->setPalette(palette);
    } else if (IsGreenControl(id)) {
        background = QColor(0, 255, 0);
        QPalette palette = control->palette();
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::WindowText, QColor(0, 0, 0));
        control->setPalette(palette);
        control->setAutoFillBackground(true);
    } else {
        return;
    }
    m_crCtlBk = background;
}

void CKeloView::CreateFonts() {
    m_fontValue = MakeViewFont(KeloFont::Value);
    m_fontLarge = MakeViewFont(KeloFont::Large);
    m_fontLargeGreek = MakeViewFont(KeloFont::LargeGreek);
    m_fontMedium = MakeViewFont(KeloFont::Medium);
    m_fontAxis = MakeViewFont(KeloFont::Axis);
    m_fontList = MakeViewFont(KeloFont::List);
}

const GdiFont& CKeloView::ViewFont(KeloFont font) const {
    switch (font) {
    case KeloFont::Value:
        return m_fontValue;
    case KeloFont::Large:
        return m_fontLarge;
    case KeloFont::Medium:
        return m_fontMedium;
    case KeloFont::LargeGreek:
        return m_fontLargeGreek;
    case KeloFont::Axis:
        return m_fontAxis;
    case KeloFont::List:
        break;
    }
    return m_fontList;
}

int CKeloView::StartTickTimer() {
    return startTimer(kTickPeriod, Qt::PreciseTimer);
}

void CKeloView::OnInitialUpdate() {
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    if (auto* child = qobject_cast<QMdiSubWindow*>(parentWidget()))
        child->showMaximized();
    m_core.ClearLogList();
    SetItemFont(IDC_LOG_LIST, KeloFont::List);
    InvalidateView();
}

void CKeloView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_nTimerId || m_nTimerId == 0) {
        QScrollArea::timerEvent(event);
        return;
    }
    // Of what the update rules read, a tick can change only the run flags (a dump frame, a
    // port gone). A tick that left them alone needs no update pass: twenty a second would cost
    // more than the idle program does otherwise, and the status timer runs one every second.
    const auto runFlags = [this] {
        return std::array{m_core.m_bIdle, m_core.m_bRunning, m_core.m_bPauseEnabled,
                          m_core.m_bSaveEnabled};
    };
    const auto before = runFlags();
    m_core.OnTimer();
    UpdateLimitPane();
    if (Host() && runFlags() != before)
        Host()->RunUpdatePass();
}

void CKeloView::closeEvent(QCloseEvent* event) {
    if (m_bFrameClosing)
        event->accept();
    else
        event->ignore();
}

bool CKeloView::ChildRepaintOnly(QEvent* event) const {
    // A control repainting itself shows through to the form, but the view was not invalidated.
    const QRect area = static_cast<QPaintEvent*>(event)->rect();
    for (const QObject* child : m_form->children()) {
        const auto* w = qobject_cast<const QWidget*>(child);
        if (w && w->isVisible() && w->geometry().contains(area))
            return true;
    }
    return false;
}

bool CKeloView::eventFilter(QObject* watched, QEvent* event) {
    // A repaint of the form redraws the graph area's content, as the view's draw does.
    if (watched == m_form && event->type() == QEvent::Paint && !ChildRepaintOnly(event)) {
        m_bPainting = true;
        m_core.OnDraw();
        m_bPainting = false;
    }
    // The measurement window closes its view on its way; that close is the one taken. Closing
    // it ends the program, so every window's unsaved log is asked about first.
    if (watched == parentWidget() && event->type() == QEvent::Close && !m_bFrameClosing) {
        if (Host() && !Host()->SaveAllModified(this)) {
            event->ignore();
            return true;
        }
        m_bFrameClosing = true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void CKeloView::OnFormButton(int id) {
    // A form button's command goes to its own view, as a child control's notification does.
    CCmdUI ui;
    if (OnUpdateCommand(id, ui) && ui.enabled)
        OnCommand(id);
    ShowFormButtonStates();
    if (Host())
        Host()->RunUpdatePass();
}

void CKeloView::ShowFormButtonStates() {
    const std::pair<int, std::int32_t> states[] = {{IDC_REL, m_core.m_bRel},
                                                   {IDC_PEAK_HOLD, m_core.m_bPeakHold},
                                                   {IDC_MIN_MAX, m_core.m_bMinMax},
                                                   {IDC_DB, m_core.m_bDb}};
    for (const auto& [id, on] : states)
        if (auto* button = qobject_cast<QAbstractButton*>(Item(id));
            button && button->isChecked() != (on != 0))
            button->setChecked(on != 0);
}

QWidget* CKeloView::Item(int id) const {
    return m_controls.Item(id);
}

void CKeloView::SetItemText(int id, std::string_view bytes) {
    ::SetItemText(Item(id), bytes);
    if (id == IDC_VALUE)
        FitValueText();
}

std::string CKeloView::ItemText(int id) const {
    return ::ItemText(Item(id));
}

void CKeloView::ShowItem(int id, bool show) {
    if (QWidget* item = Item(id))
        item->setVisible(show);
}

void CKeloView::EnableItem(int id, bool enable) {
    if (QWidget* item = Item(id))
        item->setEnabled(enable);
}

void CKeloView::SetItemFont(int id, KeloFont font) {
    if (QWidget* item = Item(id)) {
        // The log list is given its font again with every logged line; the same font again
        // must not repaint the whole list.
        if (id != IDC_VALUE && ViewFont(font).font.resolve(item->font()) == item->font())
            return;
        item->setFont(ViewFont(font).font);
        if (id == IDC_VALUE) {
            m_valueFont = item->font();
            FitValueText();
        }
        item->update();
    }
}

void CKeloView::FitValueText() {
    // The big figure is right-aligned in a box some six characters wide. A longer text, such
    // as a REL difference of "-400.000", would lose its sign and first digits to the box's left
    // edge and read as another value; it is narrowed to fit instead.
    auto* label = qobject_cast<QLabel*>(Item(IDC_VALUE));
    if (!label)
        return;
    QFont font = m_valueFont;
    const int room = label->contentsRect().width();
    const int need = QFontMetrics(font).horizontalAdvance(label->text());
    if (need > room && room > 0) {
        int stretch = std::max(1, m_valueFont.stretch() * room / need);
        font.setStretch(stretch);
        while (stretch > 1 && QFontMetrics(font).horizontalAdvance(label->text()) > room)
            font.setStretch(--stretch);
    }
    label->setFont(font);
}

void CKeloView::SetStatusPaneText(int indicatorId, std::string_view text) {
    m_paneTexts[indicatorId] = std::string(text);
    // A window that is not in front keeps its texts until it is.
    if (Host() && (!parentWidget() || !Host()->ActiveView() || Host()->ActiveView() == this))
        ShowStatusPane(indicatorId);
}

void CKeloView::ShowStatusPanes() {
    for (const auto& [id, text] : m_paneTexts)
        ShowStatusPane(id);
}

void CKeloView::ShowStatusPane(int indicatorId) {
    const auto it = m_paneTexts.find(indicatorId);
    if (!Host() || it == m_paneTexts.end())
        return;
    Host()->SetStatusPaneText(indicatorId, it->second);
    if (indicatorId == ID_INDICATOR_FILE || indicatorId == ID_INDICATOR_PORT)
        Host()->SetStatusPaneTip(indicatorId, StatusPaneTip(indicatorId));
}

QString CKeloView::StatusPaneTip(int indicatorId) const {
    // The file pane has room for a short name only; its tip tells the whole name and the
    // folder.
    if (indicatorId == ID_INDICATOR_FILE)
        return m_core.m_strFilePath.empty()
                   ? QString()
                   : QDir::toNativeSeparators(
                         QFileInfo(QFile::decodeName(m_core.m_strFilePath.c_str()))
                             .absoluteFilePath());
    // The port pane keeps its "COM n"; its tip names the device that COM leads to.
    if (indicatorId == ID_INDICATOR_PORT)
        return QFile::decodeName(QByteArray::fromStdString(m_core.RunDevice()));
    return QString();
}

QString CKeloView::StatusPaneTextOf(int indicatorId) const {
    const auto it = m_paneTexts.find(indicatorId);
    if (it == m_paneTexts.end())
        return QString();
    return indicatorId == ID_INDICATOR_FILE ? QFile::decodeName(it->second.c_str())
                                            : FromWin1253(it->second);
}

void CKeloView::InvalidateView() {
    viewport()->update();
    if (m_form)
        m_form->update();
}

void CKeloView::ClearGraphArea() {
    PaintGraphArea({RectanglePrimitive{0, 0, kGraphWidth, kGraphHeight, kGraphGreen, kBlack}});
}

bool CKeloView::RunCommPortDialog(int& nSelPort) {
    CCommPortDlg dialog(this, m_dialogColours);
    dialog.m_nSelPort = nSelPort;
    if (dialog.exec() != QDialog::Accepted)
        return false;
    nSelPort = dialog.m_nSelPort;
    return true;
}

bool CKeloView::RunSampleRangeDialog(int& nStart, int& nEnd) {
    CSampleRangeDlg dialog(this, m_dialogColours);
    dialog.m_nStart = static_cast<std::uint32_t>(std::max(nStart, 0));
    dialog.m_nEnd = static_cast<std::uint32_t>(std::max(nEnd, 0));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    nStart = static_cast<int>(dialog.m_nStart);
    nEnd = static_cast<int>(dialog.m_nEnd);
    return true;
}

void CKeloView::SelectLogLine(int index) {
    if (!m_list || !m_logModel)
        return;
    const QModelIndex at = m_logModel->index(index, 0);
    m_list->setCurrentIndex(at);
    m_list->scrollTo(at);
}
