// Reaching the meter without editing a file: the COMM PORT SET dialog with the device each COM
// leads to, a pty standing in for a USB adapter behind a by-id style name, and Start on it.
#include "tests/app/app_fixture.h"

#include "app/comm_port_dlg.h"
#include "meterlink/serial_ports.h"
#include "resources/ids.h"
#include "tests/support/frames.h"
#include "tests/support/pty.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QStatusBar>
#include <QTest>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// The static_cast is unchecked, so dialog must really be a CCommPortDlg. The qobject_cast gives
// null when the control with that id is not a T, and the callers use the result without a test.
template <class T> T* Control(QWidget* dialog, int id) {
    return qobject_cast<T*>(static_cast<CCommPortDlg*>(dialog)->Item(id));
}

// Going through QAbstractButton lets one helper serve the radio buttons of the COMs as well as OK
// and Cancel.
void Click(QWidget* dialog, int id) {
    QTest::mouseClick(Control<QAbstractButton>(dialog, id), Qt::LeftButton);
}

// Opens the ports' list and clicks the entry that starts with path; false when it is not there.
bool PickFromList(QWidget* dialog, const QString& path) {
    auto* list = Control<QComboBox>(dialog, IDC_PORT_LIST);
    list->showPopup();
    // Lets the popup be laid out first; the item rectangles used for the click below come from
    // that layout.
    QApplication::processEvents();
    for (int i = 0; i < list->count(); ++i) {
        // An entry may carry more text after the path, so only its beginning is compared.
        if (!list->itemText(i).startsWith(path))
            continue;
        QAbstractItemView* view = list->view();
        const QModelIndex index = view->model()->index(i, 0);
        // An entry outside the visible part of the list has no point that can be clicked, so it is
        // brought into view first.
        view->scrollTo(index);
        // visualRect is in the coordinates of the viewport, so the click must go to the viewport
        // and not to the view itself.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QApplication::processEvents();
        return true;
    }
    // Without this the popup would stay open over the dialog and take the clicks that follow.
    list->hidePopup();
    return false;
}

// A pty behind a stable name in a by-id folder of the test's own.
class PortDialog : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        char pattern[] = "/tmp/kelo-by-id-XXXXXX";
        // mkdtemp writes the unique name into the array it is given, which is why the pattern is a
        // local array and not a literal.
        m_byIdFolder = mkdtemp(pattern);
        // Read before the next line replaces it, so that TearDown can put the former folder back
        // for the tests that follow.
        m_systemByIdFolder = SerialByIdFolder();
        SetSerialByIdFolder(m_byIdFolder);
        m_adapter = std::make_unique<TestPty>();
        m_link = m_byIdFolder + "/usb-Kelo_RS232_Cable_K1234-if00-port0";
        // The link plays the part of a by-id name: it stays the same while the pty path behind it
        // differs from run to run.
        fs::create_symlink(m_adapter->SlavePath(), m_link);
    }
    void TearDown() override {
        // The base goes first, so the pty and its link still exist while the program is taken
        // down.
        AppTest::TearDown();
        m_adapter.reset();
        SetSerialByIdFolder(m_systemByIdFolder);
        // With an error_code remove_all does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::error_code ec;
        fs::remove_all(m_byIdFolder, ec);
    }

    std::string m_byIdFolder;
    std::string m_systemByIdFolder;
    std::unique_ptr<TestPty> m_adapter;
    std::string m_link;
};

TEST_F(PortDialog, AListedDeviceChosenForCom3IsWrittenAndTheNextStartOpensIt) {
    Start();
    QString besideCom3, chosenLabel, edit, details;
    bool picked = false;
    // The handler must be in place before Route, because Route runs the dialog and comes back only
    // when the handler has closed it. What the dialog shows is copied out here and checked
    // afterwards.
    OnModal([&](QWidget* dialog) {
        Click(dialog, IDC_COM3);
        picked = PickFromList(dialog, QString::fromStdString(m_link));
        // The tip is read instead of the text, since the text of this label may be shortened to
        // fit.
        besideCom3 = Control<QLabel>(dialog, IDC_COM3_DEVICE)->toolTip();
        chosenLabel = Control<QLabel>(dialog, IDC_PORT_DEVICE_LABEL)->text();
        edit = Control<QLineEdit>(dialog, IDC_PORT_DEVICE)->text();
        details = Control<QLabel>(dialog, IDC_PORT_DETAILS)->text();
        Click(dialog, IDOK);
    });
    ASSERT_TRUE(Frame()->Route(ID_COMM_PORT));
    ASSERT_TRUE(picked) << "the by-id name is among the ports present";
    EXPECT_EQ(chosenLabel, "Device of COM3:");
    EXPECT_EQ(edit.toStdString(), m_link);
    EXPECT_EQ(besideCom3.toStdString(), m_link);
    // The details tell where the link leads at present, which is the pty's own path.
    EXPECT_EQ(details.toStdString(), "now " + m_adapter->SlavePath());
    // Port counts from 0 and the Device keys from 1, so COM3 gives Port=2 beside Device3. The COMs
    // that were not touched get no key.
    EXPECT_EQ(SettingsText(), "[COMM]\nDevice3=" + m_link + "\nPort=2\n");
    EXPECT_EQ(Pane(ID_INDICATOR_PORT), "COM 3");
    for (QLabel* pane : Frame()->StatusBar()->findChildren<QLabel*>())
        if (pane->text() == "COM 3") {
            EXPECT_EQ(pane->toolTip().toStdString(), m_link) << "the pane's tip names the device";
        }

    // The next Start opens the adapter through its stable name, and readings come.
    View()->killTimer(View()->TickTimerId());
    ASSERT_TRUE(Frame()->Route(ID_RUN_START));
    ASSERT_EQ(View()->Core().m_bRunning, 1) << (m_messages.empty() ? "" : m_messages[0]);
    // The view's own timer is stopped above, so the run moves on only by the OnTimer calls in the
    // loop below, one for each frame written.
    View()->Core().m_com.m_nReloadTicks = 1;
    QSerialPort* port = View()->Core().m_com.m_hComm.get();
    ASSERT_NE(port, nullptr);
    // The port is opened by the link's name, not by the path it resolves to.
    EXPECT_EQ(port->portName().toStdString(), m_link);
    for (const char* v : {" 1.234", " 1.235"}) {
        m_adapter->Write(MakeFrame('B', v));
        QElapsedTimer clock;
        clock.start();
        // Waits until the bytes are there or two seconds have passed, so that OnTimer does not
        // look while the pty is still passing them on.
        while (port->bytesAvailable() < 26 && clock.elapsed() < 2000) {
            port->waitForReadyRead(20);
            QApplication::processEvents();
        }
        View()->Core().OnTimer();
    }
    // Two frames give one line: the first reading only sets the function and range, so the line
    // logged is that of 1.235.
    ASSERT_EQ(View()->Core().LogLineCount(), 1);
    EXPECT_EQ(View()->Core().LogLineText(0).substr(15, 6), " 1.235");
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
}

TEST_F(PortDialog, CancelAndEscapeWriteNothingWhateverWasChosenOrTyped) {
    // Each round has its own settings file and its own start of the program, so nothing chosen in
    // the first can show up in the second.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        m_settings = std::make_unique<TempSettings>("[COMM]\nPort=0\n");
        Start();
        OnModal([&](QWidget* dialog) {
            Click(dialog, IDC_COM3);
            PickFromList(dialog, QString::fromStdString(m_link));
            // Going back to COM1 after a pick for COM3 leaves choices pending for two COMs when
            // the dialog is dismissed.
            Click(dialog, IDC_COM1);
            auto* edit = Control<QLineEdit>(dialog, IDC_PORT_DEVICE);
            // Typing goes in at the cursor, so the old path is selected first in order to be
            // replaced.
            edit->selectAll();
            QTest::keyClicks(edit, "/dev/ttyUSB7");
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                Click(dialog, IDCANCEL);
        });
        EXPECT_TRUE(Frame()->Route(ID_COMM_PORT));
        EXPECT_EQ(SettingsText(), "[COMM]\nPort=0\n");
        // The file alone would not prove it: the running program must also still hold port 0 and
        // the device that goes with it.
        EXPECT_EQ(View()->Core().m_portParams.m_nPort, 0);
        EXPECT_EQ(View()->Core().RunDevice(), "/dev/ttyS0");
        // The program is stopped before its settings file is dropped, and the next round makes
        // both anew.
        Stop();
        m_settings.reset();
    }
}

TEST_F(PortDialog, ATypedPathIsWrittenForItsComAndTheOthersStayAsTheyWere) {
    // Port=1 is COM2. Device1 names a device expected to be absent, Device2 the pty, and COM3 and
    // COM4 are left to their defaults.
    Start("[COMM]\nPort=1\nDevice1=/dev/ttyUSB9\nDevice2=" + m_adapter->SlavePath() + "\n");
    std::vector<QString> beside;
    QString typedDetails, fileDetails;
    OnModal([&](QWidget* dialog) {
        // The ids are listed in COM order, so beside[0] to beside[3] stand for COM1 to COM4.
        for (int id : {IDC_COM1_DEVICE, IDC_COM2_DEVICE, IDC_COM3_DEVICE, IDC_COM4_DEVICE})
            beside.push_back(Control<QLabel>(dialog, id)->text());
        Click(dialog, IDC_COM4);
        auto* edit = Control<QLineEdit>(dialog, IDC_PORT_DEVICE);
        // A COM without a Device key falls back to the ttyS device numbered one lower, here ttyS3
        // for COM4.
        EXPECT_EQ(edit->text(), "/dev/ttyS3");
        // A regular file is named for what it is while it is typed.
        const std::string file = m_settings->Path();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(file));
        // Read between the two typings, as the details follow the text while it is edited and the
        // next path replaces them.
        fileDetails = Control<QLabel>(dialog, IDC_PORT_DETAILS)->text();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(m_link));
        typedDetails = Control<QLabel>(dialog, IDC_PORT_DETAILS)->text();
        Click(dialog, IDOK);
    });
    EXPECT_TRUE(Frame()->Route(ID_COMM_PORT));
    ASSERT_EQ(beside.size(), 4u);
    EXPECT_EQ(beside[0], "/dev/ttyUSB9  (not there)");
    EXPECT_EQ(beside[1].toStdString(), m_adapter->SlavePath());
    // Only the start is compared, because what follows the path depends on whether the machine has
    // such a device.
    EXPECT_TRUE(beside[2].startsWith("/dev/ttyS2")) << beside[2].toStdString();
    EXPECT_TRUE(beside[3].startsWith("/dev/ttyS3")) << beside[3].toStdString();
    EXPECT_TRUE(fileDetails.contains("a regular file, not a serial port"))
        << fileDetails.toStdString();
    EXPECT_EQ(typedDetails.toStdString(), "now " + m_adapter->SlavePath());
    // The regular file typed on the way leaves no trace, COM3 gets no key as it was not changed,
    // and COM4 is stored as Port=3.
    EXPECT_EQ(SettingsText(), "[COMM]\nPort=3\nDevice1=/dev/ttyUSB9\nDevice2=" +
                                  m_adapter->SlavePath() + "\nDevice4=" + m_link + "\n");
    EXPECT_EQ(View()->Core().RunDevice(), m_link);
}

TEST_F(PortDialog, WithNoComChosenTheDeviceFieldsWaitForOne) {
    // The dialog offers four COMs, stored as 0 to 3, so 7 selects none of them.
    Start("[COMM]\nPort=7\n");
    // Both begin as true, so the checks below cannot pass unless the handler has run.
    bool editEnabled = true, listEnabled = true;
    QString details;
    OnModal([&](QWidget* dialog) {
        editEnabled = Control<QLineEdit>(dialog, IDC_PORT_DEVICE)->isEnabled();
        listEnabled = Control<QComboBox>(dialog, IDC_PORT_LIST)->isEnabled();
        details = Control<QLabel>(dialog, IDC_PORT_DETAILS)->text();
        Click(dialog, IDOK);
    });
    EXPECT_TRUE(Frame()->Route(ID_COMM_PORT));
    EXPECT_FALSE(editEnabled);
    EXPECT_FALSE(listEnabled);
    EXPECT_EQ(details, "Choose a COM port above.");
    // OK with no COM chosen leaves even the number that matches none as it was.
    EXPECT_EQ(SettingsText(), "[COMM]\nPort=7\n");
}

// The dialog writes the device it maps and the command the port: one message for both.
TEST_F(PortDialog, AFileThatCannotBeRewrittenIsToldOnceForTheCommand) {
    m_settings = std::make_unique<TempSettings>();
    // A folder in the place of the settings file can be neither read nor rewritten as a file,
    // whatever rights the test runs with.
    const std::string folder = m_settings->Path() + ".d";
    fs::create_directory(folder);
    // Must come before Start, which reads the settings through this variable; the 1 replaces a
    // value already set.
    setenv("KELO_INI", folder.c_str(), 1);
    Start();
    ASSERT_EQ(m_messages.size(), 1u) << "the settings file cannot be read";
    std::size_t toldWhileOpen = 0;
    OnModal([&](QWidget* dialog) {
        Click(dialog, IDC_COM3);
        auto* edit = Control<QLineEdit>(dialog, IDC_PORT_DEVICE);
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(m_link));
        Click(dialog, IDOK);
        // Taken after the click on OK but before Route goes on, so it would show a message told by
        // the dialog itself.
        toldWhileOpen = m_messages.size();
    });
    ASSERT_TRUE(Frame()->Route(ID_COMM_PORT));
    EXPECT_EQ(toldWhileOpen, 1u) << "told once the command is done";
    // Comparing the whole list proves that exactly one message was added to the one from the
    // start.
    EXPECT_EQ(m_messages, (std::vector<std::string>{
                              m_messages[0], "The settings file " + folder +
                                                 " could not be updated: it is a folder. The "
                                                 "choice holds for this run only."}));
    EXPECT_EQ(Pane(ID_INDICATOR_PORT), "COM 3");
    // The failed write must not leave a file of its own inside the folder either.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(PortDialog, EveryControlLiesInsideTheDialogAndNoneOverlapsAnother) {
    Start("[COMM]\nDevice1=" + m_link + "\n");
    // Built and shown directly instead of through the command, so it does not block and the test
    // can measure it at leisure.
    CCommPortDlg dialog(Frame(), m_app->DialogColoursInUse());
    dialog.m_nSelPort = 0;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QRect face = dialog.rect();
    std::vector<QWidget*> controls;
    // Only direct children are taken, because their geometry is in the dialog's coordinates; that
    // of deeper widgets is relative to their own parents.
    for (QWidget* w : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible()) {
            EXPECT_TRUE(face.contains(w->geometry())) << w->metaObject()->className();
            // Group frames enclose other controls by design, so they must lie inside the dialog
            // but are left out of the overlap check.
            if (!w->inherits("QGroupBox") && !w->inherits("CGroupFrame"))
                controls.push_back(w);
        }
    // The inner index starts one past the outer, so each pair is compared once and no control with
    // itself.
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->metaObject()->className() << " " << DialogItemId(controls[i])
                << " and " << DialogItemId(controls[j]);
    // A stable name too long for its place is shortened in the middle, never cut at the end.
    auto* beside = qobject_cast<QLabel*>(dialog.Item(IDC_COM1_DEVICE));
    EXPECT_EQ(beside->toolTip().toStdString(), m_link);
    // Measured with the label's own font, so the check holds on machines with other fonts.
    EXPECT_LE(QFontMetrics(beside->font()).horizontalAdvance(beside->text()),
              beside->contentsRect().width());
    EXPECT_TRUE(beside->text().endsWith("port0")) << beside->text().toStdString();
    EXPECT_EQ(beside->palette().color(QPalette::WindowText), QColor(255, 255, 0));
    // Painting the dialog into a pixmap runs the drawing code of its controls as well.
    EXPECT_FALSE(dialog.grab().isNull());
}

} // namespace
