/*
 * Drives the program's real windows through start-up, command routing and shutdown. Apart from the
 * test of a view that gets no timer, the tests begin with Start() and then act as a user would, by
 * closing windows, triggering menu items or routing command ids. Closing and triggering are
 * followed by ProcessEvents(), so that queued work is done before the windows are looked at.
 * Messages the program would show land in m_messages, where an empty list means that it asked or
 * complained about nothing.
 */
#include "tests/app/app_fixture.h"

#include "app/kelo_doc.h"
#include "resources/ids.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QTimerEvent>

namespace {

// A view whose window system has no timer left.
class ClocklessView : public CKeloView {
public:
    using CKeloView::CKeloView;

protected:
    // 0 is what QObject::startTimer returns when it can start none, so the view meets that failure
    // without real timers having to run out.
    int StartTickTimer() override { return 0; }
};

} // namespace

class Lifecycle : public AppTest {};

TEST_F(Lifecycle, ClosingTheMeasurementWindowEndsTheProgram) {
    Start();
    // A QPointer turns null when the view is destroyed, so it can still be asked after the loop
    // has ended, when a plain pointer would dangle.
    QPointer<CKeloView> view = View();
    ASSERT_TRUE(Frame()->isVisible());
    // Queued rather than called, because the close has to happen inside exec(): a quit asked for
    // before the loop runs would not end it.
    QTimer::singleShot(0, view->parentWidget(), &QWidget::close);
    // A watchdog, so that a program that does not end fails here rather than hanging.
    bool ended = true;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        ended = false;
        QApplication::exit(1);
    });
    watchdog.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_TRUE(ended) << "the event loop did not end when the measurement window closed";
    ProcessEvents();
    EXPECT_TRUE(view.isNull());
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    // Nothing asked to save on the way.
    EXPECT_TRUE(m_messages.empty());
    EXPECT_EQ(Frame()->MenuShown(), IDR_MAINFRAME);
}

TEST_F(Lifecycle, CloseSentToTheViewItselfIsIgnored) {
    Start();
    // close() returns false when the widget refuses its close event.
    EXPECT_FALSE(View()->close());
    ProcessEvents();
    EXPECT_TRUE(View()->isVisible());
    EXPECT_TRUE(Frame()->isVisible());
}

TEST_F(Lifecycle, ClosingAnyOfTwoWindowsEndsTheProgram) {
    Start();
    EXPECT_TRUE(Frame()->Route(ID_FILE_NEW));
    ASSERT_EQ(Frame()->Views().size(), 2u);
    // The list is in creation order by default, so this is the window Start() made; the newer one
    // is never closed by the test.
    QMdiSubWindow* first = Frame()->MdiArea()->subWindowList().first();
    EXPECT_EQ(first->windowTitle(), " 1");
    first->close();
    ProcessEvents();
    EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(Lifecycle, ExitClosesTheMainWindow) {
    Start();
    QAction* exitItem = MenuAction(ID_APP_EXIT);
    // The pass sets the item's enabled state, and trigger() does nothing on a disabled action.
    Frame()->RunUpdatePass();
    ASSERT_TRUE(exitItem->isEnabled());
    exitItem->trigger();
    ProcessEvents();
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(Lifecycle, DocumentIsTheFirstUntitledOne) {
    Start();
    CKeloDoc* doc = View()->GetDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetTitle(), " 1");
}

TEST_F(Lifecycle, StatusBarTimerRunsEverySecond) {
    Start();
    QList<QTimer*> timers = Frame()->StatusBar()->findChildren<QTimer*>();
    ASSERT_EQ(timers.size(), 1);
    EXPECT_EQ(timers[0]->interval(), 1000);
    EXPECT_TRUE(timers[0]->isActive());
    // The pass it drives follows the flags without anything else happening.
    View()->Core().m_bIdle = 0;
    // QTimer emits timeout for a timer event bearing its own id, so this stands for one second
    // passing. sendEvent delivers it before returning, and the actions can be checked at once.
    QTimerEvent tick(timers[0]->timerId());
    QCoreApplication::sendEvent(timers[0], &tick);
    EXPECT_FALSE(MenuAction(ID_RUN_START)->isEnabled());
    EXPECT_FALSE(ToolbarAction(ID_RUN_START)->isEnabled());
}

TEST_F(Lifecycle, ViewStartsItsTickAndStateOnCreation) {
    Start();
    EXPECT_NE(View()->TickTimerId(), 0);
    EXPECT_EQ(View()->Core().m_nViewMode, 0);
    EXPECT_EQ(View()->Core().m_nRangeStart, 0);
    EXPECT_EQ(View()->Core().m_nRangeEnd, 500);
    EXPECT_EQ(View()->Core().m_nLinesPerPage, 45u);
    EXPECT_EQ(View()->Core().m_bIdle, 1);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(Lifecycle, NoTimerMeansOneMessageAndAViewWithoutTicks) {
    // The settings must be in place before the view is made. Ref=50 reaching m_nDbRefOhms shows
    // that the set-up still reads them when there is no timer.
    TempSettings settings("[Db]\nRef=50\n");
    ClocklessView view(nullptr, nullptr);
    EXPECT_TRUE(view.Create());
    EXPECT_EQ(m_messages, std::vector<std::string>{"Too many clocks!"});
    EXPECT_EQ(view.TickTimerId(), 0);
    EXPECT_EQ(view.Core().m_nDbRefOhms, 50);
    view.OnCommand(ID_VIEW_TEXT);
    EXPECT_EQ(view.Core().m_nViewMode, 1);
}

TEST_F(Lifecycle, CommandsGoViewDocumentChildFrameApplicationMainWindow) {
    Start();
    const std::vector<CCmdTarget*> route = Frame()->RouteTargets();
    ASSERT_EQ(route.size(), 5u);
    EXPECT_EQ(route[0], static_cast<CCmdTarget*>(View()));
    EXPECT_EQ(route[1], static_cast<CCmdTarget*>(View()->GetDocument()));
    EXPECT_EQ(dynamic_cast<QWidget*>(route[2]), View()->parentWidget());
    EXPECT_EQ(route[3], static_cast<CCmdTarget*>(m_app.get()));
    EXPECT_EQ(route[4], static_cast<CCmdTarget*>(Frame()));
    View()->parentWidget()->close();
    ProcessEvents();
    EXPECT_EQ(Frame()->RouteTargets().size(), 2u) << "with no window: application, main window";
}

TEST_F(Lifecycle, TheCommandsWithoutSourceAreHandledAtTheRouter) {
    Start();
    QSignalSpy executed(Frame(), &CMainFrame::CommandExecuted);
    QString opened;
    for (int id : {ID_LOGIC_DUMP, ID_SAMPLING_1TICK, ID_SAMPLE_RANGE}) {
        // This id opens a dialog, so its handler is set before Route() and closes the dialog to
        // let the call return.
        if (id == ID_SAMPLE_RANGE)
            OnModal([&opened](QWidget* modal) {
                opened = modal->metaObject()->className();
                modal->close();
            });
        EXPECT_TRUE(Frame()->Route(id)) << id;
    }
    EXPECT_EQ(opened, "CSampleRangeDlg");
    EXPECT_EQ(executed.count(), 3);
    EXPECT_FALSE(Frame()->Route(32776));
    EXPECT_FALSE(Frame()->Route(ID_EDIT_COPY));
}
