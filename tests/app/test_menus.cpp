/*
 * Starts the application and compares its menu bars, popups, accelerators, prompts and recent file
 * entries with the tables and texts they should come from. ExpectMenuBarMatches and the recursive
 * ExpectMenuMatches walk a built menu beside its MenuEntry table, while Popup finds one top-level
 * menu by title. A test calls Start first, optionally with settings text, then works through
 * Frame() and MenuAction(). Emitting aboutToShow by hand runs what a popup does on opening,
 * without showing it. Tests of what is stored call Stop before they read the settings back.
 */
#include "tests/app/app_fixture.h"

#include "platform/kelo_settings.h"
#include "resources/accelerators.h"
#include "resources/ids.h"
#include "resources/menus.h"
#include "widgets/display_text.h"
#include "widgets/menu_builder.h"

#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

namespace {

// Compares the built popup with its table entry by entry: kind, label and id.
void ExpectMenuMatches(const QMenu* menu, std::span<const MenuEntry> entries) {
    const QList<QAction*> actions = menu->actions();
    // The loop indexes the actions by table position, so a size mismatch must end the comparison
    // here. A fatal failure leaves only this call; the caller goes on with its next entry.
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(entries.size()))
        << menu->title().toStdString();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const MenuEntry& e = entries[i];
        QAction* a = actions[static_cast<qsizetype>(i)];
        // A null label is replaced by a word here, because the trace needs a real string.
        SCOPED_TRACE(e.label ? e.label : "separator");
        switch (e.kind) {
        case MenuKind::Separator:
            EXPECT_TRUE(a->isSeparator());
            break;
        case MenuKind::Popup:
            // Fatal, because the recursion below dereferences the submenu.
            ASSERT_NE(a->menu(), nullptr);
            EXPECT_EQ(a->text(), FromWin1253(e.label));
            ExpectMenuMatches(a->menu(), e.Children());
            break;
        case MenuKind::Item:
            EXPECT_EQ(a->text(), FromWin1253(e.label));
            EXPECT_EQ(CommandId(a), e.id);
            // The key text is only part of the label, after a tab. The keys themselves are read
            // from the frame's own actions in the accelerator test; a second action with the same
            // shortcut would make the key ambiguous in Qt, and neither would trigger.
            EXPECT_TRUE(a->shortcut().isEmpty());
            break;
        }
    }
}

void ExpectMenuBarMatches(const QMenuBar* bar, std::span<const MenuEntry> entries) {
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), static_cast<qsizetype>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QAction* a = actions[static_cast<qsizetype>(i)];
        // Each top-level entry must carry a popup; the table's kind is not looked at on this
        // level.
        ASSERT_NE(a->menu(), nullptr);
        EXPECT_EQ(a->text(), FromWin1253(entries[i].label));
        ExpectMenuMatches(a->menu(), entries[i].Children());
    }
}

// The title is compared whole, mnemonic included, so "&File" matches and "File" does not. Returns
// null when no title matches.
QMenu* Popup(const QMenuBar* bar, const QString& title) {
    for (QAction* a : bar->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

} // namespace

class Menus : public AppTest {};

TEST_F(Menus, DocumentMenuWhileAWindowExistsAndMainMenuOtherwise) {
    Start();
    EXPECT_EQ(Frame()->MenuShown(), IDR_KELOTYPE);
    ExpectMenuBarMatches(Frame()->menuBar(), DocumentMenu());
    // Spot checks of labels as the user reads them, mnemonic and key text included.
    EXPECT_EQ(MenuAction(ID_FILE_OPEN)->text(), "&Open...\tCtrl+O");
    EXPECT_EQ(MenuAction(ID_RUN_STOP)->text(), "Sto&p");
    EXPECT_EQ(MenuAction(ID_APP_ABOUT)->text(), "&About ...");
    EXPECT_EQ(MenuAction(ID_HELP_INDEX)->text(), "&Read Me");

    // Switches the bar by hand while the document window stays open. MenuAction then finds the
    // items of the new bar: ID_HELP_INDEX reads "&Read Me" before this call and "&Index" after it.
    Frame()->ShowMenu(IDR_MAINFRAME);
    ExpectMenuBarMatches(Frame()->menuBar(), MainFrameMenu());
    EXPECT_EQ(MenuAction(ID_FILE_NEW)->text(), "&New\tCtrl+N");
    EXPECT_EQ(MenuAction(ID_HELP_INDEX)->text(), "&Index");
}

TEST_F(Menus, ExitIsEnabledOnceThePopupOpens) {
    Start();
    QAction* exitItem = MenuAction(ID_APP_EXIT);
    exitItem->setEnabled(false); // as stored
    QMenu* file = Popup(Frame()->menuBar(), "&File");
    ASSERT_NE(file, nullptr);
    // The slots run directly inside the emit, so the item can be checked on the next line without
    // an event loop.
    emit file->aboutToShow();
    EXPECT_TRUE(exitItem->isEnabled());
}

TEST_F(Menus, RecentFileStaysGreyedWhileTheListIsEmpty) {
    Start();
    Frame()->ShowMenu(IDR_MAINFRAME);
    QMenu* file = Popup(Frame()->menuBar(), "&File");
    emit file->aboutToShow();
    QAction* recent = MenuAction(ID_FILE_MRU_FILE1);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->text(), "Recent File");
    EXPECT_FALSE(recent->isEnabled());
    // An empty list leaves one greyed placeholder under the first id and no action at all under
    // the second.
    EXPECT_EQ(MenuAction(ID_FILE_MRU_FILE2), nullptr);
}

TEST_F(Menus, RecentFilesAndPreviewPagesAreReadAtStartAndWrittenAtExit) {
    const std::string ini = "[Recent File List]\nFile1=/data/bench/a.kvd\n"
                            "File2=/home/someone/measurements/2024/very-long-folder/b.kvd\n"
                            "[Settings]\nPreviewPages=2\n";
    Start(ini);
    EXPECT_EQ(m_app->m_recentFiles.size(), 2);
    EXPECT_EQ(m_app->m_nNumPreviewPages, 2);
    Frame()->ShowMenu(IDR_MAINFRAME);
    QMenu* file = Popup(Frame()->menuBar(), "&File");
    emit file->aboutToShow();
    // The label is the position as mnemonic, then the path. The long second path is cut to "..."
    // and its file name in the label only; the full path must still come back from the settings
    // after exit.
    EXPECT_EQ(MenuAction(ID_FILE_MRU_FILE1)->text(), "&1 /data/bench/a.kvd");
    EXPECT_TRUE(MenuAction(ID_FILE_MRU_FILE1)->isEnabled());
    ASSERT_NE(MenuAction(ID_FILE_MRU_FILE2), nullptr);
    EXPECT_EQ(MenuAction(ID_FILE_MRU_FILE2)->text(), "&2 .../b.kvd");
    // Empties the settings while the program runs, so the values read after Stop can only have
    // been written at exit, not left over from the start.
    m_settings->Write("");
    Stop();
    EXPECT_EQ(Profile::GetString("Recent File List", "File1", ""), "/data/bench/a.kvd");
    EXPECT_EQ(Profile::GetString("Recent File List", "File2", ""),
              "/home/someone/measurements/2024/very-long-folder/b.kvd");
    EXPECT_EQ(Profile::GetString("Recent File List", "File3", "none"), "none");
    EXPECT_EQ(Profile::GetInt("Settings", "PreviewPages", 0), 2);
}

TEST_F(Menus, RecentFileNamesAreBytesAndGoBackUnchanged) {
    // Names from a Latin-1 system and from a UTF-8 one, side by side.
    Start("[Recent File List]\nFile1=/data/caf\xe9.kvd\nFile2=/data/\xc3\xa9t\xc3\xa9.kvd\n");
    ASSERT_EQ(m_app->m_recentFiles.size(), 2);
    Frame()->ShowMenu(IDR_MAINFRAME);
    emit Popup(Frame()->menuBar(), "&File")->aboutToShow();
    EXPECT_EQ(MenuAction(ID_FILE_MRU_FILE2)->text(),
              QString::fromUtf8("&2 /data/\xc3\xa9t\xc3\xa9.kvd"));
    m_settings->Write("");
    Stop();
    // Compares the stored bytes exactly. A lone 0xE9 is not valid UTF-8, so a name passed through
    // a UTF-8 decoder and back would not return as the same byte.
    EXPECT_EQ(SettingsText(), "[Recent File List]\nFile1=/data/caf\xe9.kvd\n"
                              "File2=/data/\xc3\xa9t\xc3\xa9.kvd\n");
}

TEST_F(Menus, PreviewPagesOfZeroIsNotWritten) {
    Start();
    m_app->m_nNumPreviewPages = 0;
    Stop();
    // The settings were empty at the start, so an empty text also shows that exit wrote no recent
    // file entries.
    EXPECT_EQ(SettingsText(), "");
}

TEST_F(Menus, AcceleratorsAreTheWindowsKeys) {
    Start();
    // Pairs of command and key, not a map, because one command may have several keys.
    std::vector<std::pair<int, QKeySequence>> installed;
    for (QAction* a : Frame()->actions())
        for (const QKeySequence& key : a->shortcuts())
            installed.emplace_back(CommandId(a), key);
    std::vector<std::pair<int, QKeySequence>> expected;
    for (const Accelerator& accel : MainAccelerators())
        expected.emplace_back(accel.id, ToKeySequence(accel));
    // The order of the actions and of the table does not matter, so both lists are sorted by id
    // and then by key text. A missing, extra or doubled key still makes them differ.
    auto byText = [](const auto& a, const auto& b) {
        return std::make_pair(a.first, a.second.toString()) <
               std::make_pair(b.first, b.second.toString());
    };
    std::sort(installed.begin(), installed.end(), byText);
    std::sort(expected.begin(), expected.end(), byText);
    EXPECT_EQ(installed, expected);
}

TEST_F(Menus, CtrlNOpensASecondWindowWithItsOwnState) {
    Start();
    CKeloView* first = View();
    // Puts the first window into a running state, the opposite of what the second is expected to
    // start with, so any state shared between them would show.
    first->Core().m_bIdle = 0;
    first->Core().m_bRunning = 1;
    first->Core().m_bPauseEnabled = 1;
    Frame()->activateWindow();
    // Qt delivers a shortcut only in the active window; a key sent before activation would open
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    QTest::keyClick(Frame(), Qt::Key_N, Qt::ControlModifier);
    ProcessEvents();
    ASSERT_EQ(Frame()->Views().size(), 2u);
    CKeloView* second = View();
    ASSERT_NE(second, first);
    EXPECT_EQ(second->Core().m_bIdle, 1);
    EXPECT_EQ(second->Core().m_bRunning, 0);
    EXPECT_NE(second->TickTimerId(), 0);
    // Two nonzero, different ids mean that both views have a timer running at the same time.
    EXPECT_NE(second->TickTimerId(), first->TickTimerId());
    EXPECT_EQ(second->parentWidget()->windowTitle(), " 2");
    // The update rules read the active window's flags.
    Frame()->RunUpdatePass();
    // The first window is still flagged as running, so Start enabled and Stop disabled can only
    // follow from the second window's flags.
    EXPECT_TRUE(MenuAction(ID_RUN_START)->isEnabled());
    EXPECT_FALSE(MenuAction(ID_RUN_STOP)->isEnabled());
}

TEST_F(Menus, BarLineAndTextAreEnabledInEveryState) {
    Start();
    // Runs through 2 x 2 x 2 x 2 x 5 = 80 combinations. None of them may grey or tick the four
    // items, not even the item of the view mode in use.
    for (int idle : {0, 1})
        for (int running : {0, 1})
            for (int pause : {0, 1})
                for (int save : {0, 1})
                    for (int mode : {0, 1, 2, 3, 4}) {
                        View()->Core().m_bIdle = idle;
                        View()->Core().m_bRunning = running;
                        View()->Core().m_bPauseEnabled = pause;
                        View()->Core().m_bSaveEnabled = save;
                        View()->Core().m_nViewMode = mode;
                        Frame()->RunUpdatePass();
                        for (int id : {ID_VIEW_BAR, ID_VIEW_LINE, ID_VIEW_TEXT, ID_SAMPLE_RANGE}) {
                            EXPECT_TRUE(MenuAction(id)->isEnabled()) << id;
                            EXPECT_FALSE(MenuAction(id)->isChecked()) << id;
                        }
                    }
}

TEST_F(Menus, HighlightedItemShowsItsPromptAndIdleTextAfterwards) {
    Start();
    struct Case {
        int id;
        const char* prompt;
    };
    // The last three commands have no prompt and follow one that has, so highlighting them must
    // clear the line instead of leaving the previous text.
    const Case cases[] = {
        {ID_FILE_OPEN, "Open an existing document"},
        {ID_FILE_SAVE, "Save the active document"},
        {ID_FILE_PRINT_PREVIEW, "Display full pages"},
        {ID_APP_EXIT, "Quit the application; prompts to save documents"},
        {ID_HELP_USING, "Display instructions about how to use help"},
        {ID_APP_ABOUT, "Display program information, version number and copyright"},
        {ID_SAMPLE_RANGE, "Choose the log lines that the chart shows and prints"},
        {ID_RUN_START, ""},
        {ID_DB_600OHM, ""},
        {ID_COMM_PORT, ""},
    };
    EXPECT_EQ(Frame()->PromptText(), "For Help, press F1");
    Frame()->show();
    ProcessEvents();
    // Taken after the window is shown and its events are handled, when the layout has settled.
    const QSize size = Frame()->size();
    for (const Case& c : cases) {
        QAction* a = MenuAction(c.id);
        ASSERT_NE(a, nullptr) << c.id;
        a->hover();
        EXPECT_EQ(Frame()->PromptText(), c.prompt) << c.id;
        ProcessEvents();
        // A long prompt is clipped; the window keeps its size.
        EXPECT_EQ(Frame()->size(), size) << c.id;
    }
    QMenu* file = Popup(Frame()->menuBar(), "&File");
    // popup() returns at once, unlike exec(), so the menu can be opened and closed in a row.
    // Closing it is what brings the idle text back.
    file->popup(QPoint(10, 10));
    file->hide();
    ProcessEvents();
    EXPECT_EQ(Frame()->PromptText(), "For Help, press F1");
}

TEST_F(Menus, AnotherPopupOpeningClearsThePromptOfTheLast) {
    Start();
    MenuAction(ID_FILE_PRINT)->hover();
    EXPECT_EQ(Frame()->PromptText(), "Print the active document");
    QMenu* run = Popup(Frame()->menuBar(), "&Run");
    emit run->aboutToShow(); // the user moved on to Run; nothing in it is highlighted yet
    // The prompt is empty and not the idle text, because a menu is still in use.
    EXPECT_EQ(Frame()->PromptText(), "");
}

TEST_F(Menus, RecentFileListEndsAtItsFirstGapAndExitAddsNothing) {
    // File1 is missing, so reading ends before File2 and the list stays empty.
    Start("[Recent File List]\nFile2=/data/b.kvd\n");
    Frame()->ShowMenu(IDR_MAINFRAME);
    QMenu* file = Popup(Frame()->menuBar(), "&File");
    emit file->aboutToShow();
    EXPECT_EQ(MenuAction(ID_FILE_MRU_FILE1)->text(), "Recent File");
    EXPECT_FALSE(MenuAction(ID_FILE_MRU_FILE1)->isEnabled());
    Stop();
    EXPECT_EQ(Profile::GetString("Recent File List", "File1", "none"), "none");
    // The settings are not emptied before exit here, so the entry behind the gap must survive
    // untouched.
    EXPECT_EQ(Profile::GetString("Recent File List", "File2", ""), "/data/b.kvd");
}

TEST_F(Menus, ToolbarAndStatusBarItemsToggleTheBars) {
    Start();
    Frame()->ShowMenu(IDR_MAINFRAME);
    for (int id : {ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR}) {
        SCOPED_TRACE(id);
        QWidget* bar = id == ID_VIEW_TOOLBAR ? static_cast<QWidget*>(Frame()->ToolBar())
                                             : static_cast<QWidget*>(Frame()->StatusBar());
        // The check marks are brought up to date by an update pass before the first look at them.
        Frame()->RunUpdatePass();
        EXPECT_TRUE(MenuAction(id)->isChecked());
        MenuAction(id)->trigger();
        EXPECT_FALSE(bar->isVisible());
        EXPECT_FALSE(MenuAction(id)->isChecked());
        // Route takes the same command past the menu item; the item's check mark must follow all
        // the same, with no further update pass.
        EXPECT_TRUE(Frame()->Route(id));
        EXPECT_TRUE(bar->isVisible());
        EXPECT_TRUE(MenuAction(id)->isChecked());
    }
}
