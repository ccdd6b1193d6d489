// The Line and Bar commands and the sample range dialog as the user meets them.
#include "tests/app/run_fixture.h"

#include "app/graph_area.h"
#include "app/sample_range_dlg.h"
#include "resources/ids.h"
#include "tests/charts/chart_lines.h"
#include "tests/support/frames.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <functional>

namespace {

// The controls of the numeric reading, which must be hidden while a chart takes their place.
constexpr int kReadingControls[] = {IDC_VALUE, IDC_UNIT, IDC_AC_MARK, IDC_AUX_VALUE, IDC_AUX_UNIT};
const QColor kGreen(0, 255, 0);
const QColor kBlackColour(0, 0, 0);

// Both corners belong to the rectangle: x 27 to 40 by y 75 to 100 is 14 * 26 = 364 pixels. A pixel
// of another shade counts too, so the blended edges of text are included.
int CountNotGreen(const QImage& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += image.pixelColor(x, y) != kGreen;
    return n;
}

QLineEdit* Edit(CSampleRangeDlg* dlg, int id) {
    return qobject_cast<QLineEdit*>(dlg->Item(id));
}

// Sends key events as a user would, so whatever the field does on typing takes part. The old text
// is selected and deleted first, otherwise the new digits would join it.
void Type(CSampleRangeDlg* dlg, int id, const QString& text) {
    QLineEdit* edit = Edit(dlg, id);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

void Click(CSampleRangeDlg* dlg, int id) {
    QTest::mouseClick(qobject_cast<QPushButton*>(dlg->Item(id)), Qt::LeftButton);
}

} // namespace

class TrendChartView : public RunTest {
protected:
    void Fill(int lines, std::string_view valueText) {
        for (int i = 0; i < lines; ++i)
            View()->AppendLogLine(ChartLine(LabelOf('B'), valueText));
    }
    QImage Graph() const { return View()->GraphArea()->Image(); }

    // Runs the range command with act on its dialog; the dialog's class, or empty.
    QString RunRangeDialog(std::function<void(CSampleRangeDlg*)> act) {
        // Stays empty if the command brings up no modal window, which lets the caller's comparison
        // of the class name fail.
        QString kind;
        // The handler has to be set before the command is routed, because the dialog is open and
        // gone again by the time Route returns.
        OnModal([&](QWidget* modal) {
            kind = modal->metaObject()->className();
            if (auto* dlg = qobject_cast<CSampleRangeDlg*>(modal))
                act(dlg);
            // Closes a dialog that act left open, or a modal window of another class, so that the
            // command can return and the test does not hang.
            if (modal->isVisible())
                modal->close();
        });
        EXPECT_TRUE(Frame()->Route(ID_SAMPLE_RANGE));
        return kind;
    }
};

TEST_F(TrendChartView, LineAndBarFromTheViewMenuDrawTheLog) {
    Start();
    Fill(300, " 2.000"); // DCV 4.000: y 39
    MenuAction(ID_VIEW_LINE)->trigger();
    EXPECT_EQ(View()->m_nViewMode, 3);
    for (int id : kReadingControls)
        EXPECT_TRUE(View()->Item(id)->isHidden()) << id;
    QImage g = Graph();
    EXPECT_EQ(g.pixelColor(0, 0), kBlackColour);
    EXPECT_EQ(g.pixelColor(1, 1), kGreen);
    EXPECT_EQ(g.pixelColor(45, 100), kBlackColour) << "the vertical axis";
    EXPECT_EQ(g.pixelColor(300, 135), kBlackColour) << "the horizontal axis";
    // A sample is 0.8 pixel wide and the plot begins at x 45, so 300 samples reach 45 + 240 = 285.
    // Pixel 284 is the last one drawn, and x 300 must show plain background.
    EXPECT_EQ(g.pixelColor(100, 39), kBlackColour) << "the line";
    EXPECT_EQ(g.pixelColor(100, 40), kGreen);
    EXPECT_EQ(g.pixelColor(300, 39), kGreen) << "300 samples end at x 284";
    // Text is checked by a minimum number of coloured pixels within its area, not by exact shapes,
    // which depend on the font.
    EXPECT_GT(CountNotGreen(g, 12, 12, 26, 102), 40) << "the upright axis title";
    EXPECT_EQ(CountNotGreen(g, 27, 75, 40, 100), 0) << "nothing right of the title";
    EXPECT_GT(CountNotGreen(g, 185, 152, 300, 168), 40) << "100 Samples / Div";
    EXPECT_EQ(std::string(View()->m_szAxisTitle.data()), "DCV[ Vdc]");
    EXPECT_TRUE(m_messages.empty());

    MenuAction(ID_VIEW_BAR)->trigger();
    EXPECT_EQ(View()->m_nViewMode, 4);
    g = Graph();
    // The bar fills the 32 pixels from just under the reading's level at y 39 down to y 71, the
    // zero level. The pixels above and below it must stay green.
    for (int y = 40; y <= 71; ++y)
        EXPECT_EQ(g.pixelColor(100, y), kBlackColour) << y;
    EXPECT_EQ(g.pixelColor(100, 39), kGreen);
    EXPECT_EQ(g.pixelColor(100, 72), kGreen);
    // The widget shows the image.
    const QImage shown = View()->GraphArea()->grab().toImage();
    // The widget's picture includes its frame, so image coordinates are shifted by the corner of
    // the contents before the two are compared.
    const QPoint at = View()->GraphArea()->contentsRect().topLeft();
    EXPECT_EQ(shown.pixelColor(at + QPoint(100, 50)), kBlackColour);
    EXPECT_EQ(shown.pixelColor(at + QPoint(100, 20)), kGreen);
}

TEST_F(TrendChartView, EmptyLogSaysSoOnceAndLeavesTheAreaAlone) {
    Start();
    View()->SetViewMode(1);
    // Taken before the Line command, to show that a chart without data draws nothing over the
    // area.
    const QImage before = Graph();
    MenuAction(ID_VIEW_LINE)->trigger();
    EXPECT_EQ(View()->m_nViewMode, 3);
    for (int id : kReadingControls)
        EXPECT_TRUE(View()->Item(id)->isHidden()) << id;
    EXPECT_EQ(m_messages, std::vector<std::string>{"Data not exist !"});
    // Repaints and idle ticks go on drawing the empty log without saying it again.
    View()->Form()->repaint();
    for (int i = 0; i < 5; ++i)
        View()->OnTimer();
    // The message about an empty log may wait in the event queue, so the queue is emptied before
    // the count is taken. Otherwise a repeated message could come too late to be noticed.
    ProcessEvents();
    EXPECT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(Graph(), before);

    // Bar asks again.
    MenuAction(ID_VIEW_BAR)->trigger();
    EXPECT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(View()->m_nViewMode, 4);
}

TEST_F(TrendChartView, LineAndBarEachAskAgainAboutTheEmptyLog) {
    Start();
    MenuAction(ID_VIEW_BAR)->trigger();
    EXPECT_EQ(m_messages.size(), 1u);
    MenuAction(ID_VIEW_LINE)->trigger();
    EXPECT_EQ(m_messages.size(), 2u) << "Line after Bar";
    // A repaint between the two Line commands shows that a later command asks again even when
    // painting has already dealt with the empty log.
    View()->Form()->repaint();
    ProcessEvents();
    MenuAction(ID_VIEW_LINE)->trigger();
    EXPECT_EQ(m_messages, std::vector<std::string>(3, "Data not exist !")) << "Line after Line";
    EXPECT_EQ(View()->m_nViewMode, 3);
}

TEST_F(TrendChartView, ARepaintTellsOfTheEmptyLogOnlyAfterPainting) {
    Start();
    View()->SetViewMode(3);
    // Clearing the flag makes the next repaint find the empty log unreported. The message must
    // then wait for ProcessEvents, since a message box opened during painting would run an event
    // loop inside the paint handler.
    View()->m_bNoDataShown = 0;
    View()->Form()->repaint();
    EXPECT_TRUE(m_messages.empty()) << "no message box inside a repaint";
    ProcessEvents();
    EXPECT_EQ(m_messages, std::vector<std::string>{"Data not exist !"});
}

TEST_F(TrendChartView, RangeDialogOpensOnTheRangeAndRefusesBadEntries) {
    Start();
    // The dialog can be examined only while it is open, so the handler copies what it sees here
    // and the expectations are compared after the command returns.
    struct Seen {
        QString start, end, title;
        bool frameless = false;
        bool startFocused = false;
        QColor face;
    } seen;
    std::vector<std::string> said;
    std::vector<bool> endFocusedAfter;
    bool openAfterRefusal = false;
    const QString kind = RunRangeDialog([&](CSampleRangeDlg* dlg) {
        seen.start = Edit(dlg, IDC_RANGE_START)->text();
        seen.end = Edit(dlg, IDC_RANGE_END)->text();
        seen.title = dlg->windowTitle();
        seen.frameless = dlg->windowFlags() & Qt::FramelessWindowHint;
        seen.startFocused = dlg->focusWidget() == Edit(dlg, IDC_RANGE_START);
        seen.face = dlg->grab().toImage().pixelColor(3, 3);
        // endAtFault tells which field should hold the caret after the refusal: END when true,
        // START when false.
        struct Entry {
            const char* start;
            const char* end;
            bool endAtFault;
        };
        // One entry for each way to be refused, in the order of the messages expected below: END
        // below 1, END not a number, START above 500, START negative, and START not less than END.
        // The bounds differ, as START may be 0 and END may not.
        const Entry entries[] = {{"0", "0", true},
                                 {"0", "abc", true},
                                 {"501", "200", false},
                                 {"-5", "200", false},
                                 {"300", "200", false}};
        for (const Entry& e : entries) {
            Type(dlg, IDC_RANGE_START, e.start);
            Type(dlg, IDC_RANGE_END, e.end);
            Click(dlg, IDOK);
            // Stores whether the focus is where it should be, not which field has it, so the
            // expected list is all true for faults in either field.
            endFocusedAfter.push_back(dlg->focusWidget() ==
                                      Edit(dlg, e.endAtFault ? IDC_RANGE_END : IDC_RANGE_START));
        }
        openAfterRefusal = dlg->isVisible();
        // Copied before the valid entry is typed, so the list holds the refusals alone.
        said = m_messages;
        Type(dlg, IDC_RANGE_START, "100");
        Type(dlg, IDC_RANGE_END, "200");
        Click(dlg, IDOK);
    });
    EXPECT_EQ(kind, "CSampleRangeDlg");
    EXPECT_EQ(seen.start, "0");
    EXPECT_EQ(seen.end, "500");
    EXPECT_EQ(seen.title, "Sample Range");
    EXPECT_FALSE(seen.frameless) << "a title bar names the dialog";
    EXPECT_TRUE(seen.startFocused);
    EXPECT_EQ(seen.face, QColor(0, 0, 255));
    EXPECT_EQ(said, (std::vector<std::string>{"Please enter an integer between 1 and 500.",
                                              "Please enter a positive integer.",
                                              "Please enter an integer between 0 and 500.",
                                              "Please enter a positive integer.",
                                              "START must be less than END."}));
    EXPECT_EQ(endFocusedAfter, (std::vector<bool>{true, true, true, true, true}))
        << "the caret goes to the field at fault";
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(View()->m_nRangeStart, 100);
    EXPECT_EQ(View()->m_nRangeEnd, 200);

    // It opens again on what was chosen, which the screen chart keeps.
    Fill(3, " 1.000");
    Frame()->Route(ID_VIEW_LINE);
    QString reopened;
    RunRangeDialog([&](CSampleRangeDlg* dlg) {
        reopened = Edit(dlg, IDC_RANGE_START)->text() + "-" + Edit(dlg, IDC_RANGE_END)->text();
        Click(dlg, IDCANCEL);
    });
    EXPECT_EQ(reopened, "100-200");
    EXPECT_EQ(View()->m_nRangeStart, 100);
    EXPECT_EQ(View()->m_nRangeEnd, 200);
}

TEST_F(TrendChartView, RangeDialogCancelEscapeAndEnter) {
    // start and end are the range expected in the view afterwards. 40 and 60 are typed in each
    // case, but cancel and escape must leave the default 0 to 500.
    struct Case {
        const char* name;
        std::function<void(CSampleRangeDlg*)> leave;
        int start, end;
    };
    const Case cases[] = {
        {"cancel", [](CSampleRangeDlg* d) { Click(d, IDCANCEL); }, 0, 500},
        {"escape", [](CSampleRangeDlg* d) { QTest::keyClick(d, Qt::Key_Escape); }, 0, 500},
        {"enter",
         [](CSampleRangeDlg* d) { QTest::keyClick(Edit(d, IDC_RANGE_END), Qt::Key_Return); }, 40,
         60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        bool closed = false;
        RunRangeDialog([&](CSampleRangeDlg* dlg) {
            Type(dlg, IDC_RANGE_START, "40");
            Type(dlg, IDC_RANGE_END, "60");
            c.leave(dlg);
            // Read inside the handler, before RunRangeDialog closes whatever is still open. Read
            // later, it would be true even if the key had done nothing.
            closed = !dlg->isVisible();
        });
        EXPECT_TRUE(closed);
        EXPECT_EQ(View()->m_nRangeStart, c.start);
        EXPECT_EQ(View()->m_nRangeEnd, c.end);
        EXPECT_TRUE(m_messages.empty());
        Stop();
        m_settings.reset();
    }
}

// View > Sample Range: the chart shows lines START to END - 1 across its width, labelled with
// their numbers, and keeps them through repaints until a new log begins.
TEST_F(TrendChartView, TheChosenRangeFillsTheChartUntilANewLogBegins) {
    StartProgram();
    for (int i = 0; i < 300; ++i)
        View()->AppendLogLine(ChartLine(LabelOf('B'), i >= 100 && i < 200 ? " 2.000" : "-2.000"));
    MenuAction(ID_VIEW_LINE)->trigger();
    // All 300 lines at 0.8 pixel each: 2.000 (y 39) from x 125 to 204 only.
    EXPECT_EQ(Graph().pixelColor(100, 39), kGreen);
    EXPECT_EQ(Graph().pixelColor(150, 39), kBlackColour);
    // A deep copy, kept as the reference for the default range, which later drawing on the chart's
    // image cannot alter.
    const QImage whole = Graph().copy();

    QAction* item = MenuAction(ID_SAMPLE_RANGE);
    ASSERT_NE(item, nullptr) << "a View menu item";
    EXPECT_EQ(item->text(), "Sample &Range...");
    OnModal([](QWidget* modal) {
        if (auto* dlg = qobject_cast<CSampleRangeDlg*>(modal)) {
            Type(dlg, IDC_RANGE_START, "100");
            Type(dlg, IDC_RANGE_END, "200");
            Click(dlg, IDOK);
        }
        if (modal->isVisible())
            modal->close();
    });
    item->trigger();
    ASSERT_EQ(View()->m_nRangeStart, 100);
    ASSERT_EQ(View()->m_nRangeEnd, 200);
    const auto zoomed = [this] {
        const QImage& g = Graph();
        int line = 0, below = 0;
        // Columns 46 to 440 make 440 - 46 + 1 = 395, so the upper level must be black in each of
        // them. Row 103 lies as far below the zero level at 71 as row 39 lies above it, which is
        // where a reading of -2.000 would be drawn.
        for (int x = 46; x <= 440; ++x) {
            line += g.pixelColor(x, 39) == kBlackColour;
            below += g.pixelColor(x, 103) == kBlackColour;
        }
        // Lines 100 to 199 from one edge to the other; the last tick reads "200".
        return line == 395 && below == 0 && CountNotGreen(g, 425, 138, 436, 150) > 0;
    };
    EXPECT_TRUE(zoomed()) << "drawn as soon as the dialog closed";
    EXPECT_EQ(CountNotGreen(whole, 425, 138, 436, 150), 0) << "the default axis ends in \"5\"";

    // Repaints, the idle tick's redraw and Bar keep the range.
    View()->Form()->repaint();
    View()->OnTimer();
    ProcessEvents();
    EXPECT_TRUE(zoomed());
    MenuAction(ID_VIEW_BAR)->trigger();
    EXPECT_EQ(Graph().pixelColor(298, 50), kBlackColour) << "a bar of line 163";
    EXPECT_EQ(Graph().pixelColor(298, 80), kGreen);
    EXPECT_EQ(View()->m_nRangeStart, 100);
    MenuAction(ID_VIEW_LINE)->trigger();

    // Open begins a new log, on the default range again.
    QTemporaryDir dir;
    const QString file = dir.filePath("other.kvd");
    {
        std::ofstream out(file.toStdString(), std::ios::binary);
        // The file repeats the readings appended at the start, so after Open the chart can be
        // compared with the saved picture pixel for pixel.
        for (int i = 0; i < 300; ++i)
            out << ChartLine(LabelOf('B'), i >= 100 && i < 200 ? " 2.000" : "-2.000") << '\n';
    }
    // The answer has to be ready before the command is routed, as the file dialog opens within it.
    AnswerNextFileDialog(file);
    ASSERT_TRUE(Frame()->Route(ID_FILE_OPEN));
    ProcessEvents();
    EXPECT_EQ(View()->m_nRangeStart, 0);
    EXPECT_EQ(View()->m_nRangeEnd, 500);
    View()->Form()->repaint();
    ProcessEvents();
    EXPECT_EQ(Graph(), whole) << "the default range draws as before";

    // So does a new run.
    View()->m_nRangeStart = 100;
    View()->m_nRangeEnd = 200;
    StartRun();
    EXPECT_EQ(View()->m_nRangeStart, 0);
    EXPECT_EQ(View()->m_nRangeEnd, 500);
    EXPECT_TRUE(m_messages.empty());
}
