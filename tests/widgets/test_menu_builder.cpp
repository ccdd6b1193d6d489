/*
 * Checks that the menu bars, their labels and the installed accelerators agree with each other.
 * Labels, ids and enabled states are compared with literal expectations, then the key text after a
 * label's tab is looked up in the accelerator table. Last, key presses sent to an active window
 * show that the shortcuts work apart from the menu's own actions. The tests share no state: bars
 * are built anew and actions found by command id.
 */
#include "resources/ids.h"
#include "widgets/menu_builder.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Returns the first match in CommandActions' order, or null when the menu has no such id, so
// callers assert on the result before they use it.
QAction* FindById(const QWidget* menu, int id) {
    for (QAction* a : CommandActions(menu))
        if (CommandId(a) == id)
            return a;
    return nullptr;
}

} // namespace

TEST(MenuBuilder, ActionsCarryLabelsIdsAndStoredStates) {
    std::unique_ptr<QMenuBar> bar(BuildMenuBar(DocumentMenu()));
    const QList<QAction*> top = bar->actions();
    // A wrong count ends the test here, since the loop and top[3] below index the list unchecked.
    ASSERT_EQ(top.size(), 6);
    const char* titles[] = {"&File", "&Run", "&View", "&Setup", "&Window", "&Help"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(top[i]->text(), titles[i]);
        // Titles carry id 0, so a search for a command's id cannot stop at one.
        EXPECT_EQ(CommandId(top[i]), 0);
    }
    // 11 file entries minus 2 separators, 3 run, 4 view and 3 zoom, 15 dB, 6 sampling, port,
    // publish, limits and recording, 4 window, 3 help; the four form buttons in View.
    EXPECT_EQ(CommandActions(bar.get()).size(), 9 + 3 + 4 + 3 + 15 + 6 + 4 + 4 + 3 + 4);

    const struct {
        int id;
        const char* text;
        bool enabled;
    } cases[] = {
        {ID_FILE_OPEN, "&Open...\tCtrl+O", true},
        {ID_FILE_SAVE, "&Save\tCtrl+S", true},
        {ID_APP_EXIT, "E&xit", false},
        {ID_RUN_PAUSE, "Pa&use", true},
        {ID_DB_1000OHM, "1000 Ohm", true},
        {ID_SAMPLING_10SEC, "10 SEC", true},
        {ID_SAMPLE_RANGE, "Sample &Range...", true},
        {ID_APP_ABOUT, "&About ...", true},
    };
    for (const auto& c : cases) {
        QAction* a = FindById(bar.get(), c.id);
        ASSERT_NE(a, nullptr) << c.id;
        EXPECT_EQ(a->text(), c.text) << c.id;
        EXPECT_EQ(a->isEnabled(), c.enabled) << c.id;
        // The key stands in the label as text alone. With a shortcut here as well as on the
        // installed accelerator, Qt would find the key ambiguous and trigger neither action.
        EXPECT_TRUE(a->shortcut().isEmpty()) << c.id;
    }
    QMenu* setup = top[3]->menu();
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->actions()[0]->text(), "&dB");
    EXPECT_EQ(setup->actions()[1]->text(), "Sampling &Time");
    EXPECT_TRUE(setup->actions()[2]->isSeparator());

    std::unique_ptr<QMenuBar> main(BuildMenuBar(MainFrameMenu()));
    QAction* recent = FindById(main.get(), ID_FILE_MRU_FILE1);
    ASSERT_NE(recent, nullptr);
    EXPECT_FALSE(recent->isEnabled());
}

// The key text of every menu label is what Qt writes for the accelerator's key sequence.
TEST(MenuBuilder, KeySequenceTextMatchesMenuText) {
    for (const Accelerator& a : MainAccelerators())
        EXPECT_EQ(ToKeySequence(a).toString(QKeySequence::PortableText).toStdString(),
                  AcceleratorText(a));
    std::unique_ptr<QMenuBar> bar(BuildMenuBar(DocumentMenu()));
    int withKey = 0;
    for (QAction* item : CommandActions(bar.get())) {
        const QString text = item->text();
        const qsizetype tab = text.indexOf('\t');
        if (tab < 0)
            continue;
        ++withKey;
        // A command can have several keys, so one matching pair of id and key text is enough. In
        // "&Save\tCtrl+S" the tab is at 5 and mid(6) gives "Ctrl+S".
        bool found = false;
        for (const Accelerator& a : MainAccelerators())
            found = found ||
                    (a.id == CommandId(item) && ToKeySequence(a).toString() == text.mid(tab + 1));
        EXPECT_TRUE(found) << text.toStdString();
    }
    // The exact count keeps the loop from passing when no label has key text.
    EXPECT_EQ(withKey, 12);
}

TEST(MenuBuilder, AcceleratorsFireWithoutMenuItems) {
    QMainWindow window;
    // The window takes ownership of the bar, so no unique_ptr holds it here.
    window.setMenuBar(BuildMenuBar(DocumentMenu()));
    // Keys of one command share an action: Ctrl with plus and Ctrl with equals below must both
    // trigger the one for ID_VIEW_ZOOM_IN.
    const QList<QAction*> accels = InstallAccelerators(&window, MainAccelerators());
    // Twenty-six keys, twenty-one commands.
    ASSERT_EQ(accels.size(), 21);
    window.show();
    window.activateWindow();
    // Qt gives window shortcuts to the active window, so the key clicks below depend on this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const struct {
        int id;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    } cases[] = {
        {ID_FILE_NEW, Qt::Key_N, Qt::ControlModifier}, // not in menu 3
        {ID_FILE_SAVE, Qt::Key_S, Qt::ControlModifier},
        {ID_EDIT_UNDO, Qt::Key_Backspace, Qt::AltModifier},
        {ID_EDIT_PASTE, Qt::Key_Insert, Qt::ShiftModifier},
        {ID_PREV_PANE, Qt::Key_F6, Qt::ShiftModifier},
        {ID_HELP, Qt::Key_F1, Qt::NoModifier},
        {ID_VIEW_ZOOM_IN, Qt::Key_Plus, Qt::ControlModifier},
        {ID_VIEW_ZOOM_IN, Qt::Key_Equal, Qt::ControlModifier},
        {ID_VIEW_ZOOM_OUT, Qt::Key_Minus, Qt::ControlModifier},
        {ID_VIEW_ZOOM_OUT, Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier},
        {ID_VIEW_ZOOM_IN, Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier},
        {ID_VIEW_ZOOM_RESET, Qt::Key_0, Qt::ControlModifier},
        {ID_WINDOW_NEXT, Qt::Key_Tab, Qt::ControlModifier},
        {IDC_MIN_MAX, Qt::Key_M, Qt::ControlModifier},
        {ID_WINDOW_PREV, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier},
    };
    for (const auto& c : cases) {
        QAction* target = nullptr;
        for (QAction* a : accels)
            if (CommandId(a) == c.id)
                target = a;
        ASSERT_NE(target, nullptr) << c.id;
        // A new spy for each case counts that key press alone; 1 rules out both a dead key and a
        // double trigger.
        QSignalSpy spy(target, &QAction::triggered);
        QTest::keyClick(&window, c.key, c.mods);
        EXPECT_EQ(spy.count(), 1) << c.id;
    }
}
