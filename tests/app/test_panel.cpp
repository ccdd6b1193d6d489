/*
 * Checks the measurement form and the main window as the user sees them, by grabbing widgets into
 * images and by reading geometry, fonts, palettes and texts. Each test calls Start before it uses
 * View() or Frame(). Controls are reached by resource id through View()->Item, and log lines go in
 * through Core() and come back through the list's model or its picture. ProcessEvents stands
 * between a change and its check where painting or layout is delivered later; where it is absent,
 * the effect must be immediate.
 */
#include "tests/app/app_fixture.h"

#include "app/graph_area.h"
#include "app/log_list_view.h"
#include "app/view_fonts.h"
#include "resources/ids.h"
#include "widgets/menu_builder.h"

#include <QApplication>
#include <QGroupBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QToolBar>
#include <QToolTip>

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace {

// These colours are compared for exact equality, so a shade from smoothed text edges does not
// count as any of them.
const QColor kGreen(0, 255, 0);
const QColor kCyan(0, 255, 255);
const QColor kBlackColour(0, 0, 0);

// Stops at the first matching pixel; an empty image contains no colour.
bool Contains(const QImage& image, const QColor& colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// The font a widget ends up with against the one asked for.
void ExpectSameFont(const QFont& actual, const QFont& wanted) {
    // Only these four attributes count. Other differences between the two QFont objects are
    // accepted, which a plain == would not do.
    EXPECT_EQ(actual.family(), wanted.family());
    EXPECT_EQ(actual.pixelSize(), wanted.pixelSize());
    EXPECT_EQ(actual.weight(), wanted.weight());
    EXPECT_EQ(actual.stretch(), wanted.stretch());
}

} // namespace

class Panel : public AppTest {};

TEST_F(Panel, GraphAreaIsAGreen453By172Client) {
    Start();
    CGraphArea* graph = View()->GraphArea();
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph, View()->Item(IDC_GRAPH));
    // The client size leaves out the border: 453 x 172 inside, and with one pixel on each side 455
    // x 174 in the grabbed picture below.
    EXPECT_EQ(graph->contentsRect().size(), QSize(453, 172));
    EXPECT_EQ(graph->Image().size(), QSize(453, 172));
    const QImage shot = graph->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(455, 174));
    EXPECT_EQ(shot.pixelColor(0, 0), kBlackColour); // the border
    EXPECT_EQ(shot.pixelColor(454, 173), kBlackColour);
    // With the border at 0 and at 454 or 173, the client runs from (1, 1) to (453, 172); both
    // corners and a point in the middle are tested.
    EXPECT_EQ(shot.pixelColor(1, 1), kGreen);
    EXPECT_EQ(shot.pixelColor(227, 87), kGreen);
    EXPECT_EQ(shot.pixelColor(453, 172), kGreen);
}

TEST_F(Panel, TextCommandShowsBlankGreenReadingsOverTheArea) {
    Start();
    // Hides one reading first, so that the command has to be what makes it visible.
    View()->Item(IDC_VALUE)->setVisible(false);
    EXPECT_TRUE(Frame()->Route(ID_VIEW_TEXT));
    EXPECT_EQ(View()->Core().m_nViewMode, 1);
    const QImage area = View()->GraphArea()->Image();
    // These coordinates are inside the area's own image, without the widget's border: text mode
    // draws a black frame along the image's edge, from (0, 0) to (452, 171).
    EXPECT_EQ(area.pixelColor(0, 0), kBlackColour);
    EXPECT_EQ(area.pixelColor(452, 171), kBlackColour);
    EXPECT_EQ(area.pixelColor(1, 1), kGreen);
    EXPECT_EQ(area.pixelColor(451, 170), kGreen);
    const QRect graphRect = View()->GraphArea()->geometry();
    for (int id : {IDC_VALUE, IDC_UNIT, IDC_AC_MARK, IDC_AUX_VALUE, IDC_AUX_UNIT}) {
        SCOPED_TRACE(id);
        QWidget* item = View()->Item(id);
        EXPECT_TRUE(item->isVisible());
        // A blank reading is one space, not an empty string.
        EXPECT_EQ(View()->ItemText(id), " ");
        EXPECT_TRUE(graphRect.contains(item->geometry()));
        const QImage shot = item->grab().toImage();
        // With blank text the middle of the control shows nothing but its background.
        EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), kGreen);
        EXPECT_EQ(item->palette().color(QPalette::WindowText), kBlackColour);
    }
    ExpectSameFont(View()->Item(IDC_VALUE)->font(), View()->ViewFont(KeloFont::Value).font);
}

TEST_F(Panel, ReadingTextIsBlackOnGreen) {
    Start();
    Frame()->Route(ID_VIEW_TEXT);
    View()->SetItemText(IDC_VALUE, " 1.234");
    const QImage shot = View()->Item(IDC_VALUE)->grab().toImage();
    EXPECT_TRUE(Contains(shot, kBlackColour));
    EXPECT_TRUE(Contains(shot, kGreen));
}

TEST_F(Panel, LogListIsCyanWithBlackTextInTheListFont) {
    Start();
    CLogListView* list = View()->LogList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, View()->Item(IDC_LOG_LIST));
    // The list must be empty here, so that the pixel read below is background and not part of a
    // line.
    EXPECT_EQ(View()->Core().LogLineCount(), 0);
    ExpectSameFont(list->font(), View()->ViewFont(KeloFont::List).font);
    const QImage empty = list->viewport()->grab().toImage();
    EXPECT_EQ(empty.pixelColor(5, 5), kCyan);
    View()->Core().AppendLogLine("12:00:01  1.234  VDC ");
    ProcessEvents();
    const QImage filled = list->viewport()->grab().toImage();
    EXPECT_TRUE(Contains(filled, kBlackColour));
    // A scroll bar that is always there keeps the width for the lines the same, however many are
    // logged.
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
}

// The list draws a line once and copies it after; what it shows must be what the toolkit's own
// drawing shows, in every state a line goes through: logged, selected, left, replaced.
TEST_F(Panel, LogListLinesLookAsTheToolkitDrawsThem) {
    Start();
    Frame()->show();
    CLogListView* list = View()->LogList();
    // Grabs the list twice, first with its own delegate and then with a plain toolkit one, and
    // returns both pictures. A view does not own its delegate, so the list's own is put back
    // before the plain one goes out of scope.
    const auto shownBoth = [list] {
        ProcessEvents();
        const QImage ours = list->grab().toImage();
        QAbstractItemDelegate* own = list->itemDelegate();
        QStyledItemDelegate plain;
        list->setItemDelegate(&plain);
        const QImage toolkits = list->grab().toImage();
        list->setItemDelegate(own);
        return std::pair{ours, toolkits};
    };
    // Builds a log line padded to 67 columns. For n = 4 and "Vdc" it reads " 12:00:14       4.000
    // Vdc" followed by spaces.
    const auto line = [](int n, const char* unit) {
        std::string text =
            " 12:00:" + std::to_string(10 + n) + "       " + std::to_string(n) + ".000 " + unit;
        text.resize(67, ' ');
        return text;
    };
    for (int n = 0; n < 5; ++n)
        View()->Core().AppendLogLine(line(n, "Vdc"));
    View()->SelectLogLine(4);
    auto [ours, toolkits] = shownBoth();
    // Guards the comparison: two pictures without any text would be equal too.
    EXPECT_TRUE(Contains(ours, kBlackColour));
    EXPECT_EQ(ours, toolkits) << "five lines, the last selected";

    View()->SelectLogLine(1);
    // Focus can change how the selected row is drawn, so this state is compared separately.
    list->setFocus();
    std::tie(ours, toolkits) = shownBoth();
    EXPECT_EQ(ours, toolkits) << "the selection moved up, the list has the focus";

    // The same rows with other texts: nothing drawn before may show again.
    const std::vector<std::string> others = {line(0, "mVdc"), line(1, "mVdc"), line(2, "mVdc")};
    // The views point into the strings of the vector above, which therefore has to stay alive and
    // unchanged during the call.
    const std::vector<std::string_view> views(others.begin(), others.end());
    View()->Core().m_log.ReplaceAll(views);
    View()->SelectLogLine(2);
    std::tie(ours, toolkits) = shownBoth();
    EXPECT_EQ(ours, toolkits) << "three other lines";
    // A disabled list is drawn from another colour group of the palette, so pictures kept from the
    // enabled state no longer fit.
    list->setEnabled(false);
    std::tie(ours, toolkits) = shownBoth();
    EXPECT_EQ(ours, toolkits) << "disabled";
}

// A pane repaints when its text changes, and only then: the update pass runs twenty times a
// second while the program is idle.
TEST_F(Panel, StatusPanesRepaintOnlyWhenTheirTextChanges) {
    Start();
    Frame()->show();
    ProcessEvents();
    QLabel* pane = nullptr;
    // Panes are recognised by a property and not by position. A label without the property yields
    // 0 and is passed over.
    for (QLabel* label : Frame()->StatusBar()->findChildren<QLabel*>())
        if (label->property("indicatorId").toInt() == ID_INDICATOR_SAMPLING)
            pane = label;
    ASSERT_NE(pane, nullptr);
    // Counts the paint events of the widget it is installed on. Returning false lets the event go
    // on, so the pane still paints.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } count;
    pane->installEventFilter(&count);

    // This is the text the pane shows from the start, so setting it again must not cause a
    // repaint.
    Frame()->SetStatusPaneText(ID_INDICATOR_SAMPLING, "  1 SEC");
    for (int i = 0; i < 3; ++i)
        Frame()->RunUpdatePass();
    // Delivers any repaint that was only scheduled; without it the count would be 0 whatever the
    // code did.
    ProcessEvents();
    EXPECT_EQ(count.paints, 0) << "the same text and three update passes";
    EXPECT_TRUE(pane->isEnabled());

    Frame()->SetStatusPaneText(ID_INDICATOR_SAMPLING, "250 mSEC");
    EXPECT_EQ(Pane(ID_INDICATOR_SAMPLING), "250 mSEC");
    // No events are handled between the new text and this check, so the pane has to paint within
    // the call itself.
    EXPECT_GE(count.paints, 1) << "a new text shows at once";
    pane->removeEventFilter(&count);
}

TEST_F(Panel, OtherControlsKeepTheSystemColours) {
    Start();
    // The form's palette is the reference that the controls are expected to share.
    const QPalette system = View()->Form()->palette();
    for (int id :
         {IDC_REL_GROUP, IDC_DB_GROUP, IDC_PEAK_GROUP, IDC_REL, IDC_DB, IDC_HEAD_TIME,
          IDC_HEAD_VALUE, IDC_DB_REF_TEXT, IDC_REL_REF_TEXT, IDC_PEAK_TEXT1, IDC_MINMAX_TEXT3}) {
        QWidget* item = View()->Item(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->palette().color(QPalette::Window), system.color(QPalette::Window)) << id;
        EXPECT_FALSE(item->autoFillBackground()) << id;
    }
    // If the system's window colour were the same green, the comparisons above could not tell a
    // coloured control from a plain one.
    EXPECT_NE(system.color(QPalette::Window), kGreen);
    const QImage form = View()->Form()->grab().toImage();
    EXPECT_EQ(form.pixelColor(2, 2), system.color(QPalette::Window));
}

TEST_F(Panel, GroupBoxesStartDisabledAndNothingIsATabStop) {
    Start();
    for (int id : {IDC_REL_GROUP, IDC_DB_GROUP, IDC_PEAK_GROUP})
        EXPECT_FALSE(View()->Item(id)->isEnabled()) << id;
    for (int id : {IDC_REL, IDC_PEAK_HOLD, IDC_MIN_MAX, IDC_DB, IDC_LOG_LIST, IDC_GRAPH})
        EXPECT_TRUE(View()->Item(id)->isEnabled()) << id;
    // The test is on one bit of the policy. Strong and wheel focus contain it and fail, while a
    // control that takes focus by mouse click only is accepted.
    for (QWidget* w : View()->Form()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_FALSE(w->focusPolicy() & Qt::TabFocus) << w->metaObject()->className();
}

TEST_F(Panel, MainWindowIs640By480WithTheWindowMaximisedInside) {
    Start();
    // The whole window, frame included, as the window manager shows it.
    EXPECT_EQ(Frame()->frameGeometry().size(), QSize(640, 480));
    // grab() leaves out the window manager's frame, so the picture has the inner size and not 640
    // x 480.
    EXPECT_EQ(Frame()->grab().size(), Frame()->size()) << "what the user sees inside it";
    auto* child = qobject_cast<QMdiSubWindow*>(View()->parentWidget());
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->isMaximized());
    EXPECT_EQ(child->windowTitle(), " 1");
    EXPECT_EQ(Frame()->windowTitle(), "Pirandel 2 - [ 1]");
    EXPECT_EQ(Frame()->ToolBar()->isMovable(), false);
    EXPECT_EQ(Frame()->toolBarArea(Frame()->ToolBar()), Qt::TopToolBarArea);
}

TEST_F(Panel, StatusPanesShowTheirTextsAtFixedWidths) {
    // The stored port counts from zero: Port=3 is shown as "COM 4". The reference is shown with
    // its unit, 1000 as "1000 Ohm".
    Start("[Db]\nRef=1000\n[COMM]\nPort=3\n");
    EXPECT_EQ(Frame()->PromptText(), "For Help, press F1");
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");
    EXPECT_EQ(Pane(ID_INDICATOR_DBREF), "1000 Ohm");
    EXPECT_EQ(Pane(ID_INDICATOR_SAMPLING), "  1 SEC");
    EXPECT_EQ(Pane(ID_INDICATOR_PORT), "COM 4");
    // Panes are as wide as their width texts, in order, and never change.
    QList<QLabel*> panes;
    for (QLabel* label : Frame()->StatusBar()->findChildren<QLabel*>())
        if (label->property("indicatorId").isValid())
            panes << label;
    ASSERT_EQ(panes.size(), 4);
    const QFontMetrics metrics(Frame()->StatusBar()->font());
    for (QLabel* pane : panes) {
        // Each pane is measured against the text its width is meant for, not against the text it
        // shows at the moment.
        const int id = pane->property("indicatorId").toInt();
        const char* widthText = id == ID_INDICATOR_FILE       ? "FILENAME.EXT"
                                : id == ID_INDICATOR_DBREF    ? "1000 Ohm"
                                : id == ID_INDICATOR_SAMPLING ? "250 mSEC"
                                                              : "COM 1";
        EXPECT_GE(pane->width(), metrics.horizontalAdvance(widthText)) << id;
        // Equal minimum and maximum widths mean that the layout can neither stretch nor squeeze
        // the pane.
        EXPECT_EQ(pane->minimumWidth(), pane->maximumWidth()) << id;
    }
    const int before = panes[0]->width();
    Frame()->SetStatusPaneText(ID_INDICATOR_FILE, "A-VERY-LONG-FILE-NAME.KVD");
    EXPECT_EQ(panes[0]->width(), before);
    // An id without a pane is answered with false.
    EXPECT_FALSE(Frame()->SetStatusPaneText(4711, "x"));
    // Left to right: file, dB reference, sampling, port.
    std::vector<int> order;
    // findChildren promises no order on the screen, so the panes are sorted by their x position
    // before the ids are compared.
    std::sort(panes.begin(), panes.end(), [](QLabel* a, QLabel* b) { return a->x() < b->x(); });
    for (QLabel* pane : panes)
        order.push_back(pane->property("indicatorId").toInt());
    EXPECT_EQ(order, (std::vector<int>{ID_INDICATOR_FILE, ID_INDICATOR_DBREF, ID_INDICATOR_SAMPLING,
                                       ID_INDICATOR_PORT}));
}

// The log list shows a line from its clock to the value as the meter sent it, at columns
// 61 to 66, without scrolling.
TEST_F(Panel, TheLogListShowsTheWholeLine) {
    Start();
    Frame()->show();
    CLogListView* list = View()->LogList();
    // All columns are blank except the six of the value, 61 + 6 = 67, which ends exactly at the
    // end of the line. Any black pixel found below must therefore come from the value.
    std::string line(67, ' ');
    line.replace(61, 6, "-1.234");
    View()->Core().AppendLogLine(line);
    ProcessEvents();
    const QImage shown = list->viewport()->grab().toImage();
    EXPECT_TRUE(Contains(shown, kBlackColour)) << "the last column is visible";
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // The list font has a fixed pitch, so 67 times any letter gives the width of a full line.
    const int needed = QFontMetrics(list->font()).horizontalAdvance(QString(67, 'W'));
    EXPECT_LE(needed, list->viewport()->width()) << "all 67 columns fit the list";
    EXPECT_GE(row.width(), needed);
    EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << "no scrolling needed";
}

TEST_F(Panel, FormScrollsWhenTheWindowIsSmaller) {
    Start();
    const QSize form = View()->Form()->size();
    EXPECT_EQ(form, QSize(617, 378));
    // Smaller than the form in both directions, so both scroll bars need a range while the form
    // keeps its size.
    Frame()->resize(400, 300);
    ProcessEvents();
    EXPECT_GT(View()->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(View()->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(View()->Form()->size(), form);
}

TEST_F(Panel, RepaintDrawsTheAreaOnceMoreOnTheNextIdleTick) {
    Start();
    // Gives the dump changing bytes from index 2 on; the first two stay as they are. The cast
    // keeps the low eight bits, for example 7 * 37 = 259 becomes 3.
    for (std::size_t i = 2; i < View()->Core().m_dump.size(); ++i)
        View()->Core().m_dump[i] = static_cast<std::uint8_t>(i * 37);
    View()->Core().SetViewMode(2);
    // A reference and not a copy, so the fill below wipes the picture that the area itself uses.
    QImage& image = View()->GraphArea()->Image();
    // Cleared after the mode change, so that only the repaint can set it again.
    View()->Core().m_bRedrawPending = 0;
    // repaint() paints before it returns, so the flag can be checked without handling events.
    View()->Form()->repaint();
    EXPECT_EQ(View()->Core().m_bRedrawPending, 1);
    image.fill(Qt::white);    // whatever the repaint drew
    View()->Core().OnTimer(); // an idle tick
    EXPECT_EQ(View()->Core().m_bRedrawPending, 0);
    // Counts the pixels that are no longer white. The image has 453 x 172 = 77916 of them, and the
    // limit of 1000 keeps a few stray dots from passing as a drawing.
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_GT(drawn, 1000) << "the idle tick draws the dump again";
    // A second tick finds nothing pending and leaves the flag at 0, so one repaint asks for one
    // further drawing and not for an endless series.
    View()->Core().OnTimer();
    EXPECT_EQ(View()->Core().m_bRedrawPending, 0);
}

TEST_F(Panel, FontsAreCourierNewCellsOfTheirHeights) {
    Start();
    struct Case {
        KeloFont font;
        int height;
        int weight;
    };
    const Case cases[] = {{KeloFont::Value, 80, 700},  {KeloFont::Large, 40, 700},
                          {KeloFont::Medium, 30, 400}, {KeloFont::LargeGreek, 40, 700},
                          {KeloFont::Axis, 13, 600},   {KeloFont::List, 14, 600}};
    for (const Case& c : cases) {
        const GdiFont& f = View()->ViewFont(c.font);
        EXPECT_EQ(f.face, "Courier New");
        EXPECT_EQ(f.height, c.height);
        EXPECT_EQ(f.weight, c.weight);
        const QFontMetrics metrics(f.font);
        // The height is that of the whole character cell, ascent plus descent, and not the font's
        // pixel size. One pixel of rounding is allowed. The metrics are those of the font that Qt
        // really supplies, even if it stands in for the named face.
        EXPECT_NEAR(metrics.ascent() + metrics.descent(), c.height, 1) << c.height;
    }
    EXPECT_EQ(View()->ViewFont(KeloFont::Axis).escapement, 900);
    // Large and LargeGreek have the same height and weight in the table above; the character set
    // is what tells them apart.
    EXPECT_EQ(View()->ViewFont(KeloFont::LargeGreek).charset, 161);
    EXPECT_EQ(View()->ViewFont(KeloFont::Large).charset, 0);
}

TEST_F(Panel, ToolbarHasItsEightEntriesAndNoTips) {
    Start();
    const QList<QAction*> actions = Frame()->ToolBar()->actions();
    std::vector<int> ids;
    // A separator is recorded as 0, so its place is compared too: the eight entries are six
    // commands and two separators.
    for (QAction* a : actions)
        ids.push_back(a->isSeparator() ? 0 : CommandId(a));
    EXPECT_EQ(ids, (std::vector<int>{ID_FILE_OPEN, ID_FILE_SAVE, 0, ID_FILE_PRINT, 0, ID_RUN_START,
                                     ID_RUN_STOP, ID_RUN_PAUSE}));
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        EXPECT_FALSE(a->icon().isNull());
        QWidget* button = Frame()->ToolBar()->widgetForAction(a);
        ASSERT_NE(button, nullptr);
        // Sends the event that resting the mouse on the button would cause, without waiting for
        // the delay. Qt offers an action's text as its tip by default, so a button without a tip
        // does not come about by itself.
        QHelpEvent tip(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(button, &tip);
        EXPECT_FALSE(QToolTip::isVisible()) << CommandId(a);
    }
    EXPECT_FALSE(Frame()->ToolBar()->isFloatable());
    EXPECT_EQ(Frame()->ToolBar()->allowedAreas(), Qt::TopToolBarArea);
}

TEST_F(Panel, HooksReachControlsByIdWithEightBitText) {
    Start();
    View()->SetItemText(IDC_UNIT, "\xb5VDC");
    // The single byte 0xB5 becomes the micro sign in the label, and reading the item back must
    // give the same byte again.
    EXPECT_EQ(qobject_cast<QLabel*>(View()->Item(IDC_UNIT))->text(), QString::fromUtf8("µVDC"));
    EXPECT_EQ(View()->ItemText(IDC_UNIT), "\xb5VDC");
    View()->SetItemText(IDC_PEAK_GROUP, "MIN/MAX");
    // The same call sets the title when the control is a group box and not a label.
    EXPECT_EQ(qobject_cast<QGroupBox*>(View()->Item(IDC_PEAK_GROUP))->title(), "MIN/MAX");
    View()->EnableItem(IDC_REL_GROUP, true);
    EXPECT_TRUE(View()->Item(IDC_REL_GROUP)->isEnabled());
    View()->ShowItem(IDC_AUX_VALUE, false);
    // isHidden() tells whether the control itself was hidden, whether or not its parents are on
    // the screen.
    EXPECT_TRUE(View()->Item(IDC_AUX_VALUE)->isHidden());
    // Ids the form does not have are ignored.
    View()->SetItemText(4711, "x");
    View()->ShowItem(4711, false);
    EXPECT_EQ(View()->ItemText(4711), "");
    // The literal is split because a hex escape takes in every hex digit that follows, and the C
    // would be read as one. The result is the row of the new line, 0 in an empty list.
    EXPECT_EQ(View()->Core().AppendLogLine("\xb0"
                                           "C line"),
              0);
    EXPECT_EQ(View()->Core().LogLineText(0), "\xb0"
                                             "C line");
    View()->SelectLogLine(0);
    EXPECT_EQ(View()->LogList()->currentIndex().row(), 0);
    View()->Core().m_log.RemoveFirst();
    EXPECT_EQ(View()->Core().LogLineCount(), 0);
    // A row that does not exist reads as an empty string.
    EXPECT_EQ(View()->Core().LogLineText(3), "");
}

TEST_F(Panel, LogListFollowsTheReadingLog) {
    Start();
    QAbstractItemModel* model = View()->LogList()->model();
    for (const char* line : {"first", "second", "third \xb5"})
        View()->Core().AppendLogLine(line);
    // The model has to be up to date at once; no events are handled after the lines are added.
    EXPECT_EQ(model->rowCount(), 3);
    View()->Core().m_log.RemoveFirst();
    ASSERT_EQ(model->rowCount(), 2);
    EXPECT_EQ(model->index(0, 0).data().toString(), "second");
    EXPECT_EQ(model->index(1, 0).data().toString(), QString::fromUtf8("third µ"));
    // Two lines are left and 600 more come in, 602 together, but the model ends with 499 rows: the
    // log has an upper limit and the list follows it.
    for (int i = 0; i < 600; ++i)
        View()->Core().m_log.AppendSample("sample");
    EXPECT_EQ(model->rowCount(), 499);
    View()->Core().ClearLogList();
    EXPECT_EQ(model->rowCount(), 0);
    // A row beyond the end selects nothing and leaves the list without a current row.
    View()->SelectLogLine(5); // nothing there to select
    EXPECT_FALSE(View()->LogList()->currentIndex().isValid());
}

TEST_F(Panel, TheBigFigureAlwaysShowsWhole) {
    Start();
    auto* value = qobject_cast<QLabel*>(View()->Item(IDC_VALUE));
    ASSERT_NE(value, nullptr);
    View()->SetItemFont(IDC_VALUE, KeloFont::Value);
    const QFont normal = value->font();
    // The long texts come first and the short ones last, so the font compared after the loop also
    // shows that an earlier narrowing is undone.
    for (const char* text : {"-400.000", "-281.120", "12345.678", "1.508", "OVER"}) {
        View()->SetItemText(IDC_VALUE, text);
        EXPECT_LE(QFontMetrics(value->font()).horizontalAdvance(value->text()),
                  value->contentsRect().width())
            << text;
    }
    // Texts that fit keep the font as it was made.
    EXPECT_EQ(value->font(), normal);
    View()->SetItemText(IDC_VALUE, "-400.000");
    // A text that is too wide is made to fit by narrowing the letters, which shows as a smaller
    // stretch.
    EXPECT_LT(value->font().stretch(), normal.stretch());
    // The long text is still in place when the font changes; the new font must arrive with its own
    // pixel size.
    View()->SetItemFont(IDC_VALUE, KeloFont::Large);
    EXPECT_EQ(value->font().pixelSize(), View()->ViewFont(KeloFont::Large).font.pixelSize());
}
