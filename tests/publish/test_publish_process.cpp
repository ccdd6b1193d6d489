// kelo-log publishing as a lab runs it: against kelo-meter on a pty, a real mosquitto and a
// real influxd.
#include "tests/publish/servers.h"
#include "tests/support/simulated_meter_test.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Adds the broker address to the simulated meter's fixture, whose m_path is the device each
// kelo-log here is started on.
class PublishingLogger : public SimulatedMeterTest {
protected:
    QString Mqtt(int port, const char* prefix) const {
        return QString("mqtt://127.0.0.1:%1/%2").arg(port).arg(prefix);
    }
};

// The seq numbers of one topic in order of arrival, repeats included. A payload without a seq
// counts as 0, so it shows up in the comparisons.
std::vector<int> Seqs(const std::vector<MqttMessage>& messages, const std::string& topic) {
    std::vector<int> out;
    for (const MqttMessage& m : messages)
        if (m.topic == topic)
            out.push_back(
                QJsonDocument::fromJson(QByteArray::fromStdString(m.payload))["seq"].toInt());
    return out;
}

// "kelo-log: mqtt: D of N readings delivered, K not delivered ..."
bool Summary(const QByteArray& err, const char* name, long& delivered, long& offered,
             long& dropped) {
    // The key ends with the colon and space, so the words after it can be taken by position.
    const QByteArray key = QByteArray("kelo-log: ") + name + ": ";
    for (const QByteArray& line : err.split('\n')) {
        // The same publisher also writes other lines under this key, such as the one on dropped
        // readings, so the wording is checked as well.
        if (!line.startsWith(key) || !line.contains("readings delivered"))
            continue;
        // Split at spaces, "20 of 20 readings delivered, 0 not delivered" has the delivered count
        // at word 0, the offered at word 2 and the undelivered at word 5. A missing word reads as
        // 0.
        const QList<QByteArray> w = line.mid(key.size()).split(' ');
        delivered = w.value(0).toLong();
        offered = w.value(2).toLong();
        dropped = w.value(5).toLong();
        return true;
    }
    // The three results are left untouched when no summary line is found, so callers assert on the
    // return value first.
    return false;
}

TEST_F(PublishingLogger, CsvMqttAndInfluxTogetherCarryTheSameReadings) {
    MosquittoServer broker;
    ASSERT_TRUE(broker.Start());
    InfluxServer influx;
    ASSERT_TRUE(influx.Start());
    // The database is created before kelo-log starts, so that it is there for the first write.
    ASSERT_EQ(influx.Query("CREATE DATABASE bench").status, 200);
    TestSubscriber sub(broker.Port(), "lab/b1/#");
    ASSERT_TRUE(sub.Subscribed());
    QProcess log;
    log.start(KELO_LOG_EXE, {"--device", m_path, "--ticks", "2", "--samples", "20", "--csv",
                             "--mqtt", Mqtt(broker.Port(), "lab/b1"), "--influx",
                             QString("http://127.0.0.1:%1/?db=bench").arg(influx.Port())});
    ASSERT_TRUE(log.waitForFinished(30000));
    const QByteArray err = log.readAllStandardError();
    ASSERT_EQ(log.exitCode(), 0) << err.toStdString();
    // Trimming removes the final newline, which would otherwise add an empty row. The 21 rows are
    // the CSV header and 20 readings.
    const QList<QByteArray> rows = log.readAllStandardOutput().trimmed().split('\n');
    ASSERT_EQ(rows.size(), 21) << err.toStdString();

    ASSERT_TRUE(sub.WaitFor(
        [](const auto& m) { return !m.empty() && m.back().payload == "offline"; }, 10s));
    const std::vector<MqttMessage> messages = sub.Messages();
    // The retained newest goes out at most once a second, and the newest of all comes last.
    const std::vector<int> last = Seqs(messages, "lab/b1/last");
    ASSERT_FALSE(last.empty());
    // However the newest readings were thinned out on the way, the value left with the broker must
    // be the final one.
    EXPECT_EQ(last.back(), 20);
    EXPECT_LE(last.size(), 4u) << "20 readings in 2 s";
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i)
        expected[static_cast<std::size_t>(i)] = i + 1;
    // Comparing the whole list shows order, completeness and the absence of repeats in one step.
    EXPECT_EQ(Seqs(messages, "lab/b1/reading"), expected);
    for (const MqttMessage& m : messages) {
        if (m.topic != "lab/b1/reading")
            continue;
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
        // The header is row 0, so the reading with seq n is found in row n without an offset. Cell
        // 0 is the time and cell 1 the value.
        const QList<QByteArray> cells = rows[o["seq"].toInt()].split(',');
        EXPECT_EQ(o["value"].toDouble(), cells[1].toDouble());
        EXPECT_EQ(o["device"].toString(), m_path);
        EXPECT_EQ(o["line"].toString().size(), 67);
        // The CSV's local time to the second is the start of the message's.
        EXPECT_TRUE(o["time"].toString().startsWith(QString::fromUtf8(cells[0].left(19))))
            << o["time"].toString().toStdString() << " " << cells[0].toStdString();
    }
    const HttpAnswer count = influx.Query("SELECT count(value) FROM dmm", "bench");
    // The answer is JSON whose row ends with the count, so ",20]" matches a count of exactly 20
    // and not, say, 120.
    EXPECT_NE(count.body.indexOf(",20]"), -1) << count.body.toStdString();
    long d = 0, n = 0, k = 0;
    ASSERT_TRUE(Summary(err, "mqtt", d, n, k)) << err.toStdString();
    EXPECT_EQ(d, 20);
    EXPECT_EQ(k, 0);
    ASSERT_TRUE(Summary(err, "influx", d, n, k)) << err.toStdString();
    EXPECT_EQ(d, 20);
}

TEST_F(PublishingLogger, BrokerRestartMidRunLosesNothingBeyondTheQueueAndNoLine) {
    MosquittoServer broker(true);
    ASSERT_TRUE(broker.Start());
    const int port = broker.Port();
    TestSubscriber sub(port, "restart/reading", "kelo-test-restart");
    ASSERT_TRUE(sub.Subscribed());
    QProcess log;
    // At ten readings a second, a queue of 10 holds about one second. The outage of three seconds
    // below is sure to overflow it.
    log.start(KELO_LOG_EXE, {"--device", m_path, "--ticks", "2", "--seconds", "9", "--queue", "10",
                             "--mqtt", Mqtt(port, "restart")});
    ASSERT_TRUE(log.waitForStarted(5000));
    // Waits for 20 lines of 68 bytes each, the newline included. Nothing is read here, so the
    // bytes stay buffered and the full output can be taken at the end. Five seconds without new
    // output also end the loop.
    while (log.bytesAvailable() < 20 * 68 && log.waitForReadyRead(5000)) {
    }
    // The broker goes once it holds the first 20: what is then in flight belongs to the outage.
    ASSERT_TRUE(sub.WaitFor(
        [](const auto& m) {
            const std::vector<int> s = Seqs(m, "restart/reading");
            return !s.empty() && s.back() >= 20;
        },
        10s));
    broker.Stop();
    std::this_thread::sleep_for(3s); // about 30 readings while the broker is away
    // The same port again, because the running kelo-log and the subscriber both try to return to
    // the address they know.
    ASSERT_TRUE(broker.Start(port));
    ASSERT_TRUE(log.waitForFinished(30000));
    const QByteArray out = log.readAllStandardOutput();
    const QByteArray err = log.readAllStandardError();
    ASSERT_EQ(log.exitCode(), 0) << err.toStdString();

    // Acquisition went on as if nothing happened: a line every 100 ms, no second missing.
    ASSERT_EQ(out.size() % 68, 0);
    const int lines = static_cast<int>(out.size() / 68);
    // Nine seconds at one line per 100 ms are about 90 lines. The lower bound leaves room for
    // starting up; the three seconds without a broker would cost about 30 lines if they held up
    // the log.
    EXPECT_GE(lines, 85) << err.toStdString();
    EXPECT_LE(lines, 91);
    // Line i starts at byte i * 68. After its first character come the eight characters of the
    // time, HH:MM:SS, which are turned into seconds of the day.
    auto seconds = [&](int i) {
        const QByteArray t = out.mid(i * 68 + 1, 8);
        return t.mid(0, 2).toInt() * 3600 + t.mid(3, 2).toInt() * 60 + t.mid(6, 2).toInt();
    };
    for (int i = 1; i < lines; ++i) {
        // Adding a day before the remainder keeps a run across midnight right: from 23:59:59 to
        // 00:00:00 is 0 - 86399 + 86400 = 1.
        const int step = (seconds(i) - seconds(i - 1) + 86400) % 86400;
        EXPECT_LE(step, 1) << "a gap in the log after line " << i;
    }

    long delivered = 0, offered = 0, dropped = 0;
    ASSERT_TRUE(Summary(err, "mqtt", delivered, offered, dropped)) << err.toStdString();
    EXPECT_EQ(offered, lines);
    EXPECT_GT(dropped, 0) << err.toStdString();
    // Every reading ends up in exactly one of the two counts, so none goes missing without being
    // told.
    EXPECT_EQ(delivered + dropped, offered);
    EXPECT_NE(err.indexOf("readings dropped so far"), -1) << err.toStdString();

    ASSERT_TRUE(sub.WaitFor(
        [&](const auto& m) {
            // Readings are numbered from 1, so the seq of the last one equals the number offered.
            const std::vector<int> s = Seqs(m, "restart/reading");
            return !s.empty() && s.back() == offered;
        },
        15s))
        << err.toStdString() << " last " << Seqs(sub.Messages(), "restart/reading").back();
    std::vector<int> unique;
    // A message in flight when the broker stopped may be delivered twice. Only a seq above the
    // newest is kept, so a repeat is not counted again.
    for (int s : Seqs(sub.Messages(), "restart/reading"))
        if (unique.empty() || s > unique.back())
            unique.push_back(s);
    EXPECT_EQ(static_cast<long>(unique.size()), delivered);
    // What is missing is one stretch: the oldest of the time away. Everything logged before
    // the broker went arrived, and so did a whole queue's worth after the stretch.
    int gaps = 0;
    // Index of the first reading after the gap, which is also the number of readings that arrived
    // before it.
    std::size_t gapAt = 0;
    for (std::size_t i = 1; i < unique.size(); ++i)
        if (unique[i] != unique[i - 1] + 1) {
            ++gaps;
            gapAt = i;
        }
    EXPECT_EQ(gaps, 1);
    EXPECT_EQ(unique.front(), 1);
    // The broker was stopped only after the subscriber had seen reading 20, so at least 20 lie
    // before the gap. The 10 below is the --queue value: a full queue waited for the broker's
    // return.
    EXPECT_GE(gapAt, 20u);
    EXPECT_GE(unique.size() - gapAt, 10u);
}

// A broker that never answers is said once, after --away seconds, in the window's words.
TEST_F(PublishingLogger, ABrokerAwayIsSaidOnceInTheWindowsWords) {
    // A port with no listener, so the broker stays away for the whole run of three seconds, well
    // past the --away limit of one.
    const int port = FreeLoopbackPort();
    QProcess log;
    log.start(KELO_LOG_EXE, {"--device", m_path, "--ticks", "2", "--seconds", "3", "--away", "1",
                             "--mqtt", Mqtt(port, "none")});
    ASSERT_TRUE(log.waitForFinished(30000));
    const QString err = QString::fromUtf8(log.readAllStandardError());
    EXPECT_EQ(log.exitCode(), 0) << err.toStdString();
    // The seconds said are those it had been away when the loop looked: 1, or more on a busy
    // machine.
    const QString said =
        QString("kelo-log: mqtt: no answer from the broker 127.0.0.1:%1 for ").arg(port);
    EXPECT_EQ(err.count(said), 1) << err.toStdString();
    // The address contains dots, which would match any character if the text were not escaped.
    const QRegularExpression line(QRegularExpression::escape(said) +
                                  R"(([0-9]+) s; \d+ readings? wait in the queue\n)");
    const QRegularExpressionMatch told = line.match(err);
    ASSERT_TRUE(told.hasMatch()) << err.toStdString();
    EXPECT_GE(told.captured(1).toInt(), 1);

    // Zero is refused as a usage error with status 2, while the absent broker above still ended
    // with 0.
    QProcess bad;
    bad.start(KELO_LOG_EXE, {"--device", m_path, "--away", "0"});
    ASSERT_TRUE(bad.waitForFinished(30000));
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("--away takes a whole number of seconds"));
}

TEST_F(PublishingLogger, TheBrokersWillSaysOfflineWhenTheLoggerIsKilled) {
    MosquittoServer broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber sub(broker.Port(), "will/status");
    QProcess log;
    log.start(KELO_LOG_EXE,
              {"--device", m_path, "--ticks", "2", "--mqtt", Mqtt(broker.Port(), "will")});
    // The kill has to wait for "online": it shows that the connection stands and that the broker
    // holds the will.
    ASSERT_TRUE(sub.WaitFor([](const auto& m) { return !m.empty(); }, 10s));
    EXPECT_EQ(sub.Messages().front().payload, "online");
    ::kill(static_cast<pid_t>(log.processId()), SIGKILL);
    ASSERT_TRUE(log.waitForFinished(5000));
    ASSERT_TRUE(sub.WaitFor([](const auto& m) { return m.size() >= 2; }, 10s));
    // SIGKILL cannot be caught, so the logger had no chance to say "offline" itself. This message
    // can only be the will, sent by the broker.
    EXPECT_EQ(sub.Messages()[1].payload, "offline");
}

TEST_F(PublishingLogger, SecretsComeFromFilesOrTheEnvironmentAndAreNeverPrinted) {
    MosquittoServer broker(false, {"bench:Pw-right-77"});
    ASSERT_TRUE(broker.Start());
    QTemporaryDir dir;
    const std::string wrong = dir.filePath("wrong").toStdString();
    std::ofstream(wrong) << "Pw-wrong-88\n";
    chmod(wrong.c_str(), 0600);
    // Runs kelo-log for three readings with the given extra arguments and environment, hands back
    // its error output and returns the exit code. It uses EXPECT inside because a fatal ASSERT
    // cannot be used in a function that returns a value.
    auto run = [&](const QStringList& extra, const QProcessEnvironment& env, QByteArray& err) {
        QProcess log;
        log.setProcessEnvironment(env);
        QStringList args = {"--device",    m_path, "--ticks", "2",
                            "--samples",   "3",    "--mqtt",  Mqtt(broker.Port(), "sec"),
                            "--mqtt-user", "bench"};
        log.start(KELO_LOG_EXE, args + extra);
        EXPECT_TRUE(log.waitForFinished(30000));
        err = log.readAllStandardError();
        return log.exitCode();
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A password inherited from the tester's own environment must not take part in the run that
    // reads the file.
    env.remove("KELO_MQTT_PASSWORD");
    QByteArray err;
    // A refused login does not fail the run: the log itself is complete, so the status is 0 and
    // the readings are only counted as not delivered.
    EXPECT_EQ(run({"--mqtt-password-file", QString::fromStdString(wrong)}, env, err), 0);
    EXPECT_NE(err.indexOf("refused"), -1) << err.toStdString();
    EXPECT_NE(err.indexOf("0 of 3 readings delivered, 3 not delivered\n"), -1) << err.toStdString();
    // All the passwords in this test start with "Pw-", so this one search finds any of them, even
    // if cut short.
    EXPECT_EQ(err.indexOf("Pw-"), -1) << err.toStdString();

    env.insert("KELO_MQTT_PASSWORD", "Pw-right-77");
    EXPECT_EQ(run({}, env, err), 0);
    EXPECT_NE(err.indexOf("3 of 3 readings delivered, 0 not delivered\n"), -1) << err.toStdString();
    EXPECT_EQ(err.indexOf("Pw-"), -1) << err.toStdString();

    // A secret typed on the command line by mistake is refused without being repeated.
    EXPECT_EQ(run({"--mqtt-password=Pw-typed-99"}, env, err), 2);
    EXPECT_EQ(err.indexOf("Pw-"), -1) << err.toStdString();
    // The message names the option, so the user can see what was wrong, but not the value that
    // followed it.
    EXPECT_NE(err.indexOf("--mqtt-password"), -1) << err.toStdString();
}

// Each kelo-log against a server that cannot be used: the reason once, the run ends at most a
// second after --seconds, and every reading is counted as not delivered.
TEST_F(PublishingLogger, AnAbsentOrUntrustedServerSaysWhyOnceAndNeverHoldsTheEndUp) {
    TestCertificates certificates;
    ASSERT_TRUE(certificates.Make());
    MosquittoServer tls;
    tls.UseTls(certificates.Path("server.pem"), certificates.Path("server.key"));
    ASSERT_TRUE(tls.Start());
    // Two kinds of port are needed: one where nobody listens, and one where a TLS broker answers
    // with a certificate that the cases below do not trust.
    const QString nobody = QString::number(FreeLoopbackPort());
    const QString tlsPort = QString::number(tls.Port());
    // name selects the summary line to read, and said is the reason that must appear exactly once.
    struct Case {
        QStringList args;
        const char* name;
        QByteArray said;
    };
    const Case cases[] = {
        {{"--mqtt", "mqtts://127.0.0.1:" + nobody + "/x"}, "mqtt", "connection refused"},
        {{"--mqtt", "mqtts://localhost:" + tlsPort + "/x"},
         "mqtt",
         "its certificate is not trusted by the system's CA store"},
        {{"--mqtt", "mqtts://localhost:" + tlsPort + "/x", "--mqtt-cafile",
          QString::fromStdString(certificates.Path("other-ca.pem"))},
         "mqtt",
         "its certificate is not trusted by the CA file"},
        {{"--mqtt", "mqtt://localhost:" + tlsPort + "/x"}, "mqtt", "does it want TLS"},
        {{"--influx", "http://127.0.0.1:" + nobody + "/?db=x"}, "influx", "connection refused"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.join(' ').toStdString());
        QProcess log;
        const auto start = std::chrono::steady_clock::now();
        log.start(KELO_LOG_EXE,
                  QStringList{"--device", m_path, "--ticks", "2", "--seconds", "2.5"} + k.args);
        ASSERT_TRUE(log.waitForFinished(30000));
        // Measured around the whole process, so it includes starting up and the final attempt to
        // deliver. The limit comes to 3.8 s for a run of 2.5 s.
        const auto took = std::chrono::steady_clock::now() - start;
        const QByteArray err = log.readAllStandardError();
        EXPECT_EQ(log.exitCode(), 0) << err.toStdString();
        EXPECT_LT(took, 2500ms + 1000ms + 300ms) << err.toStdString(); // 300 ms to start up
        // Tried at 0 s and 1 s, said once, and nothing else said of it.
        EXPECT_EQ(err.count(k.said), 1) << err.toStdString();
        EXPECT_EQ(err.count("trying again"), 1) << err.toStdString();
        // Each reading is one line of 68 bytes on standard output, so the size gives the number
        // that the summary must report as offered and as not delivered.
        const int lines = static_cast<int>(log.readAllStandardOutput().size() / 68);
        // Starts at -1 so that the 0 expected below must have come from the summary line.
        long delivered = -1, offered = 0, lost = 0;
        ASSERT_TRUE(Summary(err, k.name, delivered, offered, lost)) << err.toStdString();
        EXPECT_EQ(delivered, 0);
        EXPECT_EQ(offered, lines);
        EXPECT_EQ(lost, lines);
        // About 25 readings do not fill the default queue. They are undelivered at the end, and
        // must not be reported as dropped.
        EXPECT_EQ(err.indexOf("dropped"), -1) << err.toStdString();
    }
}

TEST_F(PublishingLogger, AddressesThatCannotWorkAreRefusedAtOnceWithStatusTwo) {
    // Pairs of an option and an address it must refuse: blanks and control characters, a topic
    // under $SYS, empty levels in the topic, and a wildcard, which is valid for subscribing but
    // not for publishing.
    const char* bad[][2] = {
        {"--mqtt", "mqtt://ho st/x"},
        {"--mqtt", "mqtt://host/a\x01b"},
        {"--mqtt", "mqtt://host/$SYS/kelo"},
        {"--mqtt", "mqtt://host:1883//lead"},
        {"--mqtt", "mqtt://host/a//b"},
        {"--mqtt", "mqtt://host/a/+"},
        {"--influx", "http://db :8086/?db=x"},
        {"--influx", "http://db:8086/?db=a b"},
        {"--influx", "http://db:8086/?db=a\tb"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b[1]);
        QProcess log;
        // One sample is asked for, so an address accepted by mistake would let the run end
        // normally and show up as a wrong exit code and not as a timeout.
        log.start(KELO_LOG_EXE, {"--device", m_path, "--samples", "1", b[0], b[1]});
        ASSERT_TRUE(log.waitForFinished(10000));
        const QByteArray err = log.readAllStandardError();
        EXPECT_EQ(log.exitCode(), 2) << err.toStdString();
        // The error begins with the option at fault, which tells the user which of several
        // addresses to correct.
        EXPECT_TRUE(err.startsWith(QByteArray("kelo-log: ") + b[0] + ": ")) << err.toStdString();
        // The refusal has to come before the acquisition starts, so nothing about logging may have
        // been said.
        EXPECT_EQ(err.indexOf("logging"), -1) << err.toStdString();
    }
}

} // namespace

namespace {

TEST_F(PublishingLogger, TheLimitVerdictReachesTheBrokerAndInflux) {
    MosquittoServer broker;
    ASSERT_TRUE(broker.Start());
    InfluxServer influx;
    ASSERT_TRUE(influx.Start());
    ASSERT_EQ(influx.Query("CREATE DATABASE rig").status, 200);
    TestSubscriber sub(broker.Port(), "rig/1/reading");
    ASSERT_TRUE(sub.Subscribed());
    // The meter shows -1.234 V: above a band that ends at -1.5 V.
    QProcess log;
    // The band runs from -2 to -1.5. Since -1.234 is greater than -1.5, each of the five samples
    // is out on the high side, although it is closer to zero.
    log.start(KELO_LOG_EXE, {"--device", m_path, "--ticks", "2", "--samples", "5", "--low", "-2",
                             "--high", "-1.5", "--mqtt", Mqtt(broker.Port(), "rig/1"), "--influx",
                             QString("http://127.0.0.1:%1/?db=rig").arg(influx.Port())});
    ASSERT_TRUE(log.waitForFinished(30000));
    const QByteArray err = log.readAllStandardError();
    ASSERT_EQ(log.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains("limits: 5 samples, 0 out low, 5 out high")) << err.toStdString();
    // kelo-log has ended, but its messages may still be on their way through the broker, so all
    // five are waited for before the check.
    ASSERT_TRUE(sub.WaitFor([](const auto& m) { return m.size() >= 5; }, 10s));
    for (const MqttMessage& m : sub.Messages()) {
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
        EXPECT_EQ(o["limit"].toString(), "high") << m.payload;
    }
    // The double quotes are needed because LIMIT is a keyword of the query language; single quotes
    // mark the text it is compared with.
    const HttpAnswer high =
        influx.Query("SELECT count(value) FROM dmm WHERE \"limit\" = 'high'", "rig");
    EXPECT_NE(high.body.indexOf(",5]"), -1) << high.body.toStdString();
    // The opposite condition must not find the same five, which shows that the first count came
    // from the verdict and not from a filter that lets everything through.
    const HttpAnswer other =
        influx.Query("SELECT count(value) FROM dmm WHERE \"limit\" <> 'high'", "rig");
    EXPECT_EQ(other.body.indexOf(",5]"), -1) << other.body.toStdString();
}

} // namespace
