// Print and Print Preview of the measurement view, into real PDF files.
#include "tests/app/app_fixture.h"

#include "app/kelo_app.h"
#include "platform/decimal.h"
#include "resources/ids.h"
#include "tests/charts/chart_lines.h"
#include "tests/support/program_output.h"

#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>

namespace {

// Gives -1 when pdfinfo prints no page count, as for a missing file, so the caller's comparison
// fails instead of std::stoi throwing.
int PdfPages(const QString& file) {
    std::smatch m;
    // The match holds iterators into this string, so it is kept in a variable that outlives the
    // use of m below.
    const std::string info = ProgramOutput("pdfinfo", {file});
    if (!std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")))
        return -1;
    return std::stoi(m[1]);
}

// The text of one page (from 1), runs of blanks made one.
std::string PdfText(const QString& file, int page) {
    // The same number as first and last page limits pdftotext to that page, and the final "-"
    // sends the text to standard output.
    const QString p = QString::number(page);
    const std::string text = ProgramOutput("pdftotext", {"-layout", "-f", p, "-l", p, file, "-"});
    // Line ends are kept, so a text searched for must stand on one printed line.
    return std::regex_replace(text, std::regex("[ \\t]+"), " ");
}

// Gives an expected text the same single blanks that PdfText leaves, so that the two can be
// compared.
std::string Squeezed(const std::string& s) {
    return std::regex_replace(s, std::regex(" +"), " ");
}

} // namespace

class PrintView : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        Start();
        ASSERT_NE(View(), nullptr);
        // Bounded by the buffer's own size. The name is what the heading "Printing Filename" is
        // expected to show.
        std::snprintf(View()->Core().m_szFileName.data(), View()->Core().m_szFileName.size(),
                      "BENCH1");
    }
    // The values go 1, 2, 3 and round again with i % 3, so three lines or more give a minimum of 1
    // and a maximum of 3.
    void Fill(int lines, std::string_view label = "DCV") {
        // The program runs under the user's locale, where printf could write a decimal comma.
        for (int i = 0; i < lines; ++i)
            View()->Core().AppendLogLine(ChartLine(label, FormatFixed(1.0 + i % 3, 2, 6)));
    }
    QString PdfPath(const char* name) const { return m_dir.filePath(name); }
    // A prepared job printed into a PDF file of its own.
    CPrintInfo PrintToPdf(const QString& file, unsigned from = 0, unsigned to = 0) {
        CPrintInfo info;
        info.m_bPreview = true; // prepared without the dialog
        EXPECT_TRUE(View()->OnPreparePrinting(info));
        // Zero keeps the page that the preparation set. The limits are applied after
        // OnPreparePrinting because it fills in the page numbers itself.
        if (from)
            info.m_nFromPage = from;
        if (to)
            info.m_nToPage = to;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        EXPECT_TRUE(View()->PrintPages(printer, info));
        return info;
    }
    // Deletes the folder with the PDF files in it when the fixture goes.
    QTemporaryDir m_dir;
};

TEST_F(PrintView, PageCountOfModesFromTheLog) {
    struct Case {
        // Mode 1 puts 35 lines on its first page and 45 on each later one: 80 lines fill two
        // pages, 81 need a third, and 500 give 1 + 11 = 12. Modes 3 and 4 have a page before the
        // lines and then 45 a page, so 45 lines make 2 pages and 46 make 3. Modes 0 and 2 are
        // expected to take one page.
        int mode, lines, pages;
    } cases[] = {{1, 35, 1}, {1, 36, 2}, {1, 80, 2}, {1, 81, 3}, {1, 500, 12},
                 {0, 10, 1}, {3, 0, 1},  {3, 45, 2}, {4, 46, 3}, {2, 300, 1}};
    for (const Case& c : cases) {
        // The log is emptied for each case, or the lines of earlier cases would add to the count.
        View()->Core().ClearLogList();
        Fill(c.lines);
        View()->Core().m_nViewMode = c.mode;
        View()->Core().m_nLogCount = 0; // stale: the job counts the list itself
        CPrintInfo info;
        info.m_bPreview = true;
        ASSERT_TRUE(View()->OnPreparePrinting(info));
        EXPECT_EQ(info.m_nMaxPage, c.pages) << "mode " << c.mode << ", " << c.lines << " lines";
        // A job prepared without further choice runs to its last page.
        EXPECT_EQ(info.m_nToPage, info.m_nMaxPage);
    }
}

TEST_F(PrintView, TextReportIntoPdf) {
    Fill(40);
    View()->Core().m_nViewMode = 1;
    const QString file = PdfPath("report.pdf");
    PrintToPdf(file);
    // 40 lines are 35 on the first page and 5 on the second.
    ASSERT_EQ(PdfPages(file), 2);
    const std::string page1 = PdfText(file, 1);
    for (const char* text :
         {"Printing Filename BENCH1", "Number of Samples : 40", "Value of Maximum : 3.000000",
          "Value of Minimum : 1.000000", "1 Page"})
        EXPECT_NE(page1.find(text), std::string::npos) << text << " in\n" << page1;
    // Each page carries its own number only, and the heading checked below stands on the first
    // page alone.
    EXPECT_EQ(page1.find("2 Page"), std::string::npos);
    const std::string page2 = PdfText(file, 2);
    EXPECT_NE(page2.find("2 Page"), std::string::npos) << page2;
    EXPECT_EQ(page2.find("Printing Filename"), std::string::npos);
    // The whole line, value field included, stands on paper.
    EXPECT_NE(page2.find(Squeezed(ChartLine("DCV", "  3.00")).substr(1, 66)), std::string::npos)
        << page2;
    // The count was brought up to date by the job; the test did not set it.
    EXPECT_EQ(View()->Core().m_nLogCount, 40);
}

TEST_F(PrintView, SecondPageAloneDrawsItsOwnLines) {
    Fill(90);
    View()->Core().m_nViewMode = 1;
    const QString file = PdfPath("page2.pdf");
    // Of the 90 lines, page 1 takes 0 to 34, page 2 takes 35 to 79 and page 3 the rest. The file
    // then has one page, which still bears the number 3.
    PrintToPdf(file, 3, 3);
    ASSERT_EQ(PdfPages(file), 1);
    const std::string text = PdfText(file, 1);
    EXPECT_NE(text.find("3 Page"), std::string::npos) << text;
    // Lines 80 to 89: ten log lines, each with its clock.
    std::size_t clocks = 0;
    // Each line has its clock once, so counting the clocks counts the lines; the search goes on
    // one character past each hit.
    for (std::size_t at = text.find("12:00:00"); at != std::string::npos;
         at = text.find("12:00:00", at + 1))
        ++clocks;
    EXPECT_EQ(clocks, 10u) << text;
}

TEST_F(PrintView, ChartJobIntoPdf) {
    Fill(100);
    View()->Core().m_nViewMode = 4;
    View()->Core().m_nRangeStart = 0;
    // The range reaches past the 100 samples there are. Its 500 samples over 5 divisions give the
    // 100 per division looked for below.
    View()->Core().m_nRangeEnd = 500;
    const QString file = PdfPath("chart.pdf");
    PrintToPdf(file);
    // One chart page, then the 100 lines as 45, 45 and 10, which is why the last page must show
    // ten clocks.
    ASSERT_EQ(PdfPages(file), 4);
    const std::string page1 = PdfText(file, 1);
    for (const char* text :
         {"Printing Filename BENCH1", "Number of Samples : 100", "Function & Unit : DCV[ Vdc]",
          "100 Samples / Div", "40.00", "-40.00", "1 Page"})
        EXPECT_NE(page1.find(text), std::string::npos) << text << " in\n" << page1;
    std::size_t clocks = 0;
    const std::string page4 = PdfText(file, 4);
    for (std::size_t at = page4.find("12:00:00"); at != std::string::npos;
         at = page4.find("12:00:00", at + 1))
        ++clocks;
    EXPECT_EQ(clocks, 10u) << page4;
    EXPECT_NE(page4.find("4 Page"), std::string::npos);
    EXPECT_EQ(View()->Core().m_nLogCount, 100);
}

// The range chosen in View > Sample Range is what the printed chart shows across its width,
// with the numbers of its lines on the axis.
TEST_F(PrintView, ChartJobOfTheChosenRange) {
    Fill(300);
    Frame()->Route(ID_VIEW_LINE);
    OnModal([](QWidget* modal) {
        auto edits = modal->findChildren<QLineEdit*>();
        // Any other window is closed, since one left open would keep the trigger below from
        // returning.
        if (edits.size() == 2) {
            // START, then END.
            std::sort(edits.begin(), edits.end(),
                      [](QLineEdit* a, QLineEdit* b) { return a->y() < b->y(); });
            edits[0]->setText("100");
            edits[1]->setText("200");
            static_cast<QDialog*>(modal)->accept();
        } else {
            modal->close();
        }
    });
    ASSERT_NE(MenuAction(ID_SAMPLE_RANGE), nullptr);
    // Returns only when the handler has closed the dialog, so the handler has to be set before it.
    MenuAction(ID_SAMPLE_RANGE)->trigger();
    View()->Form()->repaint(); // the screen chart does not undo the choice
    ProcessEvents();
    const QString file = PdfPath("range.pdf");
    PrintToPdf(file);
    ASSERT_EQ(PdfPages(file), 4) << "the chart page and 100 lines";
    const std::string page1 = PdfText(file, 1);
    // 100 to 200 over 5 divisions makes 20 samples each, and these are the steps of the axis.
    for (const char* text :
         {"Number of Samples : 100", "100 120 140 160 180 200", "20 Samples / Div"})
        EXPECT_NE(page1.find(text), std::string::npos) << text << " in\n" << page1;
    EXPECT_EQ(page1.find("100 Samples / Div"), std::string::npos) << page1;
    // Of the 300 lines logged, the count holds those of the chosen range.
    EXPECT_EQ(View()->Core().m_nLogCount, 100);
}

TEST_F(PrintView, EmptyLogTellsTheUserAndPrintsABlankPage) {
    // Mode 1 is the text report and mode 3 one of those with a leading page; both must cope with
    // no lines at all.
    for (int mode : {1, 3}) {
        // Each round expects exactly one message, so those of the round before are dropped.
        m_messages.clear();
        View()->Core().m_nViewMode = mode;
        CPrintInfo info;
        ASSERT_TRUE(View()->OnPreparePrinting(info = CPrintInfo{true}));
        // Prepared as a preview, which needs no dialog, and then printed as a real job.
        info.m_bPreview = false;
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString file = PdfPath(mode == 1 ? "empty1.pdf" : "empty3.pdf");
        printer.setOutputFileName(file);
        ASSERT_TRUE(View()->PrintPages(printer, info));
        ASSERT_EQ(PdfPages(file), 1);
        // pdftotext ends a page with a form feed, so that character counts as blank here.
        EXPECT_EQ(PdfText(file, 1).find_first_not_of(" \n\f"), std::string::npos);
        // One message for the whole job, preparing and printing taken together.
        EXPECT_EQ(m_messages, std::vector<std::string>{"Data not exist !"});
    }
}

TEST_F(PrintView, DumpPageHasNoPageNumber) {
    Fill(3);
    View()->Core().m_nViewMode = 2;
    View()->Core().m_dump.fill(0);
    // One byte differs from the zeros, so the page is drawn from a dump that is not uniform.
    View()->Core().m_dump[3] = 0xFF;
    const QString file = PdfPath("dump.pdf");
    PrintToPdf(file);
    ASSERT_EQ(PdfPages(file), 1);
    // The search minds upper and lower case and takes in the whole page, so no text of the dump
    // page may contain "Page" either.
    EXPECT_EQ(PdfText(file, 1).find("Page"), std::string::npos);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PrintView, PrintCommandThroughThePrintDialog) {
    Fill(50);
    View()->Core().m_nViewMode = 1;
    // The print command uses the program's own printer. Setting it to PDF beforehand sends the job
    // into a file, not to a device.
    QPrinter* printer = m_app->Printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    const QString file = PdfPath("dialog.pdf");
    printer->setOutputFileName(file);
    QString kind;
    OnModal([&](QWidget* modal) {
        // The class name is noted instead of a cast, so a dialog class whose name merely contains
        // PrintDialog is accepted too.
        kind = modal->metaObject()->className();
        qobject_cast<QDialog*>(modal)->accept();
    });
    MenuAction(ID_FILE_PRINT)->trigger();
    EXPECT_NE(kind.indexOf("PrintDialog"), -1) << kind.toStdString();
    // The name is asked of the printer again after the dialog, so the check reads the file the job
    // really went to.
    EXPECT_EQ(PdfPages(printer->outputFileName()), 2);
}

TEST_F(PrintView, CancelledPrintDialogPrintsNothing) {
    Fill(50);
    View()->Core().m_nViewMode = 1;
    QPrinter* printer = m_app->Printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    const QString file = PdfPath("cancelled.pdf");
    printer->setOutputFileName(file);
    bool shown = false;
    OnModal([&](QWidget* modal) {
        // The cast to QPrintDialog notes that the dialog did come up; without it a command that
        // does nothing would pass as well.
        shown = qobject_cast<QPrintDialog*>(modal) != nullptr;
        qobject_cast<QDialog*>(modal)->reject();
    });
    MenuAction(ID_FILE_PRINT)->trigger();
    EXPECT_TRUE(shown);
    // The folder is new for each test, so a file here could only come from this job.
    EXPECT_FALSE(QFile::exists(file));
}

TEST_F(PrintView, PreviewShowsThePages) {
    Fill(40);
    View()->Core().m_nViewMode = 1;
    QString kind;
    int pages = 0;
    OnModal([&](QWidget* modal) {
        kind = modal->metaObject()->className();
        // The preview lays out its pages while events run; counted earlier, they might not be
        // there yet.
        ProcessEvents();
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal)) {
            if (auto* widget = preview->findChild<QPrintPreviewWidget*>())
                pages = widget->pageCount();
            // Ends the dialog so that the trigger below can return.
            preview->reject();
        }
    });
    MenuAction(ID_FILE_PRINT_PREVIEW)->trigger();
    EXPECT_EQ(kind, "QPrintPreviewDialog");
    EXPECT_EQ(pages, 2);
}

// At its opening size the preview shows every button of its toolbar, Print among them, and
// none behind the toolbar's overflow arrow.
TEST_F(PrintView, PreviewOpensWithItsWholeToolbar) {
    Fill(40);
    View()->Core().m_nViewMode = 1;
    Frame()->show();
    bool toolbar = false;
    QString hidden;
    // Begins as true so that a preview without a toolbar fails this check too.
    bool overflow = true;
    OnModal([&](QWidget* modal) {
        ProcessEvents();
        if (auto* bar = modal->findChild<QToolBar*>()) {
            toolbar = true;
            for (QAction* a : bar->actions()) {
                QWidget* w = bar->widgetForAction(a);
                // A separator has no text to report, and an action without a widget on the bar
                // gives null, so both are passed over.
                if (!a->isSeparator() && w && !w->isVisible())
                    hidden += a->text() + " ";
            }
            // This is the object name Qt itself gives the overflow button. No such button, or a
            // hidden one, both mean that everything fits.
            auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
            overflow = more && more->isVisible();
        }
        modal->close();
    });
    MenuAction(ID_FILE_PRINT_PREVIEW)->trigger();
    EXPECT_TRUE(toolbar);
    EXPECT_TRUE(hidden.isEmpty()) << hidden.toStdString();
    EXPECT_FALSE(overflow);
}
