/*
 * Drives the program's dialogs as a user would, clicking their real widgets, and checks what is
 * left behind in the core, the status pane and the settings file. Most tests hand a handler to
 * OnModal and then issue the command with Route; the handler runs while the dialog is up and must
 * close it, because the command does not return until then. Locals captured by the handler carry
 * what it saw back to the checks after the command. Other tests build a dialog directly and show
 * it without a modal loop, so they can inspect it in line.
 */
#include "tests/app/app_fixture.h"

#include "app/about_dlg.h"
#include "app/comm_port_dlg.h"
#include "app/message_sink.h"
#include "resources/ids.h"
#include "widgets/display_text.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The order matters: the position in this array is the zero-based port index. The states {false,
// true, false, false} therefore mean index 1, which the pane shows as "COM 2".
constexpr int kRadios[] = {IDC_COM1, IDC_COM2, IDC_COM3, IDC_COM4};

// The cast gives null for an id that is not a radio button, and callers use the result unchecked,
// so pass only ids from kRadios.
QRadioButton* Radio(CCommPortDlg* dlg, int id) {
    return qobject_cast<QRadioButton*>(dlg->Item(id));
}

std::vector<bool> RadioStates(CCommPortDlg* dlg) {
    std::vector<bool> states;
    for (int id : kRadios)
        states.push_back(Radio(dlg, id)->isChecked());
    return states;
}

} // namespace

class Dialogs : public AppTest {};

TEST_F(Dialogs, CasesOfOpeningChoosingAndLeaving) {
    enum class Leave { Ok, Cancel, Escape };
    struct Case {
        const char* name;
        // Settings text in place before the program starts. With an empty text the port index
        // starts at 1.
        const char* ini;
        // Radio states expected on opening, before any click.
        std::vector<bool> shown;
        int click; // radio to click, -1 none
        Leave leave;
        // Zero-based index expected after the dialog closes; the pane text is one higher, so 7
        // goes with "COM 8".
        int port;
        const char* pane;
        // Whole settings text expected afterwards. Cancelling on empty settings leaves them empty:
        // the default index is not written out.
        const char* file;
    };
    // Cancel and Escape must both drop a click already made. Indexes 7 and -1 match no radio, so
    // none is checked; OK without a click then keeps 7 as it is, while clicking COM1 replaces -1
    // with 0.
    const Case cases[] = {
        {"default, COM4 and OK",
         "",
         {false, true, false, false},
         IDC_COM4,
         Leave::Ok,
         3,
         "COM 4",
         "[COMM]\nPort=3\n"},
        {"cancel after a click",
         "",
         {false, true, false, false},
         IDC_COM3,
         Leave::Cancel,
         1,
         "COM 2",
         ""},
        {"escape after a click",
         "[COMM]\nPort=0\n",
         {true, false, false, false},
         IDC_COM4,
         Leave::Escape,
         0,
         "COM 1",
         "[COMM]\nPort=0\n"},
        {"index 7, OK without a click",
         "[COMM]\nPort=7\n",
         {false, false, false, false},
         -1,
         Leave::Ok,
         7,
         "COM 8",
         "[COMM]\nPort=7\n"},
        {"index -1, COM1 and OK",
         "[COMM]\nPort=-1\n",
         {false, false, false, false},
         IDC_COM1,
         Leave::Ok,
         0,
         "COM 1",
         "[COMM]\nPort=0\n"},
        {"COM3, OK without a click",
         "[COMM]\nPort=2\n",
         {false, false, true, false},
         -1,
         Leave::Ok,
         2,
         "COM 3",
         "[COMM]\nPort=2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before Start, so that the program finds this case's port when it comes up.
        m_settings = std::make_unique<TempSettings>(c.ini);
        Start();
        std::vector<bool> shown;
        QString caption;
        OnModal([&](QWidget* modal) {
            auto* dlg = qobject_cast<CCommPortDlg*>(modal);
            // An unexpected dialog is closed rather than left open, which would block the command;
            // the empty caption then fails the check below.
            if (!dlg) {
                modal->close();
                return;
            }
            caption = dlg->windowTitle();
            // Read before the click, so it shows what the settings selected and not what the case
            // chooses.
            shown = RadioStates(dlg);
            if (c.click >= 0)
                QTest::mouseClick(Radio(dlg, c.click), Qt::LeftButton);
            switch (c.leave) {
            case Leave::Ok:
                QTest::mouseClick(qobject_cast<QPushButton*>(dlg->Item(IDOK)), Qt::LeftButton);
                break;
            case Leave::Cancel:
                QTest::mouseClick(qobject_cast<QPushButton*>(dlg->Item(IDCANCEL)), Qt::LeftButton);
                break;
            case Leave::Escape:
                QTest::keyClick(dlg, Qt::Key_Escape);
                break;
            }
        });
        EXPECT_TRUE(Frame()->Route(ID_COMM_PORT));
        EXPECT_EQ(caption, "COMM PORT SET");
        EXPECT_EQ(shown, c.shown);
        // The index is held in two places, the view's parameters and the port object, and both
        // must agree.
        EXPECT_EQ(View()->Core().m_portParams.m_nPort, c.port);
        EXPECT_EQ(View()->Core().m_com.m_nPortIndex, c.port);
        EXPECT_EQ(Pane(ID_INDICATOR_PORT), c.pane);
        EXPECT_EQ(SettingsText(), c.file);
        Stop();
        // Without this the next pass would construct its TempSettings before the old one is
        // destroyed, and the two would overlap.
        m_settings.reset();
    }
}

TEST_F(Dialogs, ClickingOneRadioClearsTheOthers) {
    TempSettings settings;
    CCommPortDlg dlg;
    // Set before show, as the radios are expected to reflect it on opening.
    dlg.m_nSelPort = 0;
    dlg.show();
    EXPECT_EQ(dlg.focusWidget(), dlg.Item(IDOK));
    EXPECT_EQ(RadioStates(&dlg), (std::vector<bool>{true, false, false, false}));
    QTest::mouseClick(Radio(&dlg, IDC_COM3), Qt::LeftButton);
    EXPECT_EQ(RadioStates(&dlg), (std::vector<bool>{false, false, true, false}));
    // The index follows the click at once, without waiting for OK.
    EXPECT_EQ(dlg.m_nSelPort, 2);
    QTest::mouseClick(Radio(&dlg, IDC_COM2), Qt::LeftButton);
    EXPECT_EQ(dlg.m_nSelPort, 1);
    EXPECT_EQ(RadioStates(&dlg), (std::vector<bool>{false, true, false, false}));
    for (int id : kRadios)
        EXPECT_EQ(Radio(&dlg, id)->focusPolicy() & Qt::TabFocus, 0) << id;
}

TEST_F(Dialogs, PausedRunCanChooseAPortRunningCannot) {
    Start();
    // A run in progress: the command is refused and no dialog opens, so no handler is needed here.
    View()->Core().m_bIdle = 0;
    View()->Core().m_bRunning = 1;
    View()->Core().m_bPauseEnabled = 1;
    EXPECT_FALSE(Frame()->Route(ID_COMM_PORT));
    // Paused means idle again while m_bRunning is still 1; that is enough for the command to be
    // accepted.
    View()->Core().m_bIdle = 1;
    View()->Core().m_bPauseEnabled = 0;
    OnModal([](QWidget* modal) {
        if (auto* dlg = qobject_cast<CCommPortDlg*>(modal)) {
            QTest::mouseClick(Radio(dlg, IDC_COM1), Qt::LeftButton);
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg->Item(IDOK)), Qt::LeftButton);
        } else {
            modal->close();
        }
    });
    EXPECT_TRUE(Frame()->Route(ID_COMM_PORT));
    EXPECT_EQ(View()->Core().m_com.m_nPortIndex, 0);
    EXPECT_EQ(SettingsText(), "[COMM]\nPort=0\n");
    EXPECT_EQ(Pane(ID_INDICATOR_PORT), "COM 1");
}

TEST_F(Dialogs, DialogsAreBlueWithYellowText) {
    Start();
    CCommPortDlg port(Frame(), m_app->DialogColoursInUse());
    port.show();
    const QImage face = port.grab().toImage();
    // A point near the corner, clear of the controls, shows the bare face.
    EXPECT_EQ(face.pixelColor(2, 2), QColor(0, 0, 255));
    EXPECT_EQ(port.palette().color(QPalette::WindowText), QColor(255, 255, 0));
    // The radio labels are painted yellow on the blue face.
    const QImage radio = Radio(&port, IDC_COM1)->grab().toImage();
    // One pixel of exact yellow is enough; smoothed glyph edges may blend with the blue, so the
    // search looks for a full match anywhere in the label.
    bool yellow = false;
    for (int y = 0; y < radio.height() && !yellow; ++y)
        for (int x = 0; x < radio.width() && !yellow; ++x)
            yellow = radio.pixelColor(x, y) == QColor(255, 255, 0);
    EXPECT_TRUE(yellow);
    // Push buttons keep the system face.
    auto* ok = qobject_cast<QPushButton*>(port.Item(IDOK));
    EXPECT_NE(ok->palette().color(QPalette::Button), QColor(0, 0, 255));
    EXPECT_FALSE(port.windowFlags() & Qt::WindowCloseButtonHint);

    CAboutDlg about(Frame(), m_app->DialogColoursInUse());
    about.show();
    EXPECT_EQ(about.grab().toImage().pixelColor(2, 2), QColor(0, 0, 255));
}

TEST_F(Dialogs, AboutBoxShowsTheVersion) {
    Start();
    QString caption;
    QStringList texts;
    OnModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        // Collects every label, so an extra one would fail the comparison as surely as a wrong
        // version text.
        for (QLabel* label : modal->findChildren<QLabel*>())
            texts << label->text();
        if (auto* dlg = qobject_cast<CAboutDlg*>(modal))
            QTest::mouseClick(qobject_cast<QPushButton*>(dlg->Controls().Item(IDOK)),
                              Qt::LeftButton);
        else
            modal->close();
    });
    EXPECT_TRUE(Frame()->Route(ID_APP_ABOUT));
    EXPECT_EQ(caption, "About...");
    EXPECT_EQ(texts, QStringList{"Pirandel 2 Version 3.1B"});
    EXPECT_TRUE(MenuAction(ID_APP_ABOUT)->isEnabled());
}

TEST_F(Dialogs, MessagesAreWarningBoxesCaptionedWithTheProgramName) {
    Start();
    // The sink in use is kept and put back after the message, so that later messages go where the
    // fixture expects them.
    MessageSink testSink = SetMessageSink({});
    InstallWidgetMessageSink(Frame());
    QString caption, text;
    // Starts as a value the check rejects, so a box that was not seen cannot pass.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    OnModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box) {
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        } else {
            modal->close();
        }
    });
    // Returns only after the handler has clicked OK, so the captured values are ready for the
    // checks.
    KeloMessageBox("Failed to Open ComPort");
    SetMessageSink(testSink);
    EXPECT_EQ(caption, "Pirandel 2");
    EXPECT_EQ(text, "Failed to Open ComPort");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QMessageBox::Ok);
}

TEST_F(Dialogs, PrintSetupOpensThePageSetupOfTheProgramsPrinter) {
    Start();
    QString kind;
    QPrinter* printer = nullptr;
    OnModal([&](QWidget* modal) {
        // Taken before the cast, so a wrong dialog is named in the failure.
        kind = modal->metaObject()->className();
        if (auto* setup = qobject_cast<QPageSetupDialog*>(modal))
            printer = setup->printer();
        modal->close();
    });
    EXPECT_TRUE(Frame()->Route(ID_FILE_PRINT_SETUP));
    EXPECT_EQ(kind, "QPageSetupDialog");
    // Compares pointers: it must be the same printer object, not one with equal settings.
    EXPECT_EQ(printer, m_app->Printer()) << "the page set-up is that of the program's printer";
}

// Every dialog the program opens has a title bar with a title that names it.
TEST_F(Dialogs, EveryDialogHasATitle) {
    Start();
    const struct {
        int command;
        const char* title;
    } cases[] = {
        {ID_APP_ABOUT, "About..."},
        {ID_COMM_PORT, "COMM PORT SET"},
        {ID_SAMPLE_RANGE, "Sample Range"},
        {ID_SETUP_PUBLISH, "Publish"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        QString title;
        bool titleBar = false;
        OnModal([&](QWidget* modal) {
            title = modal->windowTitle();
            // The title hint alone is not enough, since a frameless window shows no title bar.
            titleBar = (modal->windowFlags() & Qt::WindowTitleHint) &&
                       !(modal->windowFlags() & Qt::FramelessWindowHint);
            modal->close();
        });
        ASSERT_TRUE(Frame()->Route(c.command));
        EXPECT_EQ(title, c.title);
        EXPECT_TRUE(titleBar);
    }
}
