/*
 * Triggers the sampling and reference commands as menu items or by routed id, then compares their
 * effects in four places: the settings file, the view's core, the status panes and the check
 * marks. Some tests restart the application to see which effects come back from the file. The last
 * two use a settings file that cannot be updated, where a choice must still hold for the run and
 * be reported once per command. Comparisons of the whole file text also catch keys that a command
 * should not have written.
 */
#include "tests/app/app_fixture.h"

#include "platform/kelo_settings.h"
#include "resources/ids.h"

#include <QSignalSpy>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

class SetupCommands : public AppTest {};

TEST_F(SetupCommands, SamplingItemsWriteTicksAndDisplayText) {
    // ticks serves as file text and, through stoi, as the expected number. display and stored
    // differ where the text begins with a blank: "  1 SEC" stands in quotes in the file, "250
    // mSEC" does not, and reading the profile gives both back without quotes.
    struct Case {
        int id;
        const char* ticks;
        const char* display;
        const char* stored; // as it stands in the file
    };
    const Case cases[] = {
        {ID_SAMPLING_250MSEC, "4", "250 mSEC", "250 mSEC"},
        {ID_SAMPLING_500MSEC, "8", "500 mSEC", "500 mSEC"},
        {ID_SAMPLING_1SEC, "16", "  1 SEC", "\"  1 SEC\""},
        {ID_SAMPLING_2SEC, "38", "  2 SEC", "\"  2 SEC\""},
        {ID_SAMPLING_5SEC, "86", "  5 SEC", "\"  5 SEC\""},
        {ID_SAMPLING_10SEC, "172", " 10 SEC", "\" 10 SEC\""},
    };
    Start();
    QSignalSpy executed(Frame(), &CMainFrame::CommandExecuted);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.display);
        QAction* item = MenuAction(c.id);
        ASSERT_NE(item, nullptr);
        // Clearing the spy makes the count cover this choice alone.
        executed.clear();
        item->trigger();
        EXPECT_EQ(executed.count(), 1) << "a submenu choice runs its command once";
        // The whole file is compared, so a later choice has to replace the two keys of the earlier
        // one and not add to them.
        EXPECT_EQ(SettingsText(), std::string("[Sampling Time]\nCurrent=") + c.ticks +
                                      "\nUse display=" + c.stored + "\n");
        EXPECT_EQ(Profile::GetString("Sampling Time", "Use display", ""), c.display);
        EXPECT_EQ(View()->Core().m_com.m_nReloadTicks, std::stoi(c.ticks));
        EXPECT_EQ(Pane(ID_INDICATOR_SAMPLING), c.display);
        Frame()->RunUpdatePass();
        for (const Case& other : cases) {
            EXPECT_EQ(MenuAction(other.id)->isChecked(), other.id == c.id) << other.id;
            // Unchecked items show no box at all, as on the old platform.
            EXPECT_EQ(MenuAction(other.id)->isCheckable(), other.id == c.id) << other.id;
        }
    }
}

TEST_F(SetupCommands, TwoSecondsSurvivesARestartWithoutACheckMark) {
    Start();
    MenuAction(ID_SAMPLING_2SEC)->trigger();
    EXPECT_EQ(Profile::GetInt("Sampling Time", "Current", 0), 38);
    EXPECT_EQ(Profile::GetString("Sampling Time", "Use display", ""), "  2 SEC");
    // The file holds 38, and at start-up that value matches no sampling item, so the rate and the
    // pane text return but the check mark does not. Within the run that made the choice, the item
    // is checked.
    Restart();
    Frame()->RunUpdatePass();
    EXPECT_EQ(View()->Core().m_com.m_nReloadTicks, 38);
    EXPECT_EQ(Pane(ID_INDICATOR_SAMPLING), "  2 SEC");
    for (int id : {ID_SAMPLING_250MSEC, ID_SAMPLING_500MSEC, ID_SAMPLING_1SEC, ID_SAMPLING_2SEC,
                   ID_SAMPLING_5SEC, ID_SAMPLING_10SEC})
        EXPECT_FALSE(MenuAction(id)->isChecked()) << id;
}

// The one-tick command changes the rate and leaves the display text alone. After 500 mSEC and then
// one tick, the link reloads with 1 while the pane, the stored text and the check mark still say
// 500 mSEC.
TEST_F(SetupCommands, HiddenOneTickCommandWritesOnlyCurrent) {
    Start("[Sampling Time]\nCurrent=86\nUse display=\"  5 SEC\"\n");
    MenuAction(ID_SAMPLING_500MSEC)->trigger();
    EXPECT_TRUE(Frame()->Route(ID_SAMPLING_1TICK));
    EXPECT_EQ(SettingsText(), "[Sampling Time]\nCurrent=1\nUse display=500 mSEC\n");
    EXPECT_EQ(View()->Core().m_com.m_nReloadTicks, 1);
    EXPECT_EQ(Pane(ID_INDICATOR_SAMPLING), "500 mSEC");
    EXPECT_TRUE(MenuAction(ID_SAMPLING_500MSEC)->isChecked());
}

TEST_F(SetupCommands, DbItemsWriteTheReferenceAndRestartKeepsItChecked) {
    const int ohms[] = {2, 4, 8, 16, 50, 75, 93, 110, 125, 135, 150, 300, 600, 900, 1000};
    Start();
    // The loop needs the reference ids to be consecutive and in the order of ohms: i = 6 gives the
    // seventh id, which must stand for 93 ohms.
    for (int i = 0; i < 15; ++i) {
        const int id = ID_DB_2OHM + i;
        SCOPED_TRACE(ohms[i]);
        MenuAction(id)->trigger();
        EXPECT_EQ(SettingsText(), "[Db]\nRef=" + std::to_string(ohms[i]) + "\n");
        char pane[16];
        // The number is padded to four places, so 75 gives "  75 Ohm" and 1000 gives "1000 Ohm".
        // Either takes 8 characters and a terminator, well within the 16 bytes.
        std::snprintf(pane, sizeof pane, "%4d Ohm", ohms[i]);
        EXPECT_EQ(Pane(ID_INDICATOR_DBREF), pane);
        for (int other = ID_DB_2OHM; other <= ID_DB_1000OHM; ++other)
            EXPECT_EQ(MenuAction(other)->isChecked(), other == id) << other;
        EXPECT_TRUE(MenuAction(ID_SAMPLING_1SEC)->isChecked());
    }
    MenuAction(ID_DB_93OHM)->trigger();
    Restart();
    Frame()->RunUpdatePass();
    EXPECT_TRUE(MenuAction(ID_DB_93OHM)->isChecked());
    EXPECT_EQ(Pane(ID_INDICATOR_DBREF), "  93 Ohm");
    EXPECT_EQ(View()->Core().m_fDbRefKOhms, 0.093f);
}

TEST_F(SetupCommands, DbReferenceTextFollowsWhileDbIsOn) {
    Start();
    View()->Core().m_bDb = 1;
    MenuAction(ID_DB_150OHM)->trigger();
    EXPECT_EQ(View()->ItemText(IDC_DB_REF_TEXT), "150 OHM");
    // With the flag off, choosing 16 ohms must leave the reference text as it was, so the old "150
    // OHM" is the expected result here.
    View()->Core().m_bDb = 0;
    MenuAction(ID_DB_16OHM)->trigger();
    EXPECT_EQ(View()->ItemText(IDC_DB_REF_TEXT), "150 OHM");
}

TEST_F(SetupCommands, WorkInEveryRunState) {
    Start();
    // The run state is set straight into the core's flags, so no meter or port is needed. The
    // update pass then gets its chance to disable the items before they are examined.
    View()->Core().m_bIdle = 0;
    View()->Core().m_bRunning = 1;
    View()->Core().m_bPauseEnabled = 1;
    Frame()->RunUpdatePass();
    EXPECT_TRUE(MenuAction(ID_SAMPLING_10SEC)->isEnabled());
    EXPECT_TRUE(MenuAction(ID_DB_1000OHM)->isEnabled());
    EXPECT_TRUE(Frame()->Route(ID_SAMPLING_10SEC));
    EXPECT_TRUE(Frame()->Route(ID_DB_1000OHM));
    EXPECT_EQ(Pane(ID_INDICATOR_SAMPLING), " 10 SEC");
    EXPECT_EQ(Pane(ID_INDICATOR_DBREF), "1000 Ohm");
}

TEST_F(SetupCommands, ADamagedSettingsFileIsLeftAndTheChoicesHoldForTheRun) {
    // Zero-filled blocks after a power cut, with the device mapping behind them.
    const std::string damaged = std::string("[COMM]\nPort=1\n") + std::string(300, '\0') +
                                "\nDevice2=/dev/ttyUSB0\n[Db]\nRef=600\n";
    Start(damaged);
    EXPECT_EQ(Profile::GetString("COMM", "Device2", ""), "/dev/ttyUSB0");
    MenuAction(ID_SAMPLING_2SEC)->trigger();
    MenuAction(ID_DB_50OHM)->trigger();
    EXPECT_EQ(SettingsText(), damaged);
    // Once for each command, however many keys it writes.
    const std::string notUpdated = "The settings file " + m_settings->Path() +
                                   " could not be updated: it holds a NUL byte in line 3. The "
                                   "choice holds for this run only.";
    EXPECT_EQ(m_messages, (std::vector<std::string>{notUpdated, notUpdated}));
    EXPECT_EQ(View()->Core().m_com.m_nReloadTicks, 38);
    EXPECT_EQ(Pane(ID_INDICATOR_SAMPLING), "  2 SEC");
    EXPECT_EQ(View()->Core().m_nDbRefOhms, 50);
    EXPECT_EQ(Pane(ID_INDICATOR_DBREF), "  50 Ohm");
    Frame()->RunUpdatePass();
    EXPECT_TRUE(MenuAction(ID_SAMPLING_2SEC)->isChecked());
    EXPECT_TRUE(MenuAction(ID_DB_50OHM)->isChecked());
}

TEST_F(SetupCommands, AFileThatCannotBeRewrittenIsToldOnceForEachCommand) {
    // The settings object supplies a unique path, and a folder beside it takes the place of the
    // file. KELO_INI must name the folder before Start(), which reads the settings and reports the
    // first failure.
    m_settings = std::make_unique<TempSettings>();
    const std::string folder = m_settings->Path() + ".d";
    std::filesystem::create_directory(folder);
    setenv("KELO_INI", folder.c_str(), 1);
    Start();
    ASSERT_EQ(m_messages, std::vector<std::string>{"The settings file " + folder +
                                                   " cannot be read: it is a folder. The "
                                                   "defaults are used."});
    const std::string notUpdated = "The settings file " + folder +
                                   " could not be updated: it is a folder. The choice holds "
                                   "for this run only.";
    // The mix covers a command with two keys, commands with one, and a repeated choice. An ASSERT
    // inside a lambda leaves just that lambda, so the loop still goes on to count the messages.
    const struct {
        const char* name;
        std::function<void()> command;
    } commands[] = {
        {"2 SEC, two keys", [&] { MenuAction(ID_SAMPLING_2SEC)->trigger(); }},
        {"50 Ohm", [&] { MenuAction(ID_DB_50OHM)->trigger(); }},
        {"one tick", [&] { ASSERT_TRUE(Frame()->Route(ID_SAMPLING_1TICK)); }},
        {"recording", [&] { ASSERT_TRUE(Frame()->Route(ID_RECORDING)); }},
        {"2 SEC again", [&] { MenuAction(ID_SAMPLING_2SEC)->trigger(); }},
    };
    // The count starts at 1 because of the message from start-up, and each command must raise it
    // by exactly one.
    std::size_t told = m_messages.size();
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        c.command();
        ASSERT_EQ(m_messages.size(), told + 1);
        EXPECT_EQ(m_messages.back(), notUpdated);
        told = m_messages.size();
    }
    // The choices hold for the run.
    EXPECT_EQ(View()->Core().m_com.m_nReloadTicks, 38);
    EXPECT_EQ(Pane(ID_INDICATOR_SAMPLING), "  2 SEC");
    EXPECT_EQ(Pane(ID_INDICATOR_DBREF), "  50 Ohm");
    Stop();
    EXPECT_EQ(m_messages.size(), told) << "nothing more at exit";
    // An empty folder shows that the failed updates left no temporary or partial file inside it.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}
