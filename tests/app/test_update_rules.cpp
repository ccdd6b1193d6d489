/*
 * Checks how four run flags of the view decide which commands are available, and that a disabled
 * command is dropped whichever way it is sent. One test writes the flags straight into the view,
 * runs an update pass and compares menu and toolbar with a table. Another sends forbidden
 * commands, and a third lets real toolbar commands move the flags over a pseudo-terminal. The last
 * presses keys that must run no command.
 */
#include "tests/app/app_fixture.h"

#include "resources/ids.h"
#include "tests/support/pty.h"

#include <QSignalSpy>
#include <QTest>

namespace {

struct RunState {
    const char* name;
    int idle, running, pauseEnabled, saveEnabled;
    // Expected: Start, Stop, Pause, Save, Open, Comm Port.
    bool start, stop, pause, save, open, commPort;
};

// The second test picks rows by index, 1 for running and 4 for stopped, so new rows belong at the
// end. In each row Start, Open and Comm Port follow idle, while Stop follows running. When paused
// both flags are 1, so Start and Stop are both allowed.
const RunState kStates[] = {
    {"not started", 1, 0, 0, 0, true, false, false, false, true, true},
    {"running", 0, 1, 1, 0, false, true, true, false, false, false},
    {"paused", 1, 1, 0, 0, true, true, false, false, true, true},
    {"paused with the save flag set", 1, 1, 0, 1, true, true, false, true, true, true},
    {"stopped", 1, 0, 0, 1, true, false, false, true, true, true},
    {"dump received", 1, 0, 0, 1, true, false, false, true, true, true},
    {"saved", 1, 0, 0, 0, true, false, false, false, true, true},
};

void SetState(CKeloView* view, const RunState& s) {
    view->m_bIdle = s.idle;
    view->m_bRunning = s.running;
    view->m_bPauseEnabled = s.pauseEnabled;
    view->m_bSaveEnabled = s.saveEnabled;
}

} // namespace

class UpdateRules : public AppTest {};

TEST_F(UpdateRules, RunStatesEnableMenuItemsAndToolbarButtons) {
    Start();
    struct Command {
        int id;
        // A pointer to member lets one loop read a different expected column for each command,
        // through s.*c.expected.
        bool RunState::*expected;
        bool onToolbar;
    };
    const Command commands[] = {
        {ID_RUN_START, &RunState::start, true}, {ID_RUN_STOP, &RunState::stop, true},
        {ID_RUN_PAUSE, &RunState::pause, true}, {ID_FILE_SAVE, &RunState::save, true},
        {ID_FILE_OPEN, &RunState::open, true},  {ID_COMM_PORT, &RunState::commPort, false},
    };
    for (const RunState& s : kStates) {
        SCOPED_TRACE(s.name);
        SetState(View(), s);
        // The flags were written behind the frame's back, so the actions are brought up to date
        // before they are read.
        Frame()->RunUpdatePass();
        for (const Command& c : commands) {
            SCOPED_TRACE(c.id);
            QAction* item = MenuAction(c.id);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->isEnabled(), s.*c.expected);
            QAction* button = ToolbarAction(c.id);
            // Fails both for a missing button and for one that Comm Port should not have.
            ASSERT_EQ(button != nullptr, c.onToolbar);
            if (button) {
                EXPECT_EQ(button->isEnabled(), s.*c.expected);
            }
        }
        // The view modes and the Setup commands have no run-state rule.
        for (int id : {ID_VIEW_BAR, ID_VIEW_LINE, ID_VIEW_TEXT, ID_SAMPLING_1SEC, ID_DB_600OHM,
                       ID_FILE_PRINT, ID_FILE_PRINT_PREVIEW, ID_FILE_PRINT_SETUP, ID_APP_EXIT,
                       ID_APP_ABOUT, ID_HELP_INDEX, ID_HELP_USING}) {
            QAction* item = MenuAction(id);
            ASSERT_NE(item, nullptr) << id;
            EXPECT_TRUE(item->isEnabled()) << id;
        }
        for (int id : {ID_VIEW_BAR, ID_VIEW_LINE, ID_VIEW_TEXT})
            EXPECT_FALSE(MenuAction(id)->isChecked()) << id;
    }
}

TEST_F(UpdateRules, DisabledCommandIsDroppedFromRouterMenuAndKey) {
    Start();
    QSignalSpy executed(Frame(), &CMainFrame::CommandExecuted);
    const RunState& running = kStates[1];
    SetState(View(), running);
    Frame()->RunUpdatePass();

    EXPECT_FALSE(Frame()->Route(ID_FILE_SAVE));
    EXPECT_FALSE(Frame()->Route(ID_RUN_START));
    EXPECT_FALSE(Frame()->Route(ID_COMM_PORT)); // no dialog opens: it would block here
    // Qt ignores trigger() on a disabled action, so this relies on the update pass above.
    MenuAction(ID_RUN_START)->trigger();

    Frame()->activateWindow();
    // Keys sent to an inactive window could be lost, and the zero count below would then pass for
    // the wrong reason.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    QTest::keyClick(Frame(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(Frame(), Qt::Key_O, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_EQ(executed.count(), 0);
    // The state is as it was: nothing ran.
    EXPECT_EQ(View()->m_bIdle, 0);
    EXPECT_EQ(View()->m_bRunning, 1);

    // Once allowed, the same key goes through: the Save dialog opens, and is cancelled.
    SetState(View(), kStates[4]);
    // The answer is queued before the key press because the dialog opens while the key is handled;
    // the empty path stands for Cancel.
    AnswerNextFileDialog(QString());
    QTest::keyClick(Frame(), Qt::Key_S, Qt::ControlModifier);
    ProcessEvents();
    // The signal counts a command that ran, even though its dialog was cancelled.
    ASSERT_EQ(executed.count(), 1);
    EXPECT_EQ(executed.at(0).at(0).toInt(), ID_FILE_SAVE);
    ASSERT_EQ(FileDialogsAsked().size(), 1u);
    EXPECT_TRUE(FileDialogsAsked()[0].save);
    EXPECT_EQ(View()->m_bSaveEnabled, 1) << "a cancelled save changes nothing";
}

TEST_F(UpdateRules, RunCommandsMoveTheStateThroughTheToolbar) {
    TestPty meter;
    // Port counts from zero: 1 selects COM 2, whose path is Device2.
    Start("[COMM]\nPort=1\nDevice2=" + meter.SlavePath() + "\n");
    struct Step {
        int id;
        int idle, running, pauseEnabled, saveEnabled;
    };
    // Each step starts from the flags the one before left. Stop is tried from paused and from
    // running, and the Start between them must clear the save flag again.
    const Step steps[] = {
        {ID_RUN_START, 0, 1, 1, 0}, {ID_RUN_PAUSE, 1, 1, 0, 0}, {ID_RUN_START, 0, 1, 1, 0},
        {ID_RUN_PAUSE, 1, 1, 0, 0}, {ID_RUN_STOP, 1, 0, 0, 1},  {ID_RUN_START, 0, 1, 1, 0},
        {ID_RUN_STOP, 1, 0, 0, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.id);
        QAction* button = ToolbarAction(s.id);
        // No explicit update pass runs between steps, so this also shows that the buttons follow
        // the flags: Pause, disabled at first, must be enabled after Start.
        ASSERT_TRUE(button->isEnabled());
        button->trigger();
        EXPECT_EQ(View()->m_bIdle, s.idle);
        EXPECT_EQ(View()->m_bRunning, s.running);
        EXPECT_EQ(View()->m_bPauseEnabled, s.pauseEnabled);
        EXPECT_EQ(View()->m_bSaveEnabled, s.saveEnabled);
    }
}

TEST_F(UpdateRules, KeysWithoutHandlersDoNothing) {
    Start();
    QSignalSpy executed(Frame(), &CMainFrame::CommandExecuted);
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
        {Qt::Key_C, Qt::ControlModifier},    {Qt::Key_V, Qt::ControlModifier},
        {Qt::Key_X, Qt::ControlModifier},    {Qt::Key_Z, Qt::ControlModifier},
        {Qt::Key_F6, Qt::NoModifier},        {Qt::Key_F6, Qt::ShiftModifier},
        {Qt::Key_Insert, Qt::ShiftModifier}, {Qt::Key_Delete, Qt::ShiftModifier},
        {Qt::Key_W, Qt::ControlModifier},
    };
    for (const auto& [key, mods] : keys)
        QTest::keyClick(Frame(), key, mods);
    ProcessEvents();
    EXPECT_EQ(executed.count(), 0);
    // A window closed by Ctrl+W might not show up as a command, so the views are counted too.
    EXPECT_EQ(Frame()->Views().size(), 1u);
}
