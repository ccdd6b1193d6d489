// Keeping every reading: the recording each run writes, Setup > Recording, the recordings folder,
// Export CSV, and the hint while a run gets no data. Real ptys, real files, the real window.
#include "tests/app/app_fixture.h"

#include "datafiles/recording.h"
#include "resources/ids.h"
#include "tests/support/comma_locale.h"
#include "tests/support/frames.h"
#include "tests/support/pty.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QUrl>

#include <charconv>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Opened in binary so the byte order mark and line ends reach the tests unchanged. A file that is
// missing or empty gives an empty string, so a failed open shows up as a wrong row count.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> Split(const std::string& text, char sep) {
    // Starts with one empty part, so the result has one more part than there are separators:
    // "a,,b" gives three cells with the middle one empty, and an empty text gives one empty part.
    // Quotes get no special treatment.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows = Split(text, '\n');
    // Text that ends in a newline leaves an empty last part, which is no row. A last line without
    // its newline still counts as one, and an empty file has no rows.
    if (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

// A folder that does not exist sets ec and gives an empty list rather than an exception, so "no
// folder" and "no recordings" look the same to the callers.
std::vector<std::string> CsvFilesIn(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ".csv")
            files.push_back(e.path().string());
    // Directory order is unspecified; sorting makes the list repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// Hears every logged line, as the log list does.
class Witness : public CSampleListener {
public:
    // Both lists grow by one for each logged line, so the same index in lines and values belongs
    // to the same reading.
    void OnSampleLogged(const LoggedSample& sample) override {
        lines.emplace_back(sample.line);
        values.emplace_back(sample.valueAsReceived);
    }
    std::vector<std::string> lines;
    std::vector<std::string> values;
};

// Stands in for the desktop's file manager.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Found by its name at run time through QDesktopServices::setUrlHandler, so it has to stay a
    // slot, and the moc include at the end of the file is needed for it.
    void open(const QUrl& url) { urls.push_back(url); }
};

class Recordings : public AppTest {
protected:
    // The pty has to exist first because its path goes into the settings the program starts with.
    // The extra text follows the Device2 line directly: it can add keys to [COMM] or open a
    // section of its own.
    void StartProgram(const std::string& more = {}) {
        m_meter = std::make_unique<TestPty>();
        Start("[COMM]\nPort=1\nDevice2=" + m_meter->SlavePath() + "\n" + more);
        // From here on a tick happens only when a test calls OnTimer. A timer tick inside the
        // event loop of SendAndTick could take the bytes while it still waits for them, and the
        // line counts would no longer be predictable.
        View()->killTimer(View()->TickTimerId());
        View()->AddSampleListener(&m_witness);
    }
    void TearDown() override {
        // The view holds a pointer to a member of this fixture, so the witness leaves before the
        // base class tears down. A test that never starts the program in this process has no view
        // to leave.
        if (View())
            View()->RemoveSampleListener(&m_witness);
        AppTest::TearDown();
        // The meter's end goes last, after the base class has done its teardown, so the port does
        // not lose its other side before that.
        m_meter.reset();
    }
    // A failed ASSERT here returns from this helper only; the calling test carries on.
    void StartRun() {
        ASSERT_TRUE(Frame()->Route(ID_RUN_START));
        ASSERT_EQ(View()->m_bRunning, 1);
        View()->m_com.m_nReloadTicks = 1;
    }
    // Gives the program one tick per call, and only after the sent bytes have reached the port, so
    // a whole frame is read in one go and each call stands for one reading.
    void SendAndTick(const std::string& bytes) {
        QSerialPort* port = View()->m_com.m_hComm.get();
        // Bytes still unread from earlier count as the base. With 5 left over and 14 sent, the
        // wait ends at 19, not at 14.
        const qint64 before = port ? port->bytesAvailable() : 0;
        m_meter->Write(bytes);
        QElapsedTimer clock;
        clock.start();
        // Ends early when the port is missing or closed, and after two seconds at the latest. The
        // tick below runs in each of these cases, so a lost frame shows up in the test's own
        // checks.
        while (port && port->isOpen() && port->bytesAvailable() < before + qint64(bytes.size()) &&
               clock.elapsed() < 2000) {
            port->waitForReadyRead(20);
            QApplication::processEvents();
        }
        View()->OnTimer();
    }
    std::string Folder() const { return m_settings->RecordingsFolder(); }

    std::unique_ptr<TestPty> m_meter;
    Witness m_witness;
};

TEST_F(Recordings, ARunWithFunctionChangesIsRecordedLineByLineWithMilliseconds) {
    StartProgram();
    EXPECT_TRUE(Frame()->QueryCommand(ID_RECORDING).checked) << "on by default";
    StartRun();
    // DCV, a change to ACV, back to DCV: the log list is emptied twice, the recording never.
    for (const char* v : {" 1.000", " 1.001", " 1.002", " 1.003"})
        SendAndTick(MakeFrame('B', v));
    for (const char* v : {" 230.0", " 230.1", " 230.2"})
        SendAndTick(MakeFrame('A', v, ' ', "VAC", "  50.0", " Hz "));
    for (const char* v : {" 1.100", " 1.101", " 1.102"})
        SendAndTick(MakeFrame('B', v));
    EXPECT_EQ(View()->LogLineCount(), 2) << "the list holds only the last function";
    // The first frame of a function gives no line: 4, 3 and 3 frames make 3, 2 and 2 lines, seven
    // in all. The list was emptied at each change and keeps the last two.
    ASSERT_EQ(m_witness.lines.size(), 3u + 2u + 2u);

    const std::vector<std::string> files = CsvFilesIn(Folder());
    ASSERT_EQ(files.size(), 1u) << Folder();
    EXPECT_EQ(files[0], View()->Recorder()->Path());
    // Every row is there while the run goes on.
    std::vector<std::string> rows = Rows(ReadFile(files[0]));
    ASSERT_EQ(rows.size(), 1 + m_witness.lines.size());
    EXPECT_EQ(
        rows[0],
        "time,value,unit,aux_value,aux_unit,function,over_range,si_value,si_unit,coupling,limit");
    for (std::size_t i = 0; i < m_witness.lines.size(); ++i) {
        const std::vector<std::string> cells = Split(rows[i + 1], ',');
        ASSERT_EQ(cells.size(), 11u) << rows[i + 1];
        const std::string& line = m_witness.lines[i];
        // In 2026-12-22T09:05:07.123+01:00 the clock starts at index 11 and takes 8 characters,
        // and the point before the milliseconds is at 19. The log line has its clock after one
        // leading character.
        EXPECT_EQ(cells[0].substr(11, 8), line.substr(1, 8)) << "the line's own second";
        EXPECT_EQ(cells[0][19], '.');
        EXPECT_EQ(cells[0].size(), std::string("2026-12-22T09:05:07.123+01:00").size());
        std::string value = m_witness.values[i];
        // The meter pads its values with blanks, and the recording drops them: " 1.000" is written
        // as 1.000.
        value.erase(0, value.find_first_not_of(' '));
        EXPECT_EQ(cells[1], value);
        EXPECT_EQ(cells[5], i < 3 || i >= 5 ? "DCV" : "ACV") << rows[i + 1];
    }
    // Stop closes it; the next run has a file of its own.
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    EXPECT_EQ(Rows(ReadFile(files[0])).size(), rows.size());
    StartRun();
    for (const char* v : {" 2.000", " 2.001"})
        SendAndTick(MakeFrame('B', v));
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    // Both runs can begin within the same second, and still the second must not write into or
    // replace the file of the first.
    ASSERT_EQ(CsvFilesIn(Folder()).size(), 2u);
    // Two frames make one line, and the header is the other row.
    EXPECT_EQ(Rows(ReadFile(View()->Recorder()->Path())).size(), 2u);
    // The streamed text is evaluated only when the check fails, so m_messages[0] is not touched
    // while the list is empty.
    EXPECT_TRUE(m_messages.empty()) << m_messages[0];
}

TEST_F(Recordings, SetupRecordingTurnsItOffAndTheSettingsFileKeepsTheChoice) {
    StartProgram();
    ASSERT_TRUE(Frame()->Route(ID_RECORDING));
    EXPECT_FALSE(Frame()->QueryCommand(ID_RECORDING).checked);
    // The choice is in the settings file as soon as the command has run, not only when the program
    // closes.
    EXPECT_NE(SettingsText().find("[Recording]\nEnabled=0\n"), std::string::npos) << SettingsText();
    StartRun();
    for (const char* v : {" 1.000", " 1.001", " 1.002"})
        SendAndTick(MakeFrame('B', v));
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    // Turning the recording off leaves the log alone: three frames still make two lines.
    EXPECT_EQ(m_witness.lines.size(), 2u);
    EXPECT_TRUE(CsvFilesIn(Folder()).empty());

    Restart();
    EXPECT_FALSE(Frame()->QueryCommand(ID_RECORDING).checked) << "kept across a restart";
    ASSERT_TRUE(Frame()->Route(ID_RECORDING));
    EXPECT_TRUE(Frame()->QueryCommand(ID_RECORDING).checked);
    EXPECT_NE(SettingsText().find("[Recording]\nEnabled=1\n"), std::string::npos) << SettingsText();
}

TEST_F(Recordings, ARecordingThatCannotBeWrittenSaysSoOnceAndTheRunGoesOn) {
    StartProgram();
    // A file where the program's data folder should be: no recording can be made.
    fs::create_directories(m_settings->DataHome());
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // run starts. With a plain file of that name, the folder below it cannot be created.
    std::ofstream(m_settings->DataHome() + "/kelo") << "in the way";
    StartRun();
    for (const char* v : {" 1.000", " 1.001", " 1.002", " 1.003", " 1.004"})
        SendAndTick(MakeFrame('B', v));
    ProcessEvents(); // the message waits for the tick to end
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("The recording of this run stopped"), std::string::npos);
    EXPECT_NE(m_messages[0].find(Folder()), std::string::npos) << m_messages[0];
    EXPECT_EQ(View()->m_bRunning, 1);
    // Five frames less the first make four lines. The two sent later bring six, since the function
    // does not change and no frame is held back again.
    EXPECT_EQ(View()->LogLineCount(), 4) << "the log keeps every line";
    for (const char* v : {" 1.005", " 1.006"})
        SendAndTick(MakeFrame('B', v));
    ProcessEvents();
    EXPECT_EQ(m_messages.size(), 1u) << "said once";
    EXPECT_EQ(View()->LogLineCount(), 6);
}

TEST_F(Recordings, TheFileMenuOpensTheRecordingsFolder) {
    StartProgram();
    UrlCatcher catcher;
    // The desktop's file manager stands behind this; the test takes its place.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    EXPECT_TRUE(Frame()->QueryCommand(ID_FILE_RECORDINGS).enabled);
    EXPECT_TRUE(Frame()->Route(ID_FILE_RECORDINGS));
    // Taken back before the first ASSERT, because that may return early and leave Qt with a
    // handler pointing at a local object that is gone.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toLocalFile().toStdString(), Folder());
    EXPECT_TRUE(fs::is_directory(Folder())) << "made so that there is something to open";
}

TEST_F(Recordings, ExportWritesTheListAsCsvWithDecimalPointsUnderACommaLocale) {
    UseRealFileDialogs(); // the filter and the suffix are the dialog's own
    StartProgram();
    EXPECT_FALSE(Frame()->QueryCommand(ID_FILE_EXPORT_CSV).enabled) << "nothing to export";
    StartRun();
    // The first frame is not logged, so the list holds -.250, 3.999 and 2.500. The middle one
    // counts as over range and is exported with an empty value.
    for (const char* v : {" 1.000", " -.250", " 3.999", " 2.500"})
        SendAndTick(MakeFrame('B', v));
    ASSERT_EQ(View()->LogLineCount(), 3);
    EXPECT_TRUE(Frame()->QueryCommand(ID_FILE_EXPORT_CSV).enabled) << "a live log too";
    // Set before the export so that a number formatted by the C locale would show: -0,250 would be
    // wrong as a value and would also split its row into twelve cells.
    ASSERT_TRUE(UseDecimalCommaLocale()) << "kelo.sh generates de_DE.UTF-8 for this test";
    QTemporaryDir dir;
    QString kind;
    // Arranged before the command is routed, since Route does not come back until the dialog is
    // closed.
    OnModal(ChooseInFileDialog(dir.filePath("bench"), &kind, [](QFileDialog* dialog) {
        EXPECT_EQ(dialog->nameFilters(),
                  (QStringList{"CSV Files (*.csv)", "CSV Files for Spreadsheets, UTF-8 (*.csv)"}));
    }));
    EXPECT_TRUE(Frame()->Route(ID_FILE_EXPORT_CSV));
    // The locale belongs to the whole process, so it is put back before the checks that can leave
    // the test early.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(kind, "QFileDialog");
    const std::vector<std::string> rows =
        Rows(ReadFile(dir.filePath("bench.csv").toStdString())); // ".csv" added
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(
        rows[0],
        "time,value,unit,aux_value,aux_unit,function,over_range,si_value,si_unit,coupling,limit");
    const char* values[] = {"-0.250", "", "2.500"};
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> cells = Split(rows[i], ',');
        ASSERT_EQ(cells.size(), 11u) << rows[i];
        // A live run's export has the recording's full times: date, clock, ms and offset.
        ASSERT_EQ(cells[0].size(), 29u) << cells[0];
        EXPECT_EQ(cells[0][10], 'T') << cells[0];
        EXPECT_EQ(cells[0].substr(11, 8), View()->LogLineText(int(i - 1)).substr(1, 8));
        EXPECT_EQ(cells[0][19], '.') << cells[0];
        EXPECT_EQ(cells[1], values[i - 1]);
        if (cells[6] == "0") {
            double v = 0;
            // from_chars ignores the locale and skips no blanks. Requiring it to stop at the very
            // end of the cell rejects a decimal comma, padding or a trailing unit.
            const auto [end, ec] =
                std::from_chars(cells[1].data(), cells[1].data() + cells[1].size(), v);
            EXPECT_TRUE(ec == std::errc() && end == cells[1].data() + cells[1].size()) << rows[i];
            EXPECT_NE(cells[1].find('.'), std::string::npos);
        } else {
            EXPECT_EQ(cells[1], "") << "over range";
        }
    }
    EXPECT_TRUE(m_messages.empty());

    // The spreadsheet form, picked in the file-type box: the byte order mark, and times without
    // the offset; the rows are the same otherwise.
    OnModal(ChooseInFileDialog(dir.filePath("sheet"), nullptr, [](QFileDialog* dialog) {
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        // setCurrentIndex alone sends neither activated nor textActivated, which Qt keeps for a
        // choice made by the user. The two signals are therefore emitted by hand so that the
        // dialog takes up the new filter.
        types->setCurrentIndex(1);
        emit types->activated(1);
        emit types->textActivated(types->currentText());
    }));
    EXPECT_TRUE(Frame()->Route(ID_FILE_EXPORT_CSV));
    const std::string sheet = ReadFile(dir.filePath("sheet.csv").toStdString());
    // An ASSERT, because substr(3) below would throw on a text shorter than the mark.
    ASSERT_EQ(sheet.substr(0, 3), "\xEF\xBB\xBF");
    const std::vector<std::string> sheetRows = Rows(sheet.substr(3));
    ASSERT_EQ(sheetRows.size(), rows.size());
    EXPECT_EQ(sheetRows[0], rows[0]);
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_EQ(sheetRows[i].substr(0, 23), rows[i].substr(0, 23)) << "the time to the ms";
        // The first 23 characters run up to the milliseconds, and the offset, such as +01:00,
        // takes six more. What follows index 23 in the sheet must equal what follows index 29 in
        // the plain export, both from the comma on.
        EXPECT_EQ(sheetRows[i].substr(23), rows[i].substr(29)) << "no offset, the rest alike";
    }
    EXPECT_TRUE(m_messages.empty());

    // A folder that is not there: the save error, and nothing else changes.
    OnModal(ChooseInFileDialog(dir.filePath("none/bench.csv")));
    Frame()->Route(ID_FILE_EXPORT_CSV);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].substr(0, m_messages[0].find('\n')), "File Save Error!");
    EXPECT_EQ(View()->LogLineCount(), 3);
}

TEST_F(Recordings, ASilentDeviceIsToldAfterAWhileAndTheHintGoesWithTheFirstByte) {
    StartProgram();
    // Short enough to wait for in a test, and set before the run starts.
    View()->m_noData.m_delay = std::chrono::milliseconds(200);
    StartRun();
    QLabel* hint = View()->NoDataHint();
    ASSERT_NE(hint, nullptr);
    View()->OnTimer();
    // isHidden asks for the label's own state, whatever its parent windows show.
    EXPECT_TRUE(hint->isHidden()) << "not at once";
    QElapsedTimer clock;
    clock.start();
    // Runs 100 ms past the delay. The view's timer is off, so the loop has to supply the ticks
    // that let the hint appear.
    while (clock.elapsed() < 300) {
        View()->OnTimer();
        QApplication::processEvents();
    }
    EXPECT_FALSE(hint->isHidden());
    const std::string text = hint->text().toStdString();
    EXPECT_NE(text.find("No data comes from " + m_meter->SlavePath()), std::string::npos) << text;
    EXPECT_NE(text.find("RS-232 output switched on"), std::string::npos) << text;
    EXPECT_NE(text.find("cable"), std::string::npos) << text;
    // Nothing else of the run is touched.
    EXPECT_EQ(View()->ItemText(IDC_VALUE), "WAIT");
    EXPECT_EQ(View()->m_bRunning, 1);
    EXPECT_EQ(View()->m_bPauseEnabled, 1);
    EXPECT_TRUE(m_messages.empty());
    // It lies over the graph area, below the big figure.
    const QRect graph = View()->Item(IDC_GRAPH)->geometry();
    EXPECT_TRUE(graph.contains(hint->geometry()));
    EXPECT_FALSE(hint->geometry().intersects(View()->Item(IDC_VALUE)->geometry()));

    // Any byte shows that the line is alive, so the hint goes although there is no reading yet and
    // the figure still says WAIT.
    SendAndTick(std::string(1, 'x')); // one byte, not even a frame
    EXPECT_TRUE(hint->isHidden());
    EXPECT_EQ(View()->ItemText(IDC_VALUE), "WAIT");
    SendAndTick(MakeFrame('B', " 1.000"));
    SendAndTick(MakeFrame('B', " 1.001"));
    EXPECT_EQ(View()->LogLineCount(), 1);
    EXPECT_TRUE(hint->isHidden());
}

TEST_F(Recordings, TheHintGoesWithStopAndComesAgainForASilentNextRun) {
    StartProgram();
    // With no delay the hint is due on the first tick, so one OnTimer call replaces the waiting.
    View()->m_noData.m_delay = std::chrono::milliseconds(0);
    StartRun();
    View()->OnTimer();
    EXPECT_FALSE(View()->NoDataHint()->isHidden());
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    // Checked without another tick: the stop itself hides the hint.
    EXPECT_TRUE(View()->NoDataHint()->isHidden());
    StartRun();
    View()->OnTimer();
    EXPECT_FALSE(View()->NoDataHint()->isHidden());
}

// The program killed mid-run: the child below runs it on a pty the parent feeds, and reports
// each line the log takes on its stdout, after the recording has heard it.
constexpr const char* kChildTest = "RecordingChild.DISABLED_RunsUntilKilled";

constexpr std::string_view kLoggedMark = "LOGGED ";

class StdoutWitness : public CSampleListener {
public:
    void OnSampleLogged(const LoggedSample& sample) override {
        std::string out(kLoggedMark);
        out += sample.line;
        out += '\n';
        // Written straight to the descriptor, since a line waiting in a stdio buffer would be lost
        // with the kill. The mark, the line and the newline go in one call; a line that gets
        // through only in part is dropped by the parent's length check.
        [[maybe_unused]] const ssize_t n = ::write(1, out.data(), out.size());
    }
};

// DISABLED_ keeps it out of ordinary runs, where nothing would end its event loop. It uses the
// settings the parent passes in the environment and ticks on the program's own timer.
TEST(RecordingChild, DISABLED_RunsUntilKilled) {
    CKeloApp app;
    ASSERT_TRUE(app.InitInstance());
    ProcessEvents();
    CKeloView* view = app.MainFrame()->ActiveView();
    ASSERT_NE(view, nullptr);
    StdoutWitness witness;
    view->AddSampleListener(&witness);
    ASSERT_TRUE(app.MainFrame()->Route(ID_RUN_START));
    ASSERT_EQ(view->m_bRunning, 1);
    QEventLoop().exec(); // the program's own ticks, until the parent kills it
}

TEST_F(Recordings, SigkillMidRunLeavesEveryLoggedLineInTheRecording) {
    TestPty meter;
    TempSettings child("[COMM]\nPort=1\nDevice2=" + meter.SlavePath() +
                       "\n[Sampling Time]\nCurrent=1\n");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Gives the child its own settings and data folder, so its recording lands where this test
    // looks. The offscreen platform lets it run without a display.
    env.insert("KELO_INI", QString::fromStdString(child.Path()));
    env.insert("XDG_DATA_HOME", QString::fromStdString(child.DataHome()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    // The child is this same test binary; a disabled test runs only with the second flag, even
    // when the filter names it.
    program.start(QCoreApplication::applicationFilePath(),
                  {QString("--gtest_filter=") + kChildTest, "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(program.waitForStarted(5000));
    // The meter switches between DCV and ACV; the child logs a line on every 50 ms tick.
    QByteArray out;
    int frames = 0;
    // The lines the child logged, each whole; its test runner writes to stdout as well.
    const auto logged = [&out] {
        std::vector<std::string> lines;
        for (const std::string& row : Split(out.toStdString(), '\n'))
            if (row.rfind(kLoggedMark, 0) == 0 && row.size() == kLoggedMark.size() + 67)
                lines.push_back(row.substr(kLoggedMark.size()));
        return lines;
    };
    const auto changes = [&logged] {
        const std::vector<std::string> lines = logged();
        int n = 0;
        for (std::size_t i = 1; i < lines.size(); ++i)
            n += lines[i].substr(41, 3) != lines[i - 1].substr(41, 3);
        return n;
    };
    QElapsedTimer clock;
    clock.start();
    while (changes() < 3) {
        // If the child stays silent the test fails after 30 seconds; leaving the scope destroys
        // the QProcess, which also kills the child.
        ASSERT_LT(clock.elapsed(), 30000) << out.toStdString();
        // Frames 0 to 29 are DCV, 30 to 59 ACV, 60 to 89 DCV, and so on, so the third change needs
        // more than 90 frames.
        const bool acv = (frames++ / 30) % 2 == 1;
        meter.Write(acv ? MakeFrame('A', " 230.0", ' ', "VAC", "  50.0", " Hz ")
                        : MakeFrame('B', " 1.234"));
        program.waitForReadyRead(25);
        out += program.readAllStandardOutput();
    }
    // On Unix this is SIGKILL, which the child cannot catch: no destructor and no flush runs, and
    // only what it had already handed to the system can be in the file.
    program.kill();
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    // Output that came in between the last read and the child's end; it has to be added before the
    // lines are counted.
    out += program.readAllStandardOutput();

    const std::vector<std::string> files = CsvFilesIn(child.RecordingsFolder());
    ASSERT_EQ(files.size(), 1u) << child.RecordingsFolder();
    const std::vector<std::string> rows = Rows(ReadFile(files[0]));
    // A line cut short by the kill on its way to the pipe is not counted.
    const std::vector<std::string> lines = logged();
    // Keeps the comparison below from passing on next to nothing.
    ASSERT_GE(lines.size(), 20u);
    // At least, not exactly: the recording hears a line before stdout does, so the kill may leave
    // a row in the file that was never reported.
    ASSERT_GE(rows.size(), lines.size() + 1);
    EXPECT_EQ(
        rows[0],
        "time,value,unit,aux_value,aux_unit,function,over_range,si_value,si_unit,coupling,limit");
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> cells = Split(rows[i + 1], ',');
        ASSERT_EQ(cells.size(), 11u) << rows[i + 1];
        EXPECT_EQ(cells[0].substr(11, 8), lines[i].substr(1, 8)) << i;
        EXPECT_EQ(cells[0][19], '.') << i;
        EXPECT_EQ(cells[5], lines[i].substr(41, 3)) << i;
        // Each function was sent with one fixed value, so a row that mixed two readings would show
        // here.
        EXPECT_EQ(cells[1], cells[5] == "ACV" ? "230.0" : "1.234") << i;
    }
}

} // namespace

#include "test_recording.moc"
