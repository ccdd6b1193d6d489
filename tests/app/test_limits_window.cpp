// Limits through the window: a script of the simulator played on the meter's pty crossing the
// band both ways, over range and across a function change; the reading's colour, the limit pane
// and its count; the recording's limit column; the band on the chart; Setup > Limits... with its
// refusals; bad limits in the settings file.
#include "tests/app/run_fixture.h"

#include "acquisition/limit_settings.h"
#include "datafiles/recording.h"
#include "platform/kelo_settings.h"
#include "resources/ids.h"
#include "tools/kelo-meter/meter_script.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <sstream>

namespace {

// DCV must lie from 4.75 to 5.25 and OHM from 990 to 1010, the 1.01k being typed with a prefix.
// ACV is left out on purpose, for the case of a function without limits.
constexpr char kLimits[] = "[Limits]\nEnabled=1\nDCV Low=4.75\nDCV High=5.25\nOHM Low=990\n"
                           "OHM High=1.01k\n";

// The reading's colour when there is no verdict on it.
const QColor kBlack(0, 0, 0);

// Joins a pty playing the meter to the running program. A test calls StartWith(), then StartRun(),
// then Play() as often as it likes; each frame played is one tick, so pane, count and recording
// can be checked after any of them.
class LimitsWindow : public RunTest {
protected:
    // The pty is made first because its slave path goes into the settings that Start() reads.
    void StartWith(const std::string& more) {
        m_meter = std::make_unique<TestPty>();
        Start("[COMM]\nPort=1\nDevice2=" + m_meter->SlavePath() + "\n" + more);
        // With the view's own timer stopped, ticks come from Play() alone. A stray one between two
        // frames would make the results depend on timing.
        View()->killTimer(View()->TickTimerId());
    }
    // Plays the frames of a kelo-meter script, one tick each.
    void Play(const std::string& script) {
        // The simulator's own parser reads the script, and a repeat line comes through as a step's
        // count. A step of another kind than a frame fails the test, as there is nothing here to
        // play it with.
        const kelosim::ParsedScript parsed = kelosim::ParseScript(script);
        ASSERT_FALSE(parsed.error) << parsed.error->message;
        for (const kelosim::ScriptStep& step : parsed.steps) {
            ASSERT_EQ(step.kind, kelosim::ScriptStep::Kind::Frame);
            for (long i = 0; i < step.count; ++i)
                SendAndTick(step.bytes);
        }
    }
    QColor ValueColour() const {
        return View()->Item(IDC_VALUE)->palette().color(QPalette::WindowText);
    }
    QString PaneText() const { return View()->LimitPane()->text(); }
    // isHidden() asks about the pane itself, whereas isVisible() would also be false if a parent
    // were not shown.
    bool PaneShown() const { return !View()->LimitPane()->isHidden(); }
    // Reads the recording through to its last row and returns what follows the last comma: a row
    // ending in ",high" gives "high", and one ending in a bare comma gives "", meaning no verdict.
    // It relies on each row being in the file by the time it is read.
    std::string LastRecordedLimit() const {
        std::ifstream in(View()->Recorder()->Path());
        std::string row, last;
        while (std::getline(in, row))
            last = row;
        return last.substr(last.rfind(',') + 1);
    }
};

// What must hold after one frame. The count is the running total since Start, not the frame's own
// share, and a null recorded skips the look at the recording, while "" demands an empty limit
// column.
struct Step {
    const char* script; // one frame of kelo-meter's script
    const char* pane;   // "" : hidden
    bool out;
    long count;
    const char* recorded;
};

TEST_F(LimitsWindow, AScriptCrossingTheBandOverRangeAndAFunctionChange) {
    StartWith(kLimits);
    StartRun();
    EXPECT_FALSE(PaneShown());
    // The rows build on each other and cannot be reordered. Both ends belong to the band, so 5.25
    // is IN. The count grows with each logged reading outside, not with each crossing: 4.60 and
    // 4.70 make 2. OHM is compared in ohms: 0.980 KOHM is 980, below 990, and 1.011 KOHM is 1011,
    // above 1010.
    const Step steps[] = {
        // The first frame of a run starts its log; the second is the first logged.
        {"frame B \"  5.00\" \" VDC\"", "", false, 0, nullptr},
        {"frame B \"  5.00\" \" VDC\"", "IN", false, 0, "in"},
        {"frame B \"  4.60\" \" VDC\"", "LOW", true, 1, "low"},
        {"frame B \"  4.70\" \" VDC\"", "LOW", true, 2, "low"},
        {"frame B \"  5.25\" \" VDC\"", "IN", false, 2, "in"},
        {"frame B \"  5.40\" \" VDC\"", "HIGH", true, 3, "high"},
        {"frame B \"  4.90\" \" VDC\"", "IN", false, 3, "in"},
        {"frame B \" 39.99\" \" VDC\"", "HIGH", true, 4, "high"},
        // A change of function is not shown, so the pane stays with the reading on the screen;
        // OHM then has limits of its own, typed in kilo-ohms.
        {"frame E \" 1.000\" \"KOHM\"", "HIGH", true, 4, "high"},
        {"frame E \" 1.000\" \"KOHM\"", "IN", false, 4, "in"},
        {"frame E \" 0.980\" \"KOHM\"", "LOW", true, 5, "low"},
        {"frame E \" 1.011\" \"KOHM\"", "HIGH", true, 6, "high"},
        // ACV has none: the form is as without limits.
        {"frame A \" 230.0\" \" VAC\"", "HIGH", true, 6, "high"},
        {"frame A \" 230.1\" \" VAC\"", "", false, 6, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.script);
        Play(s.script);
        EXPECT_EQ(PaneShown(), *s.pane != '\0');
        if (*s.pane) {
            EXPECT_EQ(PaneText(), s.pane);
            EXPECT_EQ(View()->LimitCount()->text(), QString("out: %1").arg(s.count));
            EXPECT_FALSE(View()->LimitCount()->isHidden());
            EXPECT_EQ(ValueColour(), s.out ? QColor(210, 0, 0) : QColor(0, 0, 170));
            const QString said = View()->LimitPane()->accessibleDescription();
            // A screen reader cannot see the colour, so the description has to put the verdict in
            // words.
            EXPECT_TRUE(said.contains(s.out ? (PaneText() == "LOW" ? "below" : "above") : "within"))
                << said.toStdString();
            EXPECT_EQ(View()->LimitPane()->accessibleName(), "Limits");
        } else {
            EXPECT_EQ(ValueColour(), kBlack);
            EXPECT_TRUE(View()->LimitCount()->isHidden());
        }
        if (s.recorded) {
            EXPECT_EQ(LastRecordedLimit(), s.recorded);
        }
    }
    // Export CSV judges the list's lines against the limits in force: ACV's have none.
    const std::string csv = m_settings->DataHome() + "/export.csv";
    // The list now holds ACV readings, so each row must end in the comma before an empty limit
    // column.
    ASSERT_TRUE(View()->Core().ExportCsvFile(csv));
    std::ifstream exported(csv);
    std::string row;
    int rows = 0;
    while (std::getline(exported, row))
        if (++rows > 1) {
            EXPECT_NE(row.find(",ACV,0,"), std::string::npos) << row;
            EXPECT_TRUE(row.ends_with(",V,AC,")) << row;
        }
    // One row for the heading and one for each line of the list; this also catches an empty
    // export, on which the loop above would check nothing.
    EXPECT_EQ(rows, 1 + View()->Core().LogLineCount());
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    StartRun();
    // The first frame only starts the log, so three frames give two rows: 1000 is in, and 1020 is
    // above 1010. The first word, "limit", is the heading's last column.
    Play("frame E \" 1.000\" \"KOHM\"\nframe E \" 1.000\" \"KOHM\"\nframe E \" 1.020\" \"KOHM\"\n");
    ASSERT_TRUE(View()->Core().ExportCsvFile(csv));
    std::ifstream again(csv);
    std::vector<std::string> words;
    while (std::getline(again, row))
        words.push_back(row.substr(row.rfind(',') + 1));
    EXPECT_EQ(words, (std::vector<std::string>{"limit", "in", "high"}));
    // The count is of this run: Start begins it again.
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    StartRun();
    Play("frame B \"  5.00\" \" VDC\"\nframe B \"  5.60\" \" VDC\"\n");
    EXPECT_EQ(PaneText(), "HIGH");
    EXPECT_EQ(View()->LimitCount()->text(), "out: 1");
    // The text after << is evaluated only if the check fails, and then there is a first message to
    // show.
    EXPECT_TRUE(m_messages.empty()) << m_messages[0];
}

TEST_F(LimitsWindow, WithLimitsOffTheFormIsAsWithout) {
    StartWith("[Limits]\nEnabled=0\nDCV Low=4.75\nDCV High=5.25\n");
    StartRun();
    // With limits on, 5.60 and 39.99 would both be HIGH. The OVER on the form belongs to the
    // reading itself and stays with limits off.
    Play("frame B \"  5.00\" \" VDC\"\nframe B \"  5.60\" \" VDC\"\nframe B \" 39.99\" \" VDC\"\n");
    EXPECT_FALSE(PaneShown());
    EXPECT_TRUE(View()->LimitCount()->isHidden());
    EXPECT_EQ(ValueColour(), kBlack);
    EXPECT_EQ(View()->ItemText(IDC_VALUE), "OVER");
    EXPECT_EQ(LastRecordedLimit(), "");
}

TEST_F(LimitsWindow, TheLineChartDrawsTheBandAndTheTextModeShowsThePaneAgain) {
    StartWith(kLimits);
    StartRun();
    Play("frame B \"  5.00\" \" VDC\"\nrepeat 5\nframe B \"  4.90\" \" VDC\"\n");
    // Counts the pixels of exactly the band's red, which differs from the red of an outside
    // reading, 210. Graph() is asked anew on each call, so the count is of the chart as it is
    // then.
    auto redPixels = [this] {
        int red = 0;
        const QImage& g = Graph();
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x)
                red += QColor(g.pixel(x, y)) == QColor(220, 0, 0);
        return red;
    };
    ASSERT_TRUE(Frame()->Route(ID_VIEW_LINE));
    EXPECT_FALSE(PaneShown()) << "the chart shows the band instead";
    EXPECT_GT(redPixels(), 100);
    ASSERT_TRUE(Frame()->Route(ID_VIEW_TEXT));
    EXPECT_FALSE(PaneShown()) << "no reading shown yet, so no verdict";
    EXPECT_EQ(ValueColour(), kBlack);
    // A verdict comes with a reading, so one more frame is needed after the return to text mode
    // before the pane can show.
    Play("frame B \"  4.90\" \" VDC\"\n");
    EXPECT_TRUE(PaneShown());
    // Off in the dialog: the chart has no band.
    OnModal([](QWidget* modal) {
        modal->findChild<QCheckBox*>("limitsOn")->setChecked(false);
        QTest::mouseClick(modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    ASSERT_TRUE(Frame()->Route(ID_SETUP_LIMITS));
    EXPECT_FALSE(PaneShown());
    EXPECT_EQ(ValueColour(), kBlack);
    ASSERT_TRUE(Frame()->Route(ID_VIEW_LINE));
    EXPECT_EQ(redPixels(), 0);
}

// Fields are named by end and function, as in low_DCV. The check is an EXPECT because a function
// that returns a value cannot use ASSERT.
QLineEdit* Edit(QWidget* dialog, const char* name) {
    auto* edit = dialog->findChild<QLineEdit*>(name);
    EXPECT_NE(edit, nullptr) << name;
    return edit;
}

// Clicks the button instead of calling accept(), so that the dialog's own checks run and can
// refuse.
void PressOk(QWidget* dialog) {
    QTest::mouseClick(dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                      Qt::LeftButton);
}

TEST_F(LimitsWindow, TheDialogRefusesBadLimitsWithASentenceAndKeepsValuesWhenOff) {
    Start("[COMM]\nPort=1\n");
    const std::string before = SettingsText();
    struct Bad {
        const char* field;
        const char* text;
        const char* sentence;
    };
    const Bad bad[] = {
        {"low_DCV", "5.5", "DCV: the low limit \"5.5\" is above the high limit \"5.25\"."},
        {"low_DCV", "4,75",
         "DCV, low limit: \"4,75\" is not a number: write the decimal point as "
         "a point, as in 4.75."},
        {"low_DCV", "fast",
         "DCV, low limit: \"fast\" is not a number. Write it as 4.75, 990, 1k "
         "or 10m."},
        {"high_OHM", "1 V", "OHM, high limit: \"1 V\" is in V, but this field takes \u03a9."},
        {"high_OHM", "2q",
         "OHM, high limit: \"2q\" has an unknown prefix or unit \"q\". The "
         "prefixes are n, u (or \u00b5), m, k and M."},
    };
    // Checks in a handler that never ran would pass unnoticed; this proves that it got to its end.
    bool sawAll = false;
    OnModal([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), "Limits");
        EXPECT_FALSE(modal->findChild<QCheckBox*>("limitsOn")->isChecked());
        EXPECT_FALSE(modal->findChild<QCheckBox*>("limitsBeep")->isChecked()) << "off by default";
        auto* error = modal->findChild<QLabel*>("limitsError");
        for (const Bad& b : bad) {
            SCOPED_TRACE(b.text);
            // Each round first puts good values back, so that one field alone is wrong and the
            // sentence can only be about it. The high limit of 5.25 is also what makes 5.5 too
            // high a low limit.
            Edit(modal, "low_DCV")->setText("4.75");
            Edit(modal, "high_DCV")->setText("5.25");
            Edit(modal, "high_OHM")->setText("");
            Edit(modal, b.field)->setText(b.text);
            PressOk(modal);
            EXPECT_TRUE(modal->isVisible()) << "refused: the dialog stays";
            EXPECT_FALSE(error->isHidden());
            EXPECT_EQ(error->text().toStdString(), b.sentence);
            EXPECT_EQ(modal->focusWidget(), Edit(modal, b.field)) << "the field to put right";
        }
        modal->findChild<QCheckBox*>("limitsOn")->setChecked(true);
        Edit(modal, "low_DCV")->setText("4.75");
        // Blanks at the ends and the field's own unit are accepted. The file gets "5.25 V",
        // trimmed but otherwise as typed, while the band in force holds the number 5.25.
        Edit(modal, "high_DCV")->setText(" 5.25 V ");
        Edit(modal, "low_OHM")->setText("990");
        Edit(modal, "high_OHM")->setText("1.01k");
        Edit(modal, "high_mADC")->setText("20m");
        sawAll = true;
        PressOk(modal);
    });
    ASSERT_TRUE(Frame()->Route(ID_SETUP_LIMITS));
    ASSERT_TRUE(sawAll);
    // The new section is added after the old text, which stays as it was, and fields left empty
    // get no line.
    EXPECT_EQ(SettingsText(), before + "\n[Limits]\nEnabled=1\nDCV Low=4.75\nDCV High=5.25 V\n"
                                       "OHM Low=990\nOHM High=1.01k\nmADC High=20m\n");
    EXPECT_EQ(View()->Core().m_limitWatch.InForce().bands[1], (LimitBand{4.75, 5.25}));

    // Off keeps the values, in the file and in the dialog the next time.
    OnModal([](QWidget* modal) {
        EXPECT_TRUE(modal->findChild<QCheckBox*>("limitsOn")->isChecked());
        EXPECT_EQ(Edit(modal, "high_OHM")->text(), "1.01k");
        modal->findChild<QCheckBox*>("limitsOn")->setChecked(false);
        PressOk(modal);
    });
    ASSERT_TRUE(Frame()->Route(ID_SETUP_LIMITS));
    // The default of -1 tells a written 0 from a missing entry.
    EXPECT_EQ(Profile::GetInt("Limits", "Enabled", -1), 0);
    EXPECT_EQ(Profile::GetString("Limits", "OHM High", ""), "1.01k");
    Restart();
    OnModal([](QWidget* modal) {
        EXPECT_FALSE(modal->findChild<QCheckBox*>("limitsOn")->isChecked());
        EXPECT_EQ(Edit(modal, "low_DCV")->text(), "4.75");
        EXPECT_EQ(Edit(modal, "high_mADC")->text(), "20m");
        qobject_cast<QDialog*>(modal)->reject();
    });
    // Taken after the restart, so that the comparison covers the cancelled dialog alone.
    const std::string kept = SettingsText();
    ASSERT_TRUE(Frame()->Route(ID_SETUP_LIMITS));
    EXPECT_EQ(SettingsText(), kept) << "Cancel writes nothing";
}

TEST_F(LimitsWindow, BadLimitsInTheFileAreToldOnceAtStartAndTheRestHolds) {
    // Two kinds of fault beside a good pair: OHM's limits are each readable but in the wrong
    // order, 2000 above 1000, and ACV's is in the wrong unit.
    const std::string limits = "[Limits]\nEnabled=1\nDCV Low=4.75\nDCV High=5.25\n"
                               "OHM Low=2k\nOHM High=1k\nACV High=250 A\n";
    StartWith(limits);
    const std::string file = SettingsText();
    StartRun();
    ASSERT_EQ(m_messages.size(), 1u);
    // Both sentences are looked for in the same message, as a single one has to report all that is
    // wrong.
    EXPECT_NE(m_messages[0].find("OHM: the low limit \"2k\" is above the high limit \"1k\"."),
              std::string::npos)
        << m_messages[0];
    EXPECT_NE(m_messages[0].find("ACV, high limit: \"250 A\" is in A, but this field takes V."),
              std::string::npos)
        << m_messages[0];
    Play("frame B \"  5.00\" \" VDC\"\nframe B \"  5.60\" \" VDC\"\n");
    EXPECT_EQ(PaneText(), "HIGH") << "DCV's limits hold";
    // 1500 lies below the low limit of 2000 and above the high one of 1000, so if either were
    // still in force there would be a verdict. Two frames are sent because the first after a
    // change of function is not shown.
    Play("frame E \" 1.500\" \"KOHM\"\nframe E \" 1.500\" \"KOHM\"\n");
    EXPECT_FALSE(PaneShown()) << "OHM's were ignored";
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    StartRun();
    EXPECT_EQ(m_messages.size(), 1u) << "once";
    EXPECT_EQ(SettingsText(), file) << "nothing in the file changes";
    // The dialog shows the file's texts, so that nothing typed is lost; OK refuses them.
    OnModal([](QWidget* modal) {
        EXPECT_EQ(Edit(modal, "low_OHM")->text(), "2k");
        PressOk(modal);
        EXPECT_TRUE(modal->isVisible());
        qobject_cast<QDialog*>(modal)->reject();
    });
    ASSERT_TRUE(Frame()->Route(ID_SETUP_LIMITS));
    EXPECT_EQ(SettingsText(), file);
}

} // namespace
