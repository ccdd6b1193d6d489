// kelo-log and kelo-meter as other tools take them: Python's csv module over the CSV of every
// function, '-' for standard input, -o FILE, a closed pipe, a terminal, and the same words.
#include "acquisition/decode_frame.h"
#include "acquisition/function_table.h"
#include "acquisition/log_line.h"
#include "tests/support/frames.h"
#include "tests/support/pty.h"
#include "tests/support/simulated_meter_test.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// A frame and the si_value, si_unit and coupling cells its CSV row must hold. The number is
// compared as text, so the digits shown have to survive the scaling: " 12.00" with prefix n
// becomes 0.00000001200, trailing zeros included. An empty string means that the cell must be
// empty.
struct Expected {
    std::string frame;
    const char* siValue;
    const char* siUnit;
    const char* coupling;
};

// One reading of every function letter, as the meter sends it.
const Expected kEveryFunction[] = {
    {MakeFrame('A', " 230.1", ' ', "VAC", " 50.00", " Hz ", 'A'), "230.1", "V", "AC"},
    {MakeFrame('B', " 1.234", ' ', "VDC"), "1.234", "V", "DC"},
    {MakeFrame('C', " 120.5", 'm', "VAC", " 1.000", "KHz ", 'A'), "0.1205", "V", "AC"},
    {MakeFrame('D', " 1.234", 'm', "VDC"), "0.001234", "V", "DC"},
    {MakeFrame('E', " 3.300", 'K', "OHM"), "3300", "\u03A9", ""},
    {MakeFrame('F', " 12.00", 'n', "S  "), "0.00000001200", "S", ""},
    {MakeFrame('G', "      ", ' ', "   ", " 0.512"), "", "", ""},
    {MakeFrame('H', " 2.200", 'u', "F  "), "0.000002200", "F", ""},
    {MakeFrame('I', " 123.4", 'u', "AAC", " 50.00", " Hz ", 'A'), "0.0001234", "A", "AC"},
    {MakeFrame('J', " 12.50", 'm', "ADC"), "0.01250", "A", "DC"},
    {MakeFrame('K', " 3.300", ' ', "AAC", " 50.00", " Hz ", 'A'), "3.300", "A", "AC"},
    {MakeFrame('L', "-2.400", ' ', "ADC"), "-2.400", "A", "DC"},
    {MakeFrame('M', " 2.500", ' ', "VDC"), "", "", ""},
    {MakeFrame('N', " 1.000", 'K', "Hz "), "1000", "Hz", ""},
    {MakeFrame('O', "  23.4", ' ', "C  ", "  74.1"), "23.4", "\u00B0C", ""},
    {MakeFrame('P', "  45.0", ' ', "%RH"), "45.0", "%", ""},
    {MakeFrame('Q', " 101.3", 'K', "Pa ", " 1013.", "hPa "), "101300", "Pa", ""},
    {MakeFrame('R', " 1.250", ' ', "ADC"), "1.250", "A", "DC"},
    {MakeFrame('S', "    60", ' ', "   "), "60", "", ""},
    {MakeFrame('T', " 1.888", ' ', "   "), "1.888", "", ""},
    {MakeFrame('B', " 3.999", ' ', "VDC"), "", "V", "DC"}, // over range
};

// Takes the frame through DecodeFrame, HandleFunction and ComposeLogLine, so the tests convert
// lines made by the program's own code. With due starting at 1 this single frame is expected to
// come out as Due. The line has no newline; callers add it.
std::string LogLineOf(const std::string& frame, const std::string& clock) {
    MeterReading reading;
    DecodedExtras extras;
    std::int32_t due = 1;
    EXPECT_EQ(DecodeFrame(frame, reading, due, extras), DecodeResult::Due) << frame;
    const FunctionResult function = HandleFunction(reading, extras);
    return ComposeLogLine(reading, function, extras, clock);
}

// Opening with WriteOnly empties an existing file, so a test can use the same path again for new
// content.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, which lets Eventually poll a file before it exists.
// Where missing and empty must be told apart, the tests ask QFile::exists.
QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Looks every 10 ms until pred holds, for at most 10 s.
bool Eventually(const std::function<bool()>& pred) {
    // The steady clock does not jump when the system time is set, so the limit stays 10 s.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The exit status and the two output streams of a finished tool, kept apart because messages
// belong on stderr and data on stdout.
struct Ran {
    int code = -1;
    QByteArray out, err;
};

// Starts the tool without a shell and waits up to 30 s for its end; QProcess collects both streams
// during the wait, so long output does not block the tool on a full pipe. Without a stdinFile,
// standard input is a pipe that stays open, so a tool that reads it to the end needs the file.
Ran RunTool(const char* exe, const QStringList& args, const QString& stdinFile = {}) {
    QProcess p;
    if (!stdinFile.isEmpty())
        p.setStandardInputFile(stdinFile);
    p.start(exe, args);
    Ran r;
    EXPECT_TRUE(p.waitForFinished(30000)) << exe;
    r.code = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Python's csv module reads the file as a pandas or a script user would: the rows as JSON.
QJsonObject PythonReadsCsv(const QString& path) {
    // newline='' leaves the line ends to the csv module, as it requires. DictReader takes the
    // first line as keys, so the tests can ask for cells by column name. json.dumps escapes
    // non-ASCII characters by default, so the ohm and degree signs cross the pipe whatever
    // encoding Python picks for stdout.
    const char* script = R"(import csv, json, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    reader = csv.DictReader(f)
    rows = list(reader)
print(json.dumps({'fields': reader.fieldnames, 'rows': rows}))
)";
    QProcess py;
    py.start("python3", {"-c", script, path});
    EXPECT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(py.readAllStandardOutput()).object();
}

// CSV row i belongs to entry i of the table, so the order of the log lines matters; the additional
// row after midnight comes last, at index kCount.
TEST(KeloLogConventions, PythonsCsvModuleReadsTheSiValuesOfEveryFunction) {
    QTemporaryDir dir;
    QByteArray log;
    for (const Expected& e : kEveryFunction)
        log += QByteArray::fromStdString(LogLineOf(e.frame, "23:59:58") + "\n");
    // The clock falls from 23:59:58 to 00:00:01. The clock text carries no date, so the step
    // backwards is what tells the converter that a day has passed.
    log += QByteArray::fromStdString(LogLineOf(kEveryFunction[1].frame, "00:00:01") + "\n");
    const QString kvd = dir.filePath("run.kvd");
    ASSERT_TRUE(WriteFile(kvd, log));
    const QString csv = dir.filePath("run.csv");
    // Standard input, a date, and the output to a file.
    const Ran r =
        RunTool(KELO_LOG_EXE, {"--from", "-", "-c", "--date", "2026-12-22", "-o", csv}, kvd);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // With -o, stdout stays empty, and the .part file that holds the lines during the run is gone
    // once the run has succeeded.
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_FALSE(QFile::exists(csv + ".part"));

    const QJsonObject read = PythonReadsCsv(csv);
    QStringList fields;
    for (const QJsonValue& v : read["fields"].toArray())
        fields << v.toString();
    EXPECT_EQ(fields.join(','), "time,value,unit,aux_value,aux_unit,function,over_range,"
                                "si_value,si_unit,coupling,limit");
    const QJsonArray rows = read["rows"].toArray();
    constexpr std::size_t kCount = std::size(kEveryFunction);
    // Asserted rather than expected, because the rows are indexed by table position from here on.
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(kCount + 1));
    for (std::size_t i = 0; i < kCount; ++i) {
        const Expected& e = kEveryFunction[i];
        const QJsonObject row = rows[static_cast<qsizetype>(i)].toObject();
        // Names the function letter in a failure message: character 0 of a frame is the start byte
        // 0x02, character 1 the letter.
        SCOPED_TRACE(e.frame.substr(1, 1));
        EXPECT_EQ(row["si_value"].toString().toStdString(), e.siValue);
        EXPECT_EQ(row["si_unit"].toString(), QString::fromUtf8(e.siUnit));
        EXPECT_EQ(row["coupling"].toString(), QString::fromUtf8(e.coupling));
        EXPECT_TRUE(row["time"].toString().startsWith("2026-12-22T23:59:58"))
            << row["time"].toString().toStdString();
        // Entries without an SI number, such as G, M and the over-range B, have nothing to read
        // back.
        if (*e.siValue) {
            // The number reads back as the same value Python's float makes of it.
            EXPECT_DOUBLE_EQ(row["si_value"].toString().toDouble(),
                             std::strtod(e.siValue, nullptr));
        }
    }
    // Index 13 is entry N, 14 is O and 20 the over-range B. For N, the frame's prefix K and unit
    // "Hz " appear as kHz in the unit column, while si_value is already scaled to 1000. Inserting
    // an entry in the table shifts these indexes.
    EXPECT_EQ(rows[13].toObject()["unit"].toString(), "kHz") << "signal out";
    EXPECT_EQ(rows[14].toObject()["unit"].toString(), QString::fromUtf8("\u00B0C"));
    EXPECT_EQ(rows[20].toObject()["over_range"].toString(), "1");
    // Past midnight the date moves on.
    EXPECT_TRUE(rows[static_cast<qsizetype>(kCount)].toObject()["time"].toString().startsWith(
        "2026-12-23T00:00:01"));
}

// LibreOffice Calc with its CSV import as it comes: the spreadsheet form's times are dates,
// its values numbers, and µ, Ω and ° stay what they are.
TEST(KeloLogConventions, LibreOfficeOpensTheSpreadsheetFormAsItComes) {
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed: the spreadsheet form is not "
                        "opened here";
    QTemporaryDir dir;
    QByteArray log;
    // Entries 8, 4 and 14 are microamperes AC, kilohms and degrees Celsius: together they bring
    // the three special characters into the sheet, and 0.0001234 as a small number.
    for (const std::size_t i : {std::size_t{8}, std::size_t{4}, std::size_t{14}})
        log += QByteArray::fromStdString(LogLineOf(kEveryFunction[i].frame, "09:05:07") + "\n");
    const QString kvd = dir.filePath("run.kvd");
    ASSERT_TRUE(WriteFile(kvd, log));
    const QString csv = dir.filePath("run.csv");
    const Ran r = RunTool(KELO_LOG_EXE,
                          {"-f", kvd, "-c", "--spreadsheet", "--date", "2026-12-22", "-o", csv});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // A conversion shows no import dialog; these are the options the dialog comes with for
    // this file: its defaults (comma, double quote, special numbers not detected), and UTF-8,
    // which it picks when the file begins with the byte order mark.
    QProcess office;
    // A profile inside the temporary folder keeps the user's own settings out of the import and
    // the run apart from a LibreOffice that is already open. 44 and 34 in the filter options are
    // the character codes of the comma and the double quote.
    office.start(soffice, {"-env:UserInstallation=file://" + dir.filePath("profile"), "--headless",
                           "--infilter=CSV:44,34,76,1,,0,false,false", "--convert-to", "fods",
                           "--outdir", dir.path(), csv});
    ASSERT_TRUE(office.waitForFinished(50000));
    // The fods form is a single uncompressed XML file, so cell types and texts can be looked for
    // in it as plain text.
    const QString sheet = QString::fromUtf8(ReadFile(dir.filePath("run.fods")));
    ASSERT_FALSE(sheet.isEmpty()) << office.readAllStandardError().toStdString();
    EXPECT_EQ(sheet.count("office:value-type=\"date\""), 3) << "one date-time a row";
    // Three rows with two numbers each make six; it is a lower bound because other columns can
    // hold numbers too, such as the 50.00 Hz beside the current.
    EXPECT_GE(sheet.count("office:value-type=\"float\""), 6) << "value and si_value";
    for (const char* text : {"\u00B5Aac", "\u03A9", "\u00B0C", "0.0001234"})
        EXPECT_TRUE(sheet.contains(QString::fromUtf8(text))) << text;
}

// A pipe is read to its end, by "-" and by its name /dev/stdin alike.
TEST(KeloLogConventions, APipeIsReadAsStandardInputOrAsDevStdin) {
    QTemporaryDir dir;
    const QString kvd = dir.filePath("run.kvd");
    ASSERT_TRUE(WriteFile(
        kvd, QByteArray::fromStdString(LogLineOf(kEveryFunction[3].frame, "09:00:00") + "\n")));
    for (const char* name : {"-", "/dev/stdin"}) {
        // The word after the script becomes $0 in sh -c, which hands the tool's path over without
        // putting it into the script text. The cat matters: RunTool's stdinFile would give the
        // tool a regular file, not a pipe.
        const Ran r =
            RunTool("sh", {"-c", QString("cat '%1' | \"$0\" --from %2 --csv").arg(kvd).arg(name),
                           KELO_LOG_EXE});
        EXPECT_EQ(r.code, 0) << name << ": " << r.err.toStdString();
        // Entry 3 is 1.234 mV, hence 0.001234, V and DC; the comma at the end leaves the limit
        // cell empty, as no limits apply.
        EXPECT_TRUE(r.out.endsWith(",0.001234,V,DC,\n")) << name << ": " << r.out.toStdString();
    }
}

// The cases share one folder and build on each other: output onto the input, a .part file already
// there, runs that fail before they have data, and a folder given as the output.
TEST(KeloLogConventions, OutputFileReplacesItsInputOnlyWhenWholeAndAPartIsNeverOverwritten) {
    QTemporaryDir dir;
    const QString kvd = dir.filePath("run.kvd");
    QByteArray log;
    for (int i = 0; i < 3; ++i)
        log += QByteArray::fromStdString(
            LogLineOf(kEveryFunction[1].frame, "09:00:0" + std::to_string(i)) + "\n");
    ASSERT_TRUE(WriteFile(kvd, log));
    // Converting a file onto itself: it is read whole before the new one is put in its place.
    Ran r = RunTool(KELO_LOG_EXE, {"-f", kvd, "-c", "-o", kvd});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Three readings and the header line. Had the output been opened over the input first, the
    // readings would have been lost.
    EXPECT_EQ(ReadFile(kvd).count('\n'), 4) << ReadFile(kvd).toStdString();
    EXPECT_TRUE(ReadFile(kvd).startsWith("time,"));

    // The log is written anew, since the conversion above turned this path into CSV.
    ASSERT_TRUE(WriteFile(kvd, log));
    const QString out = dir.filePath("out.csv");
    ASSERT_TRUE(WriteFile(out + ".part", "lines of a run that died\n"));
    r = RunTool(KELO_LOG_EXE, {"-f", kvd, "-c", "-o", out});
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.contains("out.csv.part is there")) << r.err.toStdString();
    // The refusal must leave the other run's lines as they were and create no output file beside
    // them.
    EXPECT_EQ(ReadFile(out + ".part"), "lines of a run that died\n");
    EXPECT_FALSE(QFile::exists(out));

    // A run that never starts, or a file that cannot be read, leaves FILE as it was.
    const QString kept = dir.filePath("kept.csv");
    ASSERT_TRUE(WriteFile(kept, "an older run\n"));
    r = RunTool(KELO_LOG_EXE, {"-d", dir.filePath("no-such-device"), "-c", "-o", kept});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    r = RunTool(KELO_LOG_EXE, {"-f", dir.filePath("no-such.kvd"), "-c", "-o", kept});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    // Both failures, a missing device and a missing input, end with status 1; the older output
    // must survive them, and no .part file may be left behind.
    EXPECT_EQ(ReadFile(kept), "an older run\n");
    EXPECT_FALSE(QFile::exists(kept + ".part"));

    r = RunTool(KELO_LOG_EXE, {"-f", kvd, "-c", "-o", dir.path()});
    // Status 4 again, as for the .part file: trouble with the output has a different status from
    // the 1 given for an unreadable input.
    EXPECT_EQ(r.code, 4);
    EXPECT_TRUE(r.err.contains("Is a directory")) << r.err.toStdString();
}

// The wording after the program name is the same, but the status is not: a missing input gives 1
// from kelo-log and 2 from kelo-meter. Scripts may depend on either, so both are pinned here.
TEST(KeloLogConventions, BothToolsSayAMissingFileInTheSameWords) {
    const Ran log = RunTool(KELO_LOG_EXE, {"--from", "/nonexistent/run.kvd", "--csv"});
    EXPECT_EQ(log.code, 1);
    EXPECT_EQ(log.err.trimmed(),
              "kelo-log: cannot read /nonexistent/run.kvd: No such file or directory");
    const Ran meter = RunTool(KELO_METER_EXE, {"--script", "/nonexistent/run.txt"});
    EXPECT_EQ(meter.code, 2);
    EXPECT_EQ(meter.err.trimmed(),
              "kelo-meter: cannot read /nonexistent/run.txt: No such file or directory");
    for (const char* exe : {KELO_LOG_EXE, KELO_METER_EXE}) {
        // --device is the last word, so its argument is missing; both tools answer with status 2.
        const Ran r = RunTool(exe, {"--device"});
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.err.contains("option '--device' requires an argument"))
            << r.err.toStdString();
        const Ran v = RunTool(exe, {"-V"});
        EXPECT_EQ(v.code, 0);
        EXPECT_TRUE(v.out.contains("Pirandel 2")) << v.out.toStdString();
    }
}

TEST(KeloMeterConventions, TheScriptComesFromStandardInput) {
    QTemporaryDir dir;
    const QString script = dir.filePath("script.txt");
    // The frame goes out once and "repeat 2" sends it twice more, which makes the 3 frames
    // reported below.
    ASSERT_TRUE(WriteFile(script, "frame B \" 1.234\" \" VDC\"\nrepeat 2\n"));
    const Ran r = RunTool(KELO_METER_EXE, {"--script", "-"}, script);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("sent 3 frames")) << r.err.toStdString();
    ASSERT_TRUE(WriteFile(script, "frame Z 1 2\n"));
    const Ran bad = RunTool(KELO_METER_EXE, {"--script", "-"}, script);
    EXPECT_EQ(bad.code, 2);
    // Standard input is called "-" in the message, where a file name would stand, followed by the
    // line number: "-:1:" is its first line.
    EXPECT_TRUE(bad.err.startsWith("kelo-meter: -:1: ")) << bad.err.toStdString();
}

// Each of these tests gets a meter process and terminal of its own from the base class, started
// before the body and stopped after it.
class KeloLogPipes : public SimulatedMeterTest {};

TEST_F(KeloLogPipes, AClosedPipeEndsQuietlyAfterTheLinesThatGotThrough) {
    QProcess log, head;
    // The two processes have to be joined before either of them starts.
    log.setStandardOutputProcess(&head);
    head.start("head", {"-n", "3"});
    // No sample count is given, so the run ends only because head leaves after three lines and a
    // later write meets a closed pipe.
    log.start(KELO_LOG_EXE, {"-d", m_path, "-i", "250ms", "-c"});
    ASSERT_TRUE(head.waitForFinished(30000));
    ASSERT_TRUE(log.waitForFinished(30000));
    const QByteArray err = log.readAllStandardError();
    // A process killed by SIGPIPE would be reported as a crash, so this shows that the tool
    // handled the closed pipe itself.
    EXPECT_EQ(log.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(log.exitCode(), 0) << err.toStdString();
    EXPECT_FALSE(err.contains("cannot write")) << err.toStdString();
    const QList<QByteArray> rows = head.readAllStandardOutput().trimmed().split('\n');
    // The header and two readings.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[1].contains(",-1.234,Vdc,,,DCV,0,-1.234,V,DC,")) << rows[1].toStdString();
}

TEST_F(KeloLogPipes, LogFileRecordsToATerminalAreRefusedWithAHint) {
    TestPty terminal;
    QProcess log;
    // The slave end of a pseudo-terminal counts as a terminal for the tool, which a pipe from
    // QProcess would not.
    log.setStandardOutputFile(QString::fromStdString(terminal.SlavePath()));
    log.start(KELO_LOG_EXE, {"-d", m_path, "-n", "2"});
    ASSERT_TRUE(log.waitForFinished(30000));
    EXPECT_EQ(log.exitCode(), 2);
    const QByteArray err = log.readAllStandardError();
    // The message has to name both ways out: a file for the log records, or CSV.
    EXPECT_TRUE(err.contains("-o run.kvd")) << err.toStdString();
    EXPECT_TRUE(err.contains("--csv")) << err.toStdString();
    // CSV is text: it goes to the terminal.
    QProcess csv;
    csv.setStandardOutputFile(QString::fromStdString(terminal.SlavePath()));
    // Nothing reads the master end, so the run is kept to a few lines, which fit into the
    // terminal's buffer.
    csv.start(KELO_LOG_EXE, {"-d", m_path, "-i", "250ms", "-n", "2", "-c"});
    ASSERT_TRUE(csv.waitForFinished(30000));
    EXPECT_EQ(csv.exitCode(), 0) << csv.readAllStandardError().toStdString();
}

TEST_F(KeloLogPipes, ALiveRunToAFileIsFlushedLineByLineAndPutInPlace) {
    QTemporaryDir dir;
    const QString out = dir.filePath("live.csv");
    QProcess log;
    log.start(KELO_LOG_EXE, {"-d", m_path, "-i", "250ms", "-c", "-o", out, "-t", "bench=a"});
    // While the run goes on, its lines are in the part file as they are logged.
    EXPECT_TRUE(Eventually([&] { return ReadFile(out + ".part").count('\n') >= 3; }));
    // The final name must not appear before the run is over, so that whoever finds the file finds
    // it whole.
    EXPECT_FALSE(QFile::exists(out));
    // The run has no count and would go on; SIGTERM is a regular way to end it, with status 0 and
    // the part file moved to its final name.
    log.terminate();
    ASSERT_TRUE(log.waitForFinished(30000));
    EXPECT_EQ(log.exitCode(), 0) << log.readAllStandardError().toStdString();
    EXPECT_FALSE(QFile::exists(out + ".part"));
    // Three lines were seen in the part file already, and the finished file must hold at least
    // those.
    EXPECT_GE(ReadFile(out).count('\n'), 3);
}

} // namespace
