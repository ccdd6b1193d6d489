// Print and Print Preview of the measurement view: the page loop and the printing hooks.
#include "app/kelo_view.h"

#include "platform/message_box.h"
#include "printing/print_pages.h"
#include "widgets/surface.h"

#include <QLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cstring>

// Print and the preview share one path: OnPreparePrinting settles the page range in a CPrintInfo,
// PrintPages opens a painter on the printer, and OnPrint lays out one page at a time and replays
// its primitives. Print runs PrintPages once, while the preview runs it again whenever its dialog
// asks for pages. Both start from the printer given here: m_printer when it is set, else one made
// at first use and kept in m_ownPrinter, so that settings stay on it from one job to the next.
QPrinter& CKeloView::JobPrinter() {
    if (m_printer)
        return *m_printer;
    if (!m_ownPrinter)
        m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_ownPrinter;
}

int CKeloView::PrintedLineCount() const {
    // The list as it is when the job begins, not m_core.m_nLogCount, which is stale while a run
    // adds lines and after a log is cleared: so the pages hold exactly the lines there are.
    return print::ReportedLines(print::JobOf(m_core.m_nViewMode), m_core.m_log.Count(),
                                m_core.m_nRangeStart, m_core.m_nRangeEnd)
        .Samples();
}

bool CKeloView::OnPreparePrinting(CPrintInfo& info) {
    // Values from 1 to 9999 are used as they are; 0 or 10000 falls back to kLinesPerPage.
    const int linesPerPage = m_core.m_nLinesPerPage > 0 && m_core.m_nLinesPerPage < 10000
                                 ? static_cast<int>(m_core.m_nLinesPerPage)
                                 : print::kLinesPerPage;
    info.m_nMinPage = 1;
    info.m_nMaxPage =
        print::PageCount(print::JobOf(m_core.m_nViewMode), PrintedLineCount(), linesPerPage);
    info.m_nFromPage = 1;
    info.m_nToPage = info.m_nMaxPage;
    return DoPreparePrinting(info);
}

// Narrows the range in info to the pages chosen in the print dialog. A preview skips the dialog
// and keeps the full range. False means the dialog was cancelled, and OnFilePrint then prints
// nothing.
bool CKeloView::DoPreparePrinting(CPrintInfo& info) {
    if (info.m_bPreview)
        return true;
    QPrinter& printer = JobPrinter();
    // The printer outlives the job, so the page range of the last one would still be set; 0, 0
    // clears it.
    printer.setFromTo(0, 0);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(info.m_nMinPage, info.m_nMaxPage);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        info.m_nFromPage = static_cast<unsigned>(printer.fromPage());
        // An end before the start prints the start page alone: 5 to 3 becomes 5 to 5.
        info.m_nToPage = static_cast<unsigned>(std::max(printer.toPage(), printer.fromPage()));
    }
    // The start is clamped first because it is the lower bound for the end: with 4 pages, 6 to 9
    // becomes 4 to 4. std::clamp needs m_nMaxPage to be at least 1 here.
    info.m_nFromPage = std::clamp<unsigned>(info.m_nFromPage, 1, info.m_nMaxPage);
    info.m_nToPage = std::clamp<unsigned>(info.m_nToPage, info.m_nFromPage, info.m_nMaxPage);
    return true;
}

void CKeloView::OnBeginPrinting(Surface& /*dc*/, CPrintInfo& /*info*/) {}

void CKeloView::OnEndPrinting(Surface& /*dc*/, CPrintInfo& /*info*/) {}

void CKeloView::OnPrint(Surface& dc, CPrintInfo& info) {
    dc.SetMapMode(Surface::MapMode::Twips);
    dc.SetBkColor(QColor(255, 255, 255));
    // strnlen stops at the end of the buffer, so a name that fills it without a terminating zero
    // stays bounded. The state refers to these bytes and holds no copy.
    const std::size_t nameLength = strnlen(m_core.m_szFileName.data(), m_core.m_szFileName.size());
    const print::PrintState state{m_core.m_nViewMode, m_core.m_nRangeStart, m_core.m_nRangeEnd,
                                  std::string_view(m_core.m_szFileName.data(), nameLength)};
    const int page = static_cast<int>(info.m_nCurPage);
    print::PrintedPage out = print::LayoutPrintedPage(
        m_core.m_log, state, page, std::span<float, print::kMaxLines>(m_core.m_fChartValues),
        m_core.m_dump);
    if (out.bNoData) {
        // The preview draws its pages inside its own update; the box follows it.
        if (info.m_bPreview)
            QTimer::singleShot(0, this, [] { KeloMessageBox("Data not exist !"); });
        else
            ShowNoDataMessage();
        return;
    }
    Replay(dc, out.primitives);
    if (print::JobOf(m_core.m_nViewMode) == print::Job::Dump)
        return;
    // Drawing a page writes the core's line count, in a preview as well as on paper. Dump pages
    // and pages without data have returned before this.
    m_core.m_nLogCount = out.nLogCount;
    if (out.bFooter)
        PrintPageFooter(dc, page);
}

void CKeloView::PrintPageFooter(Surface& dc, int nPage) {
    Replay(dc, {print::PageFooter(nPage)});
}

// One painter spans the whole job. A new page is asked for between pages and not before the first,
// which begin has already opened. False when the painter cannot begin, a page cannot be added or
// the job does not end well.
bool CKeloView::PrintPages(QPrinter& printer, CPrintInfo& info) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        KeloMessageBox("The printer cannot be opened.");
        return false;
    }
    {
        Surface dc(painter);
        OnBeginPrinting(dc, info);
    }
    for (unsigned page = info.m_nFromPage; page <= info.m_nToPage; ++page) {
        if (page > info.m_nFromPage && !printer.newPage()) {
            painter.end();
            KeloMessageBox("The printer cannot be opened.");
            return false;
        }
        info.m_nCurPage = page;
        Surface dc(painter); // every page starts from the surface's defaults
        OnPrint(dc, info);
    }
    {
        Surface dc(painter);
        OnEndPrinting(dc, info);
    }
    return painter.end();
}

void CKeloView::OnFilePrint() {
    CPrintInfo info;
    if (!OnPreparePrinting(info))
        return;
    PrintPages(JobPrinter(), info);
}

namespace {

// At its own default size the preview hides Print behind the toolbar's overflow arrow: it opens
// as wide as its whole toolbar and, for a page to read, most of the screen's height.
void FitPreviewToItsToolbar(QDialog& dialog) {
    QSize size = dialog.sizeHint();
    if (const auto* bar = dialog.findChild<QToolBar*>()) {
        const QMargins margins =
            dialog.contentsMargins() +
            (dialog.layout() ? dialog.layout()->contentsMargins() : QMargins());
        size.setWidth(
            std::max(size.width(), bar->sizeHint().width() + margins.left() + margins.right()));
    }
    if (const QScreen* screen = dialog.screen()) {
        const QRect room = screen->availableGeometry();
        // At least four fifths of the free height, then cut to the free area: with 1080 pixels
        // free the height is 864 or more, but not above 1080.
        size.setHeight(std::max(size.height(), room.height() * 4 / 5));
        size = size.boundedTo(room.size());
    }
    dialog.resize(size);
}

} // namespace

void CKeloView::OnFilePrintPreview() {
    CPrintInfo info;
    info.m_bPreview = true;
    if (!OnPreparePrinting(info))
        return;
    QPrintPreviewDialog dialog(&JobPrinter(), this);
    dialog.setWindowTitle(QStringLiteral("Print Preview"));
    FitPreviewToItsToolbar(dialog);
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this, info](QPrinter* printer) {
        // PrintPages writes the current page into its info, so each request works on a copy. The
        // range stays as it was counted when the preview opened.
        CPrintInfo job = info;
        PrintPages(*printer, job);
    });
    dialog.exec();
}
