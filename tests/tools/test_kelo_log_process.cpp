// kelo-log as scripts run it, against kelo-meter on a pty.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include "tests/support/pty.h"
#include "tests/support/simulated_meter_test.h"

#include <gtest/gtest.h>

#include <charconv>
#include <csignal>

namespace {

class KeloLogProcess : public SimulatedMeterTest {
protected:
    // Runs kelo-log to its end; returns stdout.
    QByteArray Run(const QStringList& args, int& exitCode, QByteArray* err = nullptr,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
        QProcess log;
        log.setProcessEnvironment(env);
        log.start(KELO_LOG_EXE, args);
        EXPECT_TRUE(log.waitForFinished(30000));
        exitCode = log.exitCode();
        if (err)
            *err = log.readAllStandardError();
        return log.readAllStandardOutput();
    }
};

TEST_F(KeloLogProcess, StdoutIsALogFile) {
    int code = -1;
    QByteArray err;
    const QByteArray out =
        Run({"--device", m_path, "--interval", "250ms", "--samples", "4"}, code, &err);
    EXPECT_EQ(code, 0) << err.toStdString();
    ASSERT_EQ(out.size(), 4 * 68) << out.toStdString();
    for (int r = 0; r < 4; ++r) {
        const QByteArray record = out.mid(r * 68, 68);
        EXPECT_EQ(record[67], '\n');
        EXPECT_EQ(record.mid(15, 6), "-1.234");
        EXPECT_EQ(record.mid(21, 4), " Vdc");
        EXPECT_EQ(record.mid(41, 3), "DCV");
        EXPECT_EQ(record.mid(61, 6), "-1.234");
        EXPECT_EQ(record[3], ':');
        EXPECT_EQ(record[6], ':');
    }
    EXPECT_TRUE(err.contains("4 lines logged")) << err.toStdString();
}

TEST_F(KeloLogProcess, CsvKeepsTheDecimalPointUnderACommaLocale) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "de_DE.UTF-8");
    int code = -1;
    const QByteArray out =
        Run({"--device", m_path, "--ticks", "2", "--samples", "3", "--csv"}, code, nullptr, env);
    EXPECT_EQ(code, 0);
    const QList<QByteArray> rows = out.split('\n');
    ASSERT_GE(rows.size(), 4);
    EXPECT_EQ(
        rows[0],
        "time,value,unit,aux_value,aux_unit,function,over_range,si_value,si_unit,coupling,limit");
    for (int i = 1; i <= 3; ++i) {
        const QList<QByteArray> cells = rows[i].split(',');
        ASSERT_EQ(cells.size(), 11) << rows[i].toStdString();
        // 2026-12-22T14:05:09.123+01:00
        EXPECT_TRUE(QRegularExpression(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)")
                        .match(QString::fromUtf8(cells[0]))
                        .hasMatch())
            << cells[0].toStdString();
        EXPECT_EQ(cells[1], "-1.234");
        EXPECT_EQ(cells[2], "Vdc");
        EXPECT_EQ(cells[5], "DCV");
        EXPECT_EQ(cells[6], "0");
    }
}

TEST_F(KeloLogProcess, SigtermStopsCleanlyWithWhatItHas) {
    QProcess log;
    log.start(KELO_LOG_EXE, {"--device", m_path, "--ticks", "1"});
    ASSERT_TRUE(log.waitForStarted(5000));
    // Wait for a few records, then ask it to stop.
    while (log.bytesAvailable() < 3 * 68 && log.waitForReadyRead(5000)) {
    }
    ::kill(static_cast<pid_t>(log.processId()), SIGTERM);
    ASSERT_TRUE(log.waitForFinished(10000));
    EXPECT_EQ(log.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(log.exitCode(), 0);
    const QByteArray out = log.readAllStandardOutput();
    EXPECT_GE(out.size(), 3 * 68);
    EXPECT_EQ(out.size() % 68, 0);
}

TEST_F(KeloLogProcess, PortsThatCannotBeOpenedAndBadOptions) {
    int code = -1;
    QByteArray err;
    EXPECT_TRUE(Run({"--device", "/nonexistent/ttyKELO"}, code, &err).isEmpty());
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains("/nonexistent/ttyKELO")) << err.toStdString();
    EXPECT_TRUE(err.contains("Failed to Open ComPort")) << err.toStdString();

    Run({"--interval", "3s"}, code, &err);
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(err.contains("--interval")) << err.toStdString();
}

// An argument of any size is echoed cut: a pasted file does not fill the terminal.
TEST_F(KeloLogProcess, ALongUnexpectedArgumentIsEchoedCut) {
    const QString huge(100000, 'x');
    for (const QStringList& args : {QStringList{huge}, QStringList{"--" + huge},
                                    QStringList{"--csv", "--" + huge + "=secret"}}) {
        int code = -1;
        QByteArray err;
        EXPECT_TRUE(Run(args, code, &err).isEmpty());
        EXPECT_EQ(code, 2);
        EXPECT_TRUE(err.contains(QByteArray(150, 'x') + "...")) << err.left(300).data();
        EXPECT_LT(err.size(), 400) << err.left(300).data();
        EXPECT_FALSE(err.contains("secret"));
    }
}

// Its words name its own options, never the window's menus.
TEST_F(KeloLogProcess, APortThatCannotBeOpenedIsAdvisedInOptions) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("not-a-tty");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("text\n");
    }
    const struct {
        QStringList args;
        const char* words;
    } cases[] = {
        {{"--device", "/nonexistent/ttyKELO"}, "Give the meter's device with --device PATH."},
        {{"--device", file}, "Give the meter's serial device with --device PATH."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        int code = -1;
        QByteArray err;
        EXPECT_TRUE(Run(c.args, code, &err).isEmpty());
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(err.contains("Failed to Open ComPort")) << err.toStdString();
        EXPECT_TRUE(err.contains(c.words)) << err.toStdString();
        EXPECT_FALSE(err.contains("Setup >")) << err.toStdString();
        EXPECT_FALSE(err.contains("press Start")) << err.toStdString();
    }
}

// A file with no log line in it is refused in the window's words, and nothing is written.
TEST_F(KeloLogProcess, FromRefusesAFileWithNoLogLine) {
    // The start of a PNG picture: its signature and the first chunk's header.
    static const char kPng[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"picture.png", QByteArray(kPng, sizeof kPng - 1)},
        {"hello.txt", "hello world\nthis is no log\n"},
        {"long.txt", QByteArray(68 * 3, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        int code = -1;
        QByteArray err;
        EXPECT_TRUE(Run({"--from", path, "--csv"}, code, &err).isEmpty());
        EXPECT_EQ(code, 1);
        EXPECT_TRUE(err.contains("This is not a log file: none of its records is a log line"))
            << err.toStdString();
        EXPECT_TRUE(err.contains(c.name)) << err.toStdString();
    }
    // An empty file is an empty log, as the window opens it: the header alone.
    const QString empty = dir.filePath("empty.kvd");
    QFile f(empty);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    int code = -1;
    const QByteArray csv = Run({"--from", empty, "--csv"}, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(csv.count('\n'), 1) << csv.toStdString();
}

// A full disk is said in the words Save uses, live and from a file alike.
TEST_F(KeloLogProcess, OutputThatCannotBeWrittenStopsWithStatusFour) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString kvd = dir.filePath("run.kvd");
    {
        QFile file(kvd);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(" 10:00:00       1.500  Vdc").leftJustified(67, ' ') + "\n");
    }
    const QStringList runs[] = {{"--device", m_path, "--ticks", "1"}, {"--from", kvd, "--csv"}};
    for (const QStringList& args : runs) {
        SCOPED_TRACE(args.join(' ').toStdString());
        QProcess log;
        log.setStandardOutputFile("/dev/full"); // every write fails as on a full disk
        log.start(KELO_LOG_EXE, args);
        ASSERT_TRUE(log.waitForFinished(10000)) << "a logger that cannot write must not run on";
        EXPECT_EQ(log.exitCode(), 4);
        const QByteArray err = log.readAllStandardError();
        EXPECT_TRUE(err.contains("cannot write")) << err.toStdString();
        EXPECT_TRUE(err.contains("The disk is full.")) << err.toStdString();
    }
}

TEST_F(KeloLogProcess, DeviceOpensWhateverTheSettingsSayOfComPorts) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* port : {"4", "-1"}) {
        const QString ini = dir.filePath(QString("kelo-%1.ini").arg(port));
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("[COMM]\nPort=") + port + "\n");
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("KELO_INI", ini);
        int code = -1;
        QByteArray err;
        const QByteArray out =
            Run({"--device", m_path, "--samples", "2", "--ticks", "1"}, code, &err, env);
        EXPECT_EQ(code, 0) << port << ": " << err.toStdString();
        EXPECT_EQ(out.size(), 2 * 68) << port;
    }
}

TEST_F(KeloLogProcess, MeterThatGoesAwayEndsTheLogWithStatusOne) {
    QProcess log;
    log.start(KELO_LOG_EXE, {"--device", m_path, "--ticks", "1"});
    ASSERT_TRUE(log.waitForStarted(5000));
    while (log.bytesAvailable() < 68 && log.waitForReadyRead(5000)) {
    }
    m_meter.kill(); // the pty goes with it
    ASSERT_TRUE(log.waitForFinished(10000));
    EXPECT_EQ(log.exitCode(), 1);
    EXPECT_TRUE(log.readAllStandardError().contains("gone away"));
    EXPECT_EQ(log.readAllStandardOutput().size() % 68, 0);
}

// What the command line alone decides, on the streams and with the statuses scripts look for.
TEST(KeloLogCommandLine, HelpVersionAndRefusalsEndWithTheirStatuses) {
    QFile golden(KELO_LOG_USAGE_FILE);
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const struct {
        QStringList args;
        int code;
        QByteArray out; // the whole of stdout, or with whole false its start
        QByteArray err; // the whole of stderr
        bool whole = true;
    } cases[] = {
        {{"--help"}, 0, golden.readAll(), ""},
        {{"-V"}, 0, "kelo-log (Pirandel 2) ", "", false},
        {{"--ticks", "0"},
         2,
         "",
         "kelo-log: --ticks takes a whole number of 50 ms ticks, 1 or more\n"
         "(kelo-log --help lists the options)\n"},
        {{"--dev", "/x"},
         2,
         "",
         "kelo-log: unknown option --dev (options are written in full)\n"
         "(kelo-log --help lists the options)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        QProcess log;
        log.start(KELO_LOG_EXE, c.args);
        ASSERT_TRUE(log.waitForFinished(10000));
        EXPECT_EQ(log.exitCode(), c.code);
        const QByteArray out = log.readAllStandardOutput();
        if (c.whole)
            EXPECT_EQ(out, c.out);
        else
            EXPECT_TRUE(out.startsWith(c.out)) << out.toStdString();
        EXPECT_EQ(log.readAllStandardError(), c.err);
    }
}

} // namespace

namespace {

TEST(KeloLogDump, MemoryDumpEndsTheRunWithItsOwnStatus) {
    QProcess meter;
    meter.start(KELO_METER_EXE, {"--quiet"});
    ASSERT_TRUE(meter.waitForStarted(5000));
    while (!meter.canReadLine() && meter.waitForReadyRead(5000)) {
    }
    const QString path = QString::fromUtf8(meter.readLine().trimmed());
    QProcess log;
    log.start(KELO_LOG_EXE, {"--device", path, "--ticks", "4"});
    // The dump goes once the logger has the port, however slowly it started.
    QByteArray messages;
    while (!messages.contains("logging") && log.waitForReadyRead(10000))
        messages += log.readAllStandardError();
    ASSERT_TRUE(messages.contains("logging")) << messages.toStdString();
    ::kill(static_cast<pid_t>(meter.processId()), SIGUSR1);
    ASSERT_TRUE(log.waitForFinished(20000));
    EXPECT_EQ(log.exitCode(), 3);
    messages += log.readAllStandardError();
    EXPECT_TRUE(messages.contains("memory dump")) << messages.toStdString();
    EXPECT_EQ(log.readAllStandardOutput().size() % 68, 0);
    meter.terminate();
    meter.waitForFinished(5000);
}

} // namespace

namespace {

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool IsNumberWithPoint(const QByteArray& cell) {
    double v = 0;
    const auto [end, ec] = std::from_chars(cell.constData(), cell.constData() + cell.size(), v);
    return ec == std::errc() && end == cell.constData() + cell.size() && cell.contains('.');
}

TEST_F(KeloLogProcess, FromTurnsALogFileIntoCsvUnderACommaLocale) {
    int code = -1;
    QByteArray err;
    QByteArray log = Run({"--device", m_path, "--ticks", "1", "--samples", "5"}, code, &err);
    ASSERT_EQ(code, 0) << err.toStdString();
    ASSERT_EQ(log.size(), 5 * 68);
    // An over-range line and a line cut short, as a damaged file may end.
    QByteArray over = log.left(68);
    over.replace(15, 6, " OVER ");
    over.replace(61, 6, " 3.999");
    log += over;
    log += log.left(30);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString kvd = dir.filePath("run.kvd");
    {
        QFile file(kvd);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(log);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "de_DE.UTF-8");
    const QByteArray csv = Run({"--from", kvd, "--csv"}, code, &err, env);
    ASSERT_EQ(code, 0) << err.toStdString();
    const QList<QByteArray> rows = csv.split('\n');
    ASSERT_EQ(rows.size(), 1 + 7 + 1) << csv.toStdString(); // header, rows, the last line feed
    EXPECT_EQ(
        rows[0],
        "time,value,unit,aux_value,aux_unit,function,over_range,si_value,si_unit,coupling,limit");
    for (int i = 1; i <= 5; ++i) {
        const QList<QByteArray> cells = rows[i].split(',');
        ASSERT_EQ(cells.size(), 11) << rows[i].toStdString();
        EXPECT_EQ(cells[0], log.mid((i - 1) * 68 + 1, 8)) << "the line's own clock";
        EXPECT_EQ(cells[1], "-1.234");
        EXPECT_TRUE(IsNumberWithPoint(cells[1])) << rows[i].toStdString();
        EXPECT_EQ(cells[2], "Vdc");
        EXPECT_EQ(cells[5], "DCV");
        EXPECT_EQ(cells[6], "0");
    }
    EXPECT_TRUE(rows[6].endsWith(",,Vdc,,,DCV,1,,V,DC,")) << rows[6].toStdString();
    EXPECT_EQ(rows[7].split(',').size(), 11) << rows[7].toStdString();
    EXPECT_EQ(rows[8], "");

    // What cannot be converted says why, and writes no row.
    const QString dump = dir.filePath("dump.kvd");
    {
        QFile file(dump);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("GRAPH*1KRAV340.0   2  90");
    }
    EXPECT_TRUE(Run({"--from", dump, "--csv"}, code, &err).isEmpty());
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains("memory dump")) << err.toStdString();
    EXPECT_TRUE(Run({"--from", dir.filePath("none.kvd"), "--csv"}, code, &err).isEmpty());
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(err.contains("none.kvd")) << err.toStdString();
    Run({"--from", kvd}, code, &err);
    EXPECT_EQ(code, 2);
    EXPECT_TRUE(err.contains("--csv")) << err.toStdString();
}

TEST(KeloLogRecord, SigkillLeavesEveryLineLoggedBeforeItInTheRecording) {
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    QProcess meter;
    // The meter switches between DCV and ACV every second: the recording goes on across.
    meter.start(KELO_METER_EXE, {"--schedule", "B:1,A:1", "--quiet"});
    ASSERT_TRUE(meter.waitForStarted(5000));
    while (!meter.canReadLine() && meter.waitForReadyRead(5000)) {
    }
    const QString path = QString::fromUtf8(meter.readLine().trimmed());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", data.path());
    QProcess log;
    log.setProcessEnvironment(env);
    log.start(KELO_LOG_EXE, {"--device", path, "--ticks", "1", "--record"});
    ASSERT_TRUE(log.waitForStarted(5000));
    QByteArray out;
    QElapsedTimer clock;
    clock.start();
    const auto changes = [](const QByteArray& records) {
        int n = 0;
        for (qsizetype at = 68; at + 68 <= records.size(); at += 68)
            n += records.mid(at + 41, 3) != records.mid(at - 68 + 41, 3);
        return n;
    };
    while (changes(out) < 3) {
        ASSERT_LT(clock.elapsed(), 20000) << out.toStdString();
        log.waitForReadyRead(100);
        out += log.readAllStandardOutput();
    }
    log.kill(); // SIGKILL: nothing of the logger's own runs after this
    ASSERT_TRUE(log.waitForFinished(5000));
    EXPECT_EQ(log.exitStatus(), QProcess::CrashExit);
    out += log.readAllStandardOutput();
    meter.terminate();
    meter.waitForFinished(5000);

    const QString folder = data.path() + "/kelo/recordings";
    const QStringList files = QDir(folder).entryList({"*.csv"}, QDir::Files);
    ASSERT_EQ(files.size(), 1) << folder.toStdString();
    const QList<QByteArray> rows = ReadAll(folder + "/" + files[0]).split('\n');
    // Each record on stdout was logged, and so recorded first: a row for each, in order.
    const qsizetype records = out.size() / 68;
    ASSERT_GE(rows.size(), records + 1);
    EXPECT_EQ(
        rows[0],
        "time,value,unit,aux_value,aux_unit,function,over_range,si_value,si_unit,coupling,limit");
    for (qsizetype r = 0; r < records; ++r) {
        const QByteArray record = out.mid(r * 68, 68);
        const QList<QByteArray> cells = rows[r + 1].split(',');
        ASSERT_EQ(cells.size(), 11) << rows[r + 1].toStdString();
        EXPECT_EQ(cells[0].mid(11, 8), record.mid(1, 8)) << "row " << r;
        EXPECT_EQ(cells[0][19], '.') << "milliseconds";
        EXPECT_EQ(cells[5], record.mid(41, 20).trimmed()) << "row " << r;
        if (cells[6] == "0") {
            EXPECT_EQ(cells[1].toDouble(), record.mid(61, 6).trimmed().toDouble()) << "row " << r;
        }
    }
    EXPECT_GE(changes(out), 3);
}

} // namespace

namespace {

TEST(KeloLogNoData, ASilentDeviceIsToldOnStderrAfterFiveSeconds) {
    // A pty nobody writes to: a meter whose output is switched off.
    TestPty silent;
    const QByteArray name = QByteArray::fromStdString(silent.SlavePath());
    QProcess log;
    log.start(KELO_LOG_EXE, {"--device", name, "--seconds", "5.6"});
    ASSERT_TRUE(log.waitForFinished(20000));
    EXPECT_EQ(log.exitCode(), 0);
    const QByteArray err = log.readAllStandardError();
    EXPECT_EQ(err.count("kelo-log: No data comes from " + name +
                        ". Is the meter's RS-232 output switched on"),
              1)
        << err.toStdString();
    EXPECT_TRUE(log.readAllStandardOutput().isEmpty());
}

} // namespace
