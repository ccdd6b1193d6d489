/*
 * Ties one run file to the plot, scroll bar, legend and text labels of a window. Load fills the
 * model and the range from a path, then Watch arranges for Follow to be called, which feeds the
 * model the bytes the file has gained. Changes of the view, from the plot, the scroll bar or a
 * growing file, end in Refresh, which brings the scroll bar and the texts in line with m_range.
 */
#include "viewer/viewer_window.h"

#include "platform/message_box.h"
#include "resources/ids.h"
#include "resources/menus.h"
#include "viewer/readouts.h"
#include "viewer/run_file.h"
#include "viewer/run_plot.h"
#include "viewer/viewer_export.h"
#include "widgets/menu_builder.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QScrollBar>
#include <QStatusBar>
#include <QSvgGenerator>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace viewer;

namespace {

// The bar counts in integers, so times are scaled to it: in a run of 1000 s one unit is a
// millisecond.
constexpr int kScrollUnits = 1000000; // the scroll bar's whole run
constexpr int kFollowPollMs = 1000;   // in case the file's watch misses a change

std::string Local(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Plain text keeps names from a file from being read as markup.
QLabel* MakeLabel(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

// The plot is given the model and the range here, so both must exist before it. The window deletes
// itself on closing and must therefore be made with new. The follow timer is only set up; it
// starts in Watch, once there is a file.
CViewerWindow::CViewerWindow(Dialogs dialogs, QWidget* parent)
    : QMainWindow(parent), m_dialogs(std::move(dialogs)), m_model(std::make_unique<RunModel>()) {
    setObjectName(QStringLiteral("viewerWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own even with an owner.
    setWindowFlag(Qt::Window);
    resize(1000, 640);
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(6, 6, 6, 6);
    m_plot = new CRunPlot(*m_model, m_range, central);
    column->addWidget(m_plot, 1);
    m_scroll = new QScrollBar(Qt::Horizontal, central);
    m_scroll->setObjectName(QStringLiteral("timeScroll"));
    // The scroll bar and the legend boxes refuse focus so that the plot keeps the keyboard.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(m_scroll);
    m_legendRow = new QHBoxLayout();
    column->addLayout(m_legendRow);
    m_cursorLabel = MakeLabel("cursorText", central);
    m_statsLabel = MakeLabel("statsText", central);
    m_hoverLabel = MakeLabel("hoverText", central);
    column->addWidget(m_hoverLabel);
    column->addWidget(m_cursorLabel);
    column->addWidget(m_statsLabel);
    setCentralWidget(central);
    m_noteLabel = MakeLabel("viewerNote", this);
    m_noteLabel->setWordWrap(true);
    statusBar()->addWidget(m_noteLabel, 1);
    BuildMenus();
    connect(m_plot, &CRunPlot::ViewChanged, this, &CViewerWindow::Refresh);
    connect(m_plot, &CRunPlot::CursorsChanged, this, &CViewerWindow::Refresh);
    connect(m_plot, &CRunPlot::Hovered, m_hoverLabel, &QLabel::setText);
    connect(m_scroll, &QScrollBar::valueChanged, this, &CViewerWindow::OnScroll);
    m_followTimer = new QTimer(this);
    m_followTimer->setInterval(kFollowPollMs);
    connect(m_followTimer, &QTimer::timeout, this, &CViewerWindow::Follow);
    m_plot->setFocus();
}

CViewerWindow::~CViewerWindow() = default;

void CViewerWindow::BuildMenus() {
    setMenuBar(BuildMenuBar(ViewerMenu(), this));
    for (QAction* action : CommandActions(menuBar())) {
        const int id = CommandId(action);
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    }
    // The keys of the plot are its own; these two belong to the window.
    const std::pair<int, QKeySequence> keys[] = {{ID_FILE_OPEN_RECORDING, QKeySequence::Open},
                                                 {ID_VIEWER_CLOSE, QKeySequence::Close}};
    // These actions sit in no menu; adding them to the window is what makes their shortcuts work.
    // The capture is written id = id because C++17 does not let a lambda capture a structured
    // binding by its plain name.
    for (const auto& [id, key] : keys) {
        auto* action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, [this, id = id] { OnCommand(id); });
        addAction(action);
    }
}

// Reads into a model of its own first, so a refused file leaves the shown run, its path and its
// range untouched.
bool CViewerWindow::Load(const QString& path, QString& refusal) {
    const QString name = QFileInfo(path).fileName();
    RunModel model;
    std::string why;
    if (!ReadRunFile(Local(path), Local(name), model, why)) {
        refusal = QString::fromStdString(why);
        return false;
    }
    // The plot keeps a reference to the model: the new one takes the old one's place.
    *m_model = std::move(model);
    m_path = path;
    // A fresh range drops the undo steps of the last file and follows the whole run, which SetRun
    // then fills in.
    m_range = ViewRange();
    m_range.SetRun(m_model->FirstTime(), m_model->LastTime());
    m_plot->ClearCursors();
    // Another file's lanes start shown; the flags of the last file were for its traces.
    m_plot->SetShown({});
    setWindowTitle(name + QStringLiteral(" - Pirandel 2 Viewer"));
    m_noteLabel->setText(QString::fromStdString(SkipReportText(*m_model)));
    // This comes after the flags were emptied, so each box starts checked; it also applies the
    // limits kept from before.
    BuildLegend();
    Watch();
    Refresh();
    return true;
}

// Each load gets a new watcher, so the last file is no longer watched. QFileSystemWatcher stops
// watching a file that was removed or replaced; the timer goes on calling Follow even then.
void CViewerWindow::Watch() {
    delete m_watcher;
    m_watcher = new QFileSystemWatcher({m_path}, this);
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &CViewerWindow::Follow);
    m_followTimer->start();
}

// Compares the file's size with the bytes the model was given. If 1000 were given and the file now
// has 1300, the last 300 are read and appended; an equal size or a file that cannot be opened
// changes nothing.
void CViewerWindow::Follow() {
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    const qint64 size = QFileInfo(m_path).size();
    const auto given = static_cast<qint64>(m_model->BytesGiven());
    if (size == given || !file.open(QIODevice::ReadOnly))
        return;
    if (size < given) {
        // Cut short or replaced: read again from its start.
        QString refusal;
        // A refusal keeps the old run and its byte count, so the next poll finds the file shorter
        // again and retries.
        if (!Load(m_path, refusal))
            m_noteLabel->setText(refusal);
        return;
    }
    file.seek(given);
    const QByteArray more = file.read(size - given);
    const std::size_t traces = m_model->Traces().size();
    m_model->Append(std::string_view(more.constData(), std::size_t(more.size())));
    // The appended rows may bring a function not seen before, which needs a box and its limits.
    if (m_model->Traces().size() != traces)
        BuildLegend();
    // Must follow Append to see the new last time. The view moves only if it follows the run.
    m_range.SetRun(m_model->FirstTime(), m_model->LastTime());
    if (m_model->Skipped().Total() > 0 || m_model->Unfinished())
        m_noteLabel->setText(QString::fromStdString(SkipReportText(*m_model)));
    else
        m_noteLabel->clear();
    m_plot->update();
    Refresh();
    // Sent last, when model, range and texts agree.
    emit Grew();
}

// The limits are kept because BuildLegend applies them again whenever the traces change.
void CViewerWindow::SetLimits(const Limits& limits) {
    m_limits = limits;
    ApplyLimits();
}

void CViewerWindow::ApplyLimits() {
    for (const Trace& trace : m_model->Traces()) {
        // The limits know a function by its label as the log holds it, micro sign and all.
        auto band = m_limits.BandOfLabel(Utf8ToWin1253(trace.name.function));
        // A function without a set band is passed nullopt, since it may have had a band under the
        // earlier limits.
        m_plot->SetLimitBand(trace.name.function, band && band->IsSet() ? band : std::nullopt);
    }
    Refresh();
}

// Makes the boxes anew but carries over what the user hid, as it also runs when a followed file
// gains a trace.
void CViewerWindow::BuildLegend() {
    for (QCheckBox* box : m_legend)
        delete box;
    m_legend.clear();
    std::vector<bool> shown(m_model->Traces().size(), true);
    for (std::size_t t = 0; t < m_model->Traces().size(); ++t) {
        const Trace& trace = m_model->Traces()[t];
        auto* box = new QCheckBox(
            QString::fromStdString(trace.name.function + " (" + trace.name.unit + ")"));
        box->setObjectName(QStringLiteral("legend%1").arg(t));
        // With flags {true, false} and three traces, the second box is unchecked and the new third
        // one is checked.
        box->setChecked(t >= m_plot->Shown().size() || m_plot->Shown()[t]);
        shown[t] = box->isChecked();
        box->setFocusPolicy(Qt::NoFocus);
        QPalette palette = box->palette();
        palette.setColor(QPalette::WindowText, CRunPlot::TraceColor(t));
        box->setPalette(palette);
        // Connected after setChecked, so that setting up the box does not call this. The flags may
        // be shorter than the traces, hence the resize before flags[t].
        connect(box, &QCheckBox::toggled, this, [this, t](bool on) {
            std::vector<bool> flags = m_plot->Shown();
            flags.resize(m_model->Traces().size(), true);
            flags[t] = on;
            m_plot->SetShown(flags);
        });
        m_legendRow->insertWidget(int(t), box);
        m_legend.push_back(box);
    }
    // The stretch is added only once: the counts match while the row holds nothing but boxes.
    // Later rebuilds insert their boxes before it, so it stays at the end and the count is one
    // higher.
    if (m_legendRow->count() == int(m_legend.size()))
        m_legendRow->addStretch(1);
    m_plot->SetShown(shown);
    ApplyLimits();
}

QCheckBox* CViewerWindow::LegendBox(std::size_t trace) const {
    return trace < m_legend.size() ? m_legend[trace] : nullptr;
}

void CViewerWindow::Refresh() {
    SyncScrollBar();
    m_cursorLabel->setText(CursorText());
    m_statsLabel->setText(StatsText());
}

// The page is the visible share of the run. For a run of 0 to 1000 s showing 250 to 350, the page
// is 100000, the range ends at 900000 and the value is 250000. RunEnd lies at least a second after
// RunStart, so the division holds.
void CViewerWindow::SyncScrollBar() {
    const double whole = m_range.RunEnd() - m_range.RunStart();
    const int page = int(std::lround(std::min(1.0, m_range.Span() / whole) * kScrollUnits));
    // Setting the range or the value emits valueChanged; the flag keeps OnScroll from moving the
    // view to the rounded position.
    m_bSyncing = true;
    m_scroll->setRange(0, kScrollUnits - page);
    m_scroll->setPageStep(page);
    // A short view of a very long run can round the page down to 0, but the step must stay at
    // least 1.
    m_scroll->setSingleStep(std::max(1, page / 8));
    m_scroll->setValue(
        int(std::lround((m_range.Start() - m_range.RunStart()) / whole * kScrollUnits)));
    m_bSyncing = false;
}

void CViewerWindow::OnScroll(int value) {
    if (m_bSyncing)
        return;
    const double whole = m_range.RunEnd() - m_range.RunStart();
    // The reverse of SyncScrollBar: 250000 in a run of 1000 s starts the view at 250 s. Dragged to
    // the end, the view follows the newest samples again.
    m_range.ScrollTo(m_range.RunStart() + whole * value / kScrollUnits);
    m_plot->update();
    Refresh();
}

QString CViewerWindow::Note() const {
    return m_noteLabel->text();
}

QString CViewerWindow::StatsText() const {
    // The viewer:: is needed: the member of the same name would hide the free function.
    return QString::fromStdString(viewer::StatsText(
        *m_model, m_plot->Shown(), m_range.Start(), m_range.End(),
        [this](const std::string& function) { return m_plot->LimitBandOf(function); }));
}

QString CViewerWindow::CursorText() const {
    return QString::fromStdString(
        viewer::CursorText(*m_model, m_plot->Shown(), m_plot->CursorA(), m_plot->CursorB()));
}

QString CViewerWindow::HoverText() const {
    return m_hoverLabel->text();
}

void CViewerWindow::ShowError(const QString& text) {
    // The box shows the program's 8-bit text.
    KeloMessageBox(Utf8ToWin1253(text.toStdString()));
}
