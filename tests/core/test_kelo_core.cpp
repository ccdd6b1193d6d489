/*
 * Exercises the measurement core through its public fields and commands, with no window and no
 * line. Settings text goes in through TempSettings, LoadSettings or OnCreateState turns it into
 * fields, and OnCommand and SetViewMode change them; the tests then compare the fields, the
 * settings file and what RecordingCore noted as the screen. Where a test uses TempSettings it is
 * created before the core, so that loading and saving work on that text. Many tests first set a
 * field to the opposite of what they expect, so that a call that does nothing fails.
 */
#include "tests/core/recording_core.h"

#include "platform/kelo_settings.h"
#include "resources/ids.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The controls that a view mode shows, hides or blanks as one group.
constexpr int kReadingControls[] = {IDC_VALUE, IDC_UNIT, IDC_AC_MARK, IDC_AUX_VALUE, IDC_AUX_UNIT};

// The six interval check marks as one value, so that a test compares the whole set and notices a
// second mark left on.
struct SamplingFlags {
    int f250, f500, f1, f2, f5, f10;
};

// The values are matched to the fields by position, so this order must stay that of SamplingFlags.
SamplingFlags Flags(const CKeloCore& c) {
    return {c.m_bCheck250mSec, c.m_bCheck500mSec, c.m_bCheck1Sec,
            c.m_bCheck2Sec,    c.m_bCheck5Sec,    c.m_bCheck10Sec};
}

bool operator==(const SamplingFlags& a, const SamplingFlags& b) {
    return a.f250 == b.f250 && a.f500 == b.f500 && a.f1 == b.f1 && a.f2 == b.f2 && a.f5 == b.f5 &&
           a.f10 == b.f10;
}

} // namespace

// Six stored codes stand for intervals and are translated: 40 becomes 38 ticks and checks 2 SEC.
// Any other number in the table is taken as a tick count as it stands, with no check mark, so a
// stored 38 gives the same 38 ticks but checks nothing. A missing or non-numeric value acts like
// code 20, giving 16 ticks and 1 SEC checked, while -3 is kept unchanged.
TEST(KeloCoreLoad, StoredIntervalCodesAreTranslatedAndTickCountsKept) {
    struct Case {
        const char* ini;
        int ticks;
        SamplingFlags flags;
    };
    const std::vector<Case> cases = {
        {"", 16, {0, 0, 1, 0, 0, 0}},
        {"[Sampling Time]\nCurrent=5\n", 4, {1, 0, 0, 0, 0, 0}},
        {"[Sampling Time]\nCurrent=10\n", 8, {0, 1, 0, 0, 0, 0}},
        {"[Sampling Time]\nCurrent=20\n", 16, {0, 0, 1, 0, 0, 0}},
        {"[Sampling Time]\nCurrent=40\n", 38, {0, 0, 0, 1, 0, 0}},
        {"[Sampling Time]\nCurrent=100\n", 86, {0, 0, 0, 0, 1, 0}},
        {"[Sampling Time]\nCurrent=200\n", 172, {0, 0, 0, 0, 0, 1}},
        {"[Sampling Time]\nCurrent=38\n", 38, {0, 0, 0, 0, 0, 0}},
        {"[Sampling Time]\nCurrent=1\n", 1, {0, 0, 0, 0, 0, 0}},
        {"[Sampling Time]\nCurrent=16\n", 16, {0, 0, 0, 0, 0, 0}},
        {"[Sampling Time]\nCurrent=-3\n", -3, {0, 0, 0, 0, 0, 0}},
        {"[Sampling Time]\nCurrent=fast\n", 16, {0, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        TempSettings settings(c.ini);
        RecordingCore core;
        core.LoadSettings();
        EXPECT_EQ(core.m_portParams.m_nSamplingTicks, c.ticks);
        // The ticks live in two places, the port parameters and the line object, and loading has
        // to set both.
        EXPECT_EQ(core.m_com.m_nReloadTicks, c.ticks);
        EXPECT_TRUE(Flags(core) == c.flags);
    }
}

// The reference is kept in ohms and again in kilo-ohms, so 125 gives 0.125. A value that has no
// menu entry, such as 123 or 0, is still taken but leaves every mark off; a missing one gives 600.
TEST(KeloCoreLoad, DbReferenceKiloOhmsAndCheckMark) {
    struct Case {
        const char* ini;
        int ohms;
        float kiloOhms;
        std::int32_t CKeloCore::*checked; // nullptr: none
    };
    const std::vector<Case> cases = {
        {"", 600, 0.6f, &CKeloCore::m_bCheckDb600},
        {"[Db]\nRef=125\n", 125, 0.125f, &CKeloCore::m_bCheckDb125},
        {"[Db]\nRef=1000\n", 1000, 1.0f, &CKeloCore::m_bCheckDb1000},
        {"[Db]\nRef=2\n", 2, 0.002f, &CKeloCore::m_bCheckDb2},
        {"[Db]\nRef=123\n", 123, 0.123f, nullptr},
        {"[Db]\nRef=0\n", 0, 0.0f, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        TempSettings settings(c.ini);
        RecordingCore core;
        core.LoadSettings();
        EXPECT_EQ(core.m_nDbRefOhms, c.ohms);
        // An exact float comparison: the result must be the float nearest to the decimal value,
        // not merely close to it.
        EXPECT_EQ(core.m_fDbRefKOhms, c.kiloOhms);
        const std::int32_t CKeloCore::*all[] = {
            &CKeloCore::m_bCheckDb2,   &CKeloCore::m_bCheckDb4,   &CKeloCore::m_bCheckDb8,
            &CKeloCore::m_bCheckDb16,  &CKeloCore::m_bCheckDb50,  &CKeloCore::m_bCheckDb75,
            &CKeloCore::m_bCheckDb93,  &CKeloCore::m_bCheckDb110, &CKeloCore::m_bCheckDb125,
            &CKeloCore::m_bCheckDb135, &CKeloCore::m_bCheckDb150, &CKeloCore::m_bCheckDb300,
            &CKeloCore::m_bCheckDb600, &CKeloCore::m_bCheckDb900, &CKeloCore::m_bCheckDb1000};
        // With a null c.checked no flag compares equal, so all fifteen are expected to be 0.
        for (auto flag : all)
            EXPECT_EQ(core.*flag, flag == c.checked ? 1 : 0);
    }
}

// The port is stored counting from zero and shown counting from one, so 7 reads COM 8. The
// sampling pane shows the stored display text with its leading blanks, which the quotes in the
// file preserve; no tick count is stored here, so the text does not depend on one.
TEST(KeloCoreLoad, PortIndexGoesToBothCopiesAndThePanes) {
    TempSettings settings("[COMM]\nPort=7\n[Sampling Time]\nUse display=\"  2 SEC\"\n");
    RecordingCore core;
    // OnCreateState loads the settings itself and then fills the panes, so no LoadSettings call is
    // needed before it.
    core.OnCreateState();
    EXPECT_EQ(core.m_portParams.m_nPort, 7);
    EXPECT_EQ(core.m_com.m_nPortIndex, 7);
    EXPECT_EQ(core.panes[ID_INDICATOR_PORT], "COM 8");
    EXPECT_EQ(core.panes[ID_INDICATOR_SAMPLING], "  2 SEC");
    EXPECT_EQ(core.panes[ID_INDICATOR_DBREF], " 600 Ohm");
    EXPECT_EQ(core.panes[ID_INDICATOR_FILE], "NONAME");
    // Loading writes nothing.
    EXPECT_EQ(settings.Read(), "[COMM]\nPort=7\n[Sampling Time]\nUse display=\"  2 SEC\"\n");
}

TEST(KeloCoreCreate, ResetsRangeViewModeAndPageLength) {
    TempSettings settings;
    RecordingCore core;
    // Values that differ from the expected ones, so that the checks below prove a reset and not
    // just the state after construction.
    core.m_nViewMode = 3;
    core.m_bDumpShown = 1;
    core.m_nRangeStart = 7;
    core.m_nRangeEnd = 9;
    core.m_com.m_bSampleDue = 1;
    core.OnCreateState();
    EXPECT_EQ(core.m_nViewMode, 0);
    EXPECT_EQ(core.m_bDumpShown, 0);
    EXPECT_EQ(core.m_nRangeStart, 0);
    EXPECT_EQ(core.m_nRangeEnd, 500);
    EXPECT_EQ(core.m_nLinesPerPage, 45u);
    EXPECT_EQ(core.m_com.m_bSampleDue, 0);
}

// Each command must update the ohms, the kilo-ohms, the settings file, the text control, the pane
// and the check marks together. The loop relies on the fifteen command ids being consecutive and
// in the order of the ohms table: i = 4 is ID_DB_2OHM + 4 and stands for 50.
TEST(KeloCoreSetup, EachDbReferenceCommandSetsItsValueTextAndSingleCheck) {
    const int ohms[] = {2, 4, 8, 16, 50, 75, 93, 110, 125, 135, 150, 300, 600, 900, 1000};
    TempSettings settings;
    RecordingCore core;
    core.LoadSettings();
    // The reference text control is written only while dB is on, so without this the texts check
    // below would fail.
    core.m_bDb = 1;
    for (int i = 0; i < 15; ++i) {
        const int id = ID_DB_2OHM + i;
        SCOPED_TRACE(id);
        core.OnCommand(id);
        EXPECT_EQ(core.m_nDbRefOhms, ohms[i]);
        // Divides as double and narrows once; dividing in float might round differently and break
        // the exact comparison.
        EXPECT_EQ(core.m_fDbRefKOhms, static_cast<float>(ohms[i] / 1000.0));
        // The default of -1 is no valid reference, so a key that was not written cannot pass.
        EXPECT_EQ(Profile::GetInt("Db", "Ref", -1), ohms[i]);
        EXPECT_EQ(core.texts[IDC_DB_REF_TEXT], std::to_string(ohms[i]) + " OHM");
        char pane[16];
        // The number is padded to four places, giving "   2 Ohm", " 600 Ohm" and "1000 Ohm".
        std::snprintf(pane, sizeof pane, "%4d Ohm", ohms[i]);
        EXPECT_EQ(core.panes[ID_INDICATOR_DBREF], pane);
        int checked = 0;
        // Asks every command of the group, not just the chosen one, because the previous mark has
        // to be cleared as the new one is set.
        for (int other = ID_DB_2OHM; other <= ID_DB_1000OHM; ++other) {
            CCmdUI ui;
            ASSERT_TRUE(core.OnUpdateCommand(other, ui));
            EXPECT_TRUE(ui.enabled);
            checked += ui.checked ? 1 : 0;
            EXPECT_EQ(ui.checked, other == id);
        }
        EXPECT_EQ(checked, 1);
    }
}

TEST(KeloCoreSetup, DbReferenceTextIsLeftAloneWhileDbIsOff) {
    TempSettings settings;
    RecordingCore core;
    core.OnCommand(ID_DB_50OHM);
    // Uses count, since operator[] would create the entry whose absence is being checked.
    EXPECT_EQ(core.texts.count(IDC_DB_REF_TEXT), 0u);
    EXPECT_EQ(core.m_nDbRefOhms, 50);
}

// The sampling marks and the dB marks are two separate groups: choosing in one clears the old mark
// of that group only.
TEST(KeloCoreSetup, SamplingCommandsLeaveDbChecksAndDbCommandsLeaveSamplingChecks) {
    TempSettings settings;
    RecordingCore core;
    core.LoadSettings(); // 1 SEC and 600 Ohm checked
    core.OnCommand(ID_SAMPLING_5SEC);
    EXPECT_EQ(core.m_bCheckDb600, 1);
    core.OnCommand(ID_DB_8OHM);
    EXPECT_EQ(core.m_bCheck5Sec, 1);
    EXPECT_EQ(core.m_bCheck1Sec, 0);
    EXPECT_EQ(core.m_bCheckDb600, 0);
}

TEST(KeloCoreSetup, SamplingCommandLeavesTheRunningCountdown) {
    TempSettings settings;
    RecordingCore core;
    // A countdown already under way keeps its 11 ticks when the interval changes; the command
    // replaces only the reload value, here with 4.
    core.m_com.m_nSampleCountdown = 11;
    core.OnCommand(ID_SAMPLING_250MSEC);
    EXPECT_EQ(core.m_com.m_nSampleCountdown, 11);
    EXPECT_EQ(core.m_com.m_nReloadTicks, 4);
}

// The one-tick command has no check mark or pane text of its own, so the 2 SEC mark, pane and
// stored display text stay from the command before it while the tick count becomes 1.
TEST(KeloCoreSetup, OneTickCommandChangesOnlyTheTicksAndCurrent) {
    TempSettings settings;
    RecordingCore core;
    core.OnCreateState();
    core.OnCommand(ID_SAMPLING_2SEC);
    // Drops what creation and the 2 SEC command wrote, so that an empty map later means the
    // one-tick command wrote no pane.
    core.panes.clear();
    core.OnCommand(ID_SAMPLING_1TICK);
    EXPECT_EQ(core.m_portParams.m_nSamplingTicks, 1);
    EXPECT_EQ(core.m_com.m_nReloadTicks, 1);
    EXPECT_EQ(core.m_bCheck2Sec, 1);
    EXPECT_TRUE(core.panes.empty());
    // Comparing the whole file also shows that no other key was written.
    EXPECT_EQ(settings.Read(), "[Sampling Time]\nCurrent=1\nUse display=\"  2 SEC\"\n");
}

// Mode 1 shows the reading controls and blanks their texts, and modes 2 to 4 hide them without
// touching the texts. Any other number, such as 7 or -1, leaves the controls alone and ends with
// view mode 0 and the dump flag off.
TEST(KeloCoreViewMode, ModesShowOrHideTheReadingControls) {
    struct Case {
        int mode;
        int viewMode;
        int dumpShown;
        bool touched;
        bool shown;
    };
    const std::vector<Case> cases = {
        {1, 1, 0, true, true},    {2, 2, 1, true, false},  {3, 3, 0, true, false},
        {4, 4, 0, true, false},   {0, 0, 0, false, false}, {7, 0, 0, false, false},
        {-1, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        RecordingCore core;
        // Set beforehand so that a 0 afterwards comes from SetViewMode; only mode 2 ends with the
        // flag still on.
        core.m_bDumpShown = 1;
        core.SetViewMode(c.mode);
        EXPECT_EQ(core.m_nViewMode, c.viewMode);
        EXPECT_EQ(core.m_bDumpShown, c.dumpShown);
        for (int id : kReadingControls) {
            // Has to come before the operator[] below, which would add the missing id and hide a
            // control that was never told anything.
            EXPECT_EQ(core.shown.count(id), c.touched ? 1u : 0u);
            if (c.touched) {
                EXPECT_EQ(core.shown[id], c.shown);
            }
            EXPECT_EQ(core.texts.count(id), c.mode == 1 ? 1u : 0u);
            if (c.mode == 1) {
                EXPECT_EQ(core.texts[id], " ");
            }
        }
    }
}

// OnDraw draws what the mode calls for and sets the pending flag in every mode, even 0 and 1,
// which draw nothing. RedrawIfPending then draws once more and clears the flag, but only in modes
// 2 to 4. The expected 2 is therefore one drawing from the repaint and one from the first idle
// call.
TEST(KeloCoreViewMode, DrawingFollowsTheModeAndTheIdleRedrawRunsOnce) {
    struct Case {
        int mode;
        int dumps;
        int charts;
    };
    const std::vector<Case> cases = {{0, 0, 0}, {1, 0, 0}, {2, 2, 0}, {3, 0, 2}, {4, 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        RecordingCore core;
        core.SetViewMode(c.mode);
        core.OnDraw(); // the repaint
        EXPECT_EQ(core.m_bRedrawPending, 1);
        core.RedrawIfPending(); // the idle tick after it
        core.RedrawIfPending(); // and the one after that draws nothing
        EXPECT_EQ(core.dumpDrawings, c.dumps);
        EXPECT_EQ(core.chartDrawings, c.charts);
        const bool drawingMode = c.mode >= 2;
        // In modes 0 and 1 the flag stays set, since there was no drawing to clear it.
        EXPECT_EQ(core.m_bRedrawPending, drawingMode ? 0 : 1);
    }
}

// The same through the tick: an idle tick (not started, stopped or after a dump) draws once
// after a repaint in the dump and chart modes, and a paused tick never does.
TEST(KeloCoreViewMode, IdleTicksDoTheExtraDrawing) {
    RecordingCore core;
    core.SetViewMode(2);
    core.OnDraw();
    ASSERT_EQ(core.dumpDrawings, 1);
    // Five ticks where one would do, to show that the count stops at 2 and does not grow with each
    // tick.
    for (int i = 0; i < 5; ++i)
        core.OnTimer();
    EXPECT_EQ(core.dumpDrawings, 2);
    EXPECT_EQ(core.m_bRedrawPending, 0);

    // The same core goes on in chart mode. Its pending flag was cleared above, so the 1 expected
    // at the end must come from the OnDraw below.
    core.SetViewMode(3);
    core.m_bRunning = 1; // paused: m_bIdle 1, m_bPauseEnabled 0
    core.OnDraw();
    for (int i = 0; i < 5; ++i)
        core.OnTimer();
    EXPECT_EQ(core.chartDrawings, 1) << "only the repaint's own drawing";
    // The paused ticks leave the request standing and do not drop it.
    EXPECT_EQ(core.m_bRedrawPending, 1);
}

TEST(KeloCoreViewMode, TextCommandClearsTheAreaAndShowsBlankReadings) {
    RecordingCore core;
    // Starts from a chart mode, where the reading controls are hidden, so that the command has to
    // bring them back.
    core.SetViewMode(3);
    core.OnCommand(ID_VIEW_TEXT);
    // The counts cover SetViewMode and the command together, so the area is cleared and
    // invalidated once in all.
    EXPECT_EQ(core.graphClears, 1);
    EXPECT_EQ(core.invalidations, 1);
    EXPECT_EQ(core.fonts[IDC_VALUE], KeloFont::Value);
    EXPECT_EQ(core.m_nViewMode, 1);
    for (int id : kReadingControls) {
        EXPECT_EQ(core.texts[id], " ");
        EXPECT_TRUE(core.shown[id]);
    }
}

// OK copies the number to both port fields, the pane and the file, even when nothing was clicked
// and the port stays 7. Cancel leaves all of them as they were although the dialog handed back 3.
// Port 0 is a real choice and shows as COM 1; with no stored port the dialog opens on 1.
TEST(KeloCoreCommPort, OkWritesTheChoiceAndCancelChangesNothing) {
    struct Case {
        const char* ini;
        bool ok;
        int click;
        int opened;
        int port;
        const char* pane; // nullptr: not rewritten
        const char* file;
    };
    const std::vector<Case> cases = {
        {"", true, 3, 1, 3, "COM 4", "[COMM]\nPort=3\n"},
        {"", false, 3, 1, 1, nullptr, ""},
        {"[COMM]\nPort=7\n", true, -1, 7, 7, "COM 8", "[COMM]\nPort=7\n"},
        {"[COMM]\nPort=2\n", true, 0, 2, 0, "COM 1", "[COMM]\nPort=0\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        TempSettings settings(c.ini);
        RecordingCore core;
        // LoadSettings and not OnCreateState, which would write the port pane itself and spoil the
        // check that a cancelled dialog writes none.
        core.LoadSettings();
        core.dialogAnswer = c.ok;
        core.dialogChoice = c.click;
        core.OnCommand(ID_COMM_PORT);
        EXPECT_EQ(core.dialogOpenedWith, c.opened);
        EXPECT_EQ(core.m_portParams.m_nPort, c.port);
        EXPECT_EQ(core.m_com.m_nPortIndex, c.port);
        EXPECT_EQ(core.panes.count(ID_INDICATOR_PORT), c.pane ? 1u : 0u);
        if (c.pane) {
            EXPECT_EQ(core.panes[ID_INDICATOR_PORT], c.pane);
        }
        // The whole file is compared, so a cancelled dialog with no stored settings must leave it
        // empty.
        EXPECT_EQ(settings.Read(), c.file);
    }
}

TEST(KeloCoreRouting, HandlesItsOwnCommandsOnly) {
    RecordingCore core;
    // These are only asked through OnUpdateCommand, because OnCommand would carry them out. The
    // sampling and dB groups are represented by their first and last ids.
    const int own[] = {ID_RUN_START,
                       ID_RUN_STOP,
                       ID_RUN_PAUSE,
                       IDC_REL,
                       IDC_PEAK_HOLD,
                       IDC_MIN_MAX,
                       IDC_DB,
                       ID_VIEW_BAR,
                       ID_VIEW_LINE,
                       ID_VIEW_TEXT,
                       ID_LOGIC_DUMP,
                       ID_SAMPLE_RANGE,
                       ID_SAMPLING_1TICK,
                       ID_COMM_PORT,
                       ID_FILE_OPEN,
                       ID_FILE_SAVE,
                       ID_FILE_PRINT,
                       ID_FILE_PRINT_PREVIEW,
                       ID_SAMPLING_250MSEC,
                       ID_SAMPLING_10SEC,
                       ID_DB_2OHM,
                       ID_DB_1000OHM};
    for (int id : own) {
        CCmdUI ui;
        EXPECT_TRUE(core.OnUpdateCommand(id, ui)) << id;
    }
    const int others[] = {ID_FILE_NEW,  ID_APP_EXIT,  ID_APP_ABOUT,        ID_HELP_INDEX,
                          ID_EDIT_COPY, ID_NEXT_PANE, ID_FILE_PRINT_SETUP, 32776,
                          32799,        32802,        ID_FILE_MRU_FILE1,   0};
    // A command the core does not own must be refused by both calls, so that the two agree on what
    // belongs to it.
    for (int id : others) {
        CCmdUI ui;
        EXPECT_FALSE(core.OnUpdateCommand(id, ui)) << id;
        EXPECT_FALSE(core.OnCommand(id)) << id;
    }
}

namespace {

// A core whose screen notes each dialog and file command it is asked for.
class AskingCore : public RecordingCore {
public:
    // Kept in order and with repeats, so comparing it with a one-entry list proves exactly one
    // request of the right kind.
    std::vector<std::string> asked;
    bool RunCommPortDialog(int&) override { return Ask("port"); }
    bool RunSampleRangeDialog(int&, int&) override { return Ask("range"); }
    bool RunLimitsDialog(LimitSettings&) override { return Ask("limits"); }
    void OnFileOpen() override { Ask("open"); }
    void OnFileSave() override { Ask("save"); }
    void OnFileExportCsv() override { Ask("csv"); }
    void OnFilePrint() override { Ask("print"); }
    void OnFilePrintPreview() override { Ask("preview"); }

private:
    // Returns false, the answer of a cancelled dialog, so a handler has nothing to apply after
    // asking.
    bool Ask(const char* what) {
        asked.emplace_back(what);
        return false;
    }
};

} // namespace

// Three tables cover three kinds of command: those that ask for a dialog or a file action, those
// that change the view mode, and those that switch on a derived figure. A fresh core for each row
// keeps one command's effects out of the next check.
TEST(KeloCoreRouting, EachCommandReachesItsOwnHandler) {
    TempSettings settings;
    const struct {
        int id;
        const char* asked;
    } dialogs[] = {{ID_COMM_PORT, "port"},      {ID_SAMPLE_RANGE, "range"},
                   {ID_SETUP_LIMITS, "limits"}, {ID_FILE_OPEN, "open"},
                   {ID_FILE_SAVE, "save"},      {ID_FILE_EXPORT_CSV, "csv"},
                   {ID_FILE_PRINT, "print"},    {ID_FILE_PRINT_PREVIEW, "preview"}};
    for (const auto& d : dialogs) {
        AskingCore core;
        EXPECT_TRUE(core.OnCommand(d.id)) << d.id;
        EXPECT_EQ(core.asked, std::vector<std::string>{d.asked}) << d.id;
    }
    const struct {
        int id;
        int mode;
    } views[] = {{ID_VIEW_TEXT, 1}, {ID_LOGIC_DUMP, 2}, {ID_VIEW_LINE, 3}, {ID_VIEW_BAR, 4}};
    for (const auto& v : views) {
        RecordingCore core;
        // Begins in a mode other than the target, 3 for the text view and 1 for the others, so the
        // command itself must make the change.
        core.SetViewMode(v.mode == 1 ? 3 : 1);
        core.m_bDumpShown = 1; // a dump came, so the dump display has one to show
        EXPECT_TRUE(core.OnCommand(v.id)) << v.id;
        EXPECT_EQ(core.m_nViewMode, v.mode) << v.id;
    }
    const struct {
        int id;
        std::int32_t DerivedFigures::*flag;
    } toggles[] = {{IDC_REL, &DerivedFigures::m_bRel},
                   {IDC_PEAK_HOLD, &DerivedFigures::m_bPeakHold},
                   {IDC_MIN_MAX, &DerivedFigures::m_bMinMax},
                   {IDC_DB, &DerivedFigures::m_bDb}};
    // From a new core with all four flags off, one command must set its own flag and leave the
    // other three at 0, which catches two commands wired to the same flag.
    for (const auto& t : toggles) {
        RecordingCore core;
        EXPECT_TRUE(core.OnCommand(t.id)) << t.id;
        for (const auto& other : toggles)
            EXPECT_EQ(core.*other.flag, other.id == t.id ? 1 : 0) << t.id << " " << other.id;
    }
}

// For each command the flag it depends on is set one way and the other flags the opposite way, so
// a rule that reads the wrong flag gives the wrong answer. Both values are tried.
TEST(KeloCoreRouting, EachUpdateRuleReadsItsOwnFlag) {
    const struct {
        int id;
        std::int32_t CKeloCore::*flag;
    } rules[] = {
        {ID_RUN_START, &CKeloCore::m_bIdle},         {ID_RUN_STOP, &CKeloCore::m_bRunning},
        {ID_RUN_PAUSE, &CKeloCore::m_bPauseEnabled}, {ID_COMM_PORT, &CKeloCore::m_bIdle},
        {ID_FILE_OPEN, &CKeloCore::m_bIdle},         {ID_FILE_SAVE, &CKeloCore::m_bSaveEnabled}};
    for (const auto& r : rules) {
        for (const std::int32_t on : {0, 1}) {
            RecordingCore core;
            for (const auto& other : rules)
                core.*other.flag = 1 - on;
            // Must follow the loop above: m_bIdle serves three of the rules, so the loop may just
            // have set this very flag to the opposite value.
            core.*r.flag = on;
            CCmdUI ui;
            // Starts as the opposite of the expected answer, so OnUpdateCommand has to write it.
            ui.enabled = on == 0;
            EXPECT_TRUE(core.OnUpdateCommand(r.id, ui)) << r.id;
            EXPECT_EQ(ui.enabled, on == 1) << r.id;
        }
    }
    // Commands without a rule of their own are enabled whatever the run state.
    for (const int id : {IDC_REL, ID_VIEW_LINE, ID_SAMPLE_RANGE, ID_SETUP_LIMITS, ID_FILE_PRINT}) {
        RecordingCore core;
        core.m_bIdle = 0;
        core.m_bRunning = 1;
        CCmdUI ui;
        // Starting from false shows that the core leaves the answer untouched; starting from true
        // could not tell that from enabling the command.
        ui.enabled = false;
        EXPECT_TRUE(core.OnUpdateCommand(id, ui)) << id;
        EXPECT_FALSE(ui.enabled) << id << ": no rule leaves the answer as it was";
    }
}
