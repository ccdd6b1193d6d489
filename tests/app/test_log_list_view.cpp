// The log list finds its lines by arithmetic instead of laying each one out; side by side with the
// toolkit's list view set up as the list box was, it must show the same pixels, scroll to the same
// line and answer the same for every place, through what a run, an opened file and the keys do.
#include "app/log_list_view.h"
#include "app/view_fonts.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QStyledItemDelegate>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// The time is worked out from the line number, so each line in these tests has its own text and a
// view that is one row off shows different pixels. Number 499 gives 499 / 60 = 8 and 499 % 60 =
// 19, hence " 12:08:19       499.000 Vdc".
QStringList Lines(int from, int count) {
    QStringList lines;
    for (int n = from; n < from + count; ++n)
        lines << QStringLiteral(" 12:%1:%2       %3.000 Vdc")
                     .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
                     .arg(n % 60, 2, 10, QLatin1Char('0'))
                     .arg(n);
    return lines;
}

// Both views must pass through this same setup, since any setting given to one alone would show up
// as a difference in the comparison.
void SetUpAsTheListBox(QAbstractItemView& view, QAbstractItemModel& model, QSize size) {
    view.setModel(&model);
    // setItemDelegate does not take ownership, so the view is made the delegate's parent and
    // deletes it.
    view.setItemDelegate(new QStyledItemDelegate(&view));
    view.setFrameStyle(QFrame::Box | QFrame::Plain);
    view.setLineWidth(1);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    view.setTextElideMode(Qt::ElideNone);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Base, QColor(0, 255, 255));
    view.setPalette(palette);
    view.setFont(MakeViewFont(KeloFont::List).font);
    view.resize(size);
    view.show();
}

// Handling one event can post another, such as a layout or a repaint, so a few rounds are run
// before anything is measured.
void Settle() {
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// sendEvent delivers the key straight to the view and returns once it is handled. The key
// therefore arrives even when the view lacks the focus, and the focus stays as the case left it.
void Key(QAbstractItemView& view, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
}

// The same action on the model and view of each side.
using Action = std::function<void(QStringListModel&, QAbstractItemView&)>;

// Making the line current also selects it, in single selection mode, and may already scroll. The
// explicit scrollTo comes last so that the hint decides where the line ends up.
void SelectAndShow(QStringListModel& model, QAbstractItemView& view, int row,
                   QAbstractItemView::ScrollHint hint = QAbstractItemView::EnsureVisible) {
    const QModelIndex at = model.index(row, 0);
    view.setCurrentIndex(at);
    view.scrollTo(at, hint);
}

// The name becomes part of the test's name, where GoogleTest accepts letters and digits but no
// spaces. The action runs once for each view, on a fresh model, so it must not keep state between
// calls.
struct Case {
    const char* name;
    int lines;
    QSize size;
    Action act;
};

// What one side shows and answers after the case's actions.
struct Seen {
    std::vector<int> bars; // value, maximum, page and single step of each scroll bar
    // Stays at -1 when no line is current, which is also the row of an invalid index.
    int current = -1;
    std::vector<QRect> rects;
    // Rows in the order the points are asked, with -1 where a point has no line under it.
    std::vector<int> rowsAt;
    QImage image;
};

// Each side on its own, so that the focus goes where the case puts it.
template <typename View> Seen Shown(const Case& c) {
    // Declared before the view so that it is destroyed after it, since the view does not own its
    // model.
    QStringListModel model(Lines(0, c.lines));
    View view;
    // The toolkit's view is told that its rows are equally high. The branch is discarded for
    // CLogListView, which therefore need not offer this call.
    if constexpr (std::is_same_v<View, QListView>)
        view.setUniformItemSizes(true);
    SetUpAsTheListBox(view, model, c.size);
    // The view has to be laid out before the action, or scrolling would work on ranges that are
    // not yet known.
    Settle();
    c.act(model, view);
    Settle();
    Seen seen;
    for (const QScrollBar* bar : {view.verticalScrollBar(), view.horizontalScrollBar()})
        seen.bars.insert(seen.bars.end(),
                         {bar->value(), bar->maximum(), bar->pageStep(), bar->singleStep()});
    seen.current = view.currentIndex().row();
    // For 700 lines these are rows 0, 1, 350 and 699. For none they are 0, 1, 0 and -1, all
    // invalid indexes, and both views must answer alike for those as well.
    for (int row : {0, 1, c.lines / 2, c.lines - 1})
        seen.rects.push_back(view.visualRect(model.index(row, 0)));
    // The points run 20 pixels past the bottom and 5 past the right edge, so places outside the
    // viewport are compared too. A viewport 143 high is asked at y = 0 to 160, 33 heights with
    // four points each, 132 answers in all.
    for (int y = 0; y < view.viewport()->height() + 20; y += 5)
        for (int x : {0, 100, view.viewport()->width() - 1, view.viewport()->width() + 5})
            seen.rowsAt.push_back(view.indexAt(QPoint(x, y)).row());
    // grab draws the whole widget, so the frame and the scroll bars count in the comparison as
    // well as the lines.
    seen.image = view.grab().toImage();
    return seen;
}

class LogListView : public ::testing::TestWithParam<Case> {};

TEST_P(LogListView, ShowsAndAnswersAsTheToolkitsListView) {
    // The first view is gone when Shown returns, so the two never compete for activation or focus.
    const Seen theirs = Shown<QListView>(GetParam());
    const Seen ours = Shown<CLogListView>(GetParam());
    EXPECT_EQ(ours.bars, theirs.bars) << "value, maximum, page and step; vertical, horizontal";
    EXPECT_EQ(ours.current, theirs.current);
    EXPECT_EQ(ours.rects, theirs.rects) << "the first, second, middle and last line";
    EXPECT_EQ(ours.rowsAt, theirs.rowsAt) << "the lines under points every 5 pixels down";
    EXPECT_EQ(ours.image, theirs.image) << "what the user sees";
}

// The frame takes one pixel above and one below, which leaves 143 for lines. Eleven lines fill
// that exactly at 13 pixels each.
const QSize kBox(600, 145);

INSTANTIATE_TEST_SUITE_P(States, LogListView,
                         ::testing::Values(
                             Case{"Empty", 0, kBox, [](QStringListModel&, QAbstractItemView&) {}},
                             Case{"FiveLinesTheLastSelected", 5, kBox,
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      SelectAndShow(m, v, 4);
                                  }},
                             Case{"ExactlyAPage", 11, kBox,
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      SelectAndShow(m, v, 10);
                                  }},
                             Case{"ARunScrolledToItsLastLine", 499, kBox,
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      // The model starts with numbers 0 to 498. After three rounds
                                      // it holds 3 to 498 and then 500 to 502, still 499 lines, so
                                      // the selection lands on the same row each time while the
                                      // text under it changes.
                                      for (int i = 0; i < 3; ++i) {
                                          // The log's rolling: the first line goes, a line comes at
                                          // the end.
                                          m.removeRows(0, 1);
                                          // The removal leaves 498 rows, so the new one goes in at
                                          // row 498 and is again the last. It is empty until
                                          // setData fills it.
                                          m.insertRows(m.rowCount(), 1);
                                          m.setData(m.index(m.rowCount() - 1, 0),
                                                    Lines(500 + i, 1).first());
                                          SelectAndShow(m, v, m.rowCount() - 1);
                                      }
                                  }},
                             Case{"BackToTheTop", 700, kBox,
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      // Going to the end first makes the second call scroll
                                      // upwards, where the target meets the top edge instead of
                                      // the bottom one.
                                      SelectAndShow(m, v, 699);
                                      SelectAndShow(m, v, 0);
                                  }},
                             Case{"CentredInTheMiddle", 700, kBox,
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      SelectAndShow(m, v, 350, QAbstractItemView::PositionAtCenter);
                                  }},
                             Case{"PositionedAtTheTop", 700, kBox,
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      SelectAndShow(m, v, 350, QAbstractItemView::PositionAtTop);
                                  }},
                             Case{"KeysUpFromTheEnd", 700, kBox,
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      // Twelve steps lead from row 699 to 687. A page of eleven
                                      // shows 689 to 699, so the first ten only move the selection
                                      // and the last two must scroll.
                                      SelectAndShow(m, v, 699);
                                      for (int i = 0; i < 12; ++i)
                                          Key(v, Qt::Key_Up);
                                  }},
                             Case{"KeysHomeThenDown", 700, kBox,
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      // Home goes to row 0 and fourteen steps down reach row 14,
                                      // past a first page of rows 0 to 10. End and Up then finish
                                      // on row 698, with the last page showing.
                                      SelectAndShow(m, v, 400);
                                      Key(v, Qt::Key_Home);
                                      for (int i = 0; i < 14; ++i)
                                          Key(v, Qt::Key_Down);
                                      Key(v, Qt::Key_End);
                                      Key(v, Qt::Key_Up);
                                  }},
                             Case{"PagesUpAndDown", 700, kBox,
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      // The single step down between the page keys moves the
                                      // current line off the edge where paging left it, so the
                                      // last jump starts inside the page.
                                      SelectAndShow(m, v, 699);
                                      Key(v, Qt::Key_PageUp);
                                      Key(v, Qt::Key_PageUp);
                                      Key(v, Qt::Key_Down);
                                      Key(v, Qt::Key_PageDown);
                                  }},
                             Case{"PageUpNearTheTop", 700, kBox,
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      // Fewer than a page of lines lies above row 3, so the jump
                                      // has to stop at the first line.
                                      SelectAndShow(m, v, 3);
                                      Key(v, Qt::Key_PageUp);
                                  }},
                             Case{"ScrolledByTheBar", 700, kBox,
                                  [](QStringListModel&, QAbstractItemView& v) {
                                      // Scrolling goes by items, so the value is a line number and
                                      // row 123 comes to the top, with no selection made by the
                                      // case.
                                      v.verticalScrollBar()->setValue(123);
                                  }},
                             Case{"NarrowWithAHorizontalBar", 300, QSize(300, 145),
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      // The shared setup turns this bar off, so it is allowed
                                      // again here. Once shown it takes height from the viewport,
                                      // which shortens the page that the last line is scrolled
                                      // into.
                                      v.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
                                      SelectAndShow(m, v, 299);
                                      v.horizontalScrollBar()->setValue(40);
                                  }},
                             Case{"ShorterThanALine", 50, QSize(600, 12),
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      // A height of 12 leaves 10 pixels inside the frame, so not
                                      // even one line fits whole and a page size found by plain
                                      // division would be zero.
                                      SelectAndShow(m, v, 20);
                                  }},
                             Case{"Disabled", 30, kBox,
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      SelectAndShow(m, v, 29);
                                      // Disabled only after the selection is made, so the
                                      // comparison includes how a selected line looks when greyed.
                                      v.setEnabled(false);
                                  }},
                             Case{"WithTheFocus", 30, kBox,
                                  [](QStringListModel& m, QAbstractItemView& v) {
                                      // A widget gets the keyboard focus only in the active
                                      // window, so activation comes before setFocus.
                                      v.activateWindow();
                                      v.setFocus();
                                      SelectAndShow(m, v, 12);
                                  }}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

// Clicking a line makes it the current and selected one, as in the toolkit's list.
TEST(LogListViewMouse, AClickSelectsTheLineUnderIt) {
    QStringListModel model(Lines(0, 40));
    CLogListView view;
    SetUpAsTheListBox(view, model, kBox);
    Settle();
    // Selecting the last line scrolls row 35 into view without making it current, so the click has
    // something to change.
    SelectAndShow(model, view, 39);
    Settle();
    // visualRect answers in viewport coordinates, which is why the mouse events go to the viewport
    // and not to the view.
    const QRect line = view.visualRect(model.index(35, 0));
    ASSERT_TRUE(view.viewport()->rect().contains(line));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(line.center()),
                      view.viewport()->mapToGlobal(QPointF(line.center())), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &press);
    // The button that caused the event is still named, but none is held any more, so the list of
    // pressed buttons is empty.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(line.center()),
                        view.viewport()->mapToGlobal(QPointF(line.center())), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view.viewport(), &release);
    EXPECT_EQ(view.currentIndex().row(), 35);
    // Exactly one index may remain, which also proves that row 39 lost its selection.
    EXPECT_EQ(view.selectionModel()->selectedIndexes(), QModelIndexList{model.index(35, 0)});
}

} // namespace
