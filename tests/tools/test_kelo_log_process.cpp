// kelo-log as scripts run it, against kelo-meter on a pty.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

class KeloLogProcess : public testing::Test {
protected:
    void SetUp() override {
        m_meter.start(KELO_METER_EXE, {"--function", "B", "--value", "-1.234", "--quiet"});
        ASSERT_TRUE(m_meter.waitForStarted(5000));
        while (!m_meter.canReadLine() && m_meter.waitForReadyRead(5000)) {
        }
        m_path = QString::fromUtf8(m_meter.readLine().trimmed());
        ASSERT_TRUE(m_path.startsWith("/dev/pts/")) << m_path.toStdString();
    }
    void TearDown() override {
        m_meter.terminate();
        m_meter.waitForFinished(5000);
    }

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

    QProcess m_meter;
    QString m_path;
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
    EXPECT_EQ(rows[0], "time,value,unit,aux_value,aux_unit,function,over_range");
    for (int i = 1; i <= 3; ++i) {
        const QList<QByteArray> cells = rows[i].split(',');
        ASSERT_EQ(cells.size(), 7) << rows[i].toStdString();
        EXPECT_EQ(cells[0].size(), 19); // 2026-12-22T14:05:09
        EXPECT_EQ(cells[0][10], 'T');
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

TEST_F(KeloLogProcess, OutputThatCannotBeWrittenStopsWithStatusFour) {
    QProcess log;
    log.setStandardOutputFile("/dev/full"); // every write fails as on a full disk
    log.start(KELO_LOG_EXE, {"--device", m_path, "--ticks", "1"});
    ASSERT_TRUE(log.waitForFinished(10000)) << "a logger that cannot write must not run on";
    EXPECT_EQ(log.exitCode(), 4);
    EXPECT_TRUE(log.readAllStandardError().contains("cannot write"));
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

} // namespace

namespace {

TEST(KeloLogDump, MemoryDumpEndsTheRunWithItsOwnStatus) {
    QProcess meter;
    meter.start(KELO_METER_EXE, {"--dump-after", "1", "--quiet"});
    ASSERT_TRUE(meter.waitForStarted(5000));
    while (!meter.canReadLine() && meter.waitForReadyRead(5000)) {
    }
    const QString path = QString::fromUtf8(meter.readLine().trimmed());
    QProcess log;
    log.start(KELO_LOG_EXE, {"--device", path, "--ticks", "4"});
    ASSERT_TRUE(log.waitForFinished(20000));
    EXPECT_EQ(log.exitCode(), 3);
    EXPECT_TRUE(log.readAllStandardError().contains("memory dump"));
    EXPECT_EQ(log.readAllStandardOutput().size() % 68, 0);
    meter.terminate();
    meter.waitForFinished(5000);
}

} // namespace
