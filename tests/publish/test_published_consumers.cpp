// Published readings as other tools take them: every MQTT message of a real mosquitto parsed by
// Python's strict json (one with a byte that is no UTF-8), the Home Assistant announcement, and
// the points of a real influxd by query, two benches as two series.
#include "tests/publish/servers.h"
#include "tests/support/simulated_meter_test.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class PublishedReadings : public SimulatedMeterTest {};

// Python's json over each line of the file, the bytes decoded as strict UTF-8: the objects,
// or an error on stderr.
QJsonArray PythonParsesEachLine(const QString& path) {
    const char* script = R"(import json, sys
out = []
with open(sys.argv[1], 'rb') as f:
    for raw in f.read().split(b'\n'):
        if raw:
            out.append(json.loads(raw.decode('utf-8', errors='strict')))
print(json.dumps(out))
)";
    QProcess py;
    py.start("python3", {"-c", script, path});
    EXPECT_TRUE(py.waitForFinished(30000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

TEST_F(PublishedReadings, EveryMessageParsesAsJsonWithSiValuesTagsAndTheAnnouncement) {
    MosquittoServer broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber readings(broker.Port(), "lab/b1/reading");
    TestSubscriber announcements(broker.Port(), "homeassistant/#");
    ASSERT_TRUE(readings.Subscribed());
    ASSERT_TRUE(announcements.Subscribed());
    // The room's name is typed in Latin-1, as a shell in another charset passes it: 0xB5.
    QProcess log;
    log.start("sh", {"-c",
                     QString("exec \"$0\" -d '%1' -i 250ms -n 5 --mqtt "
                             "mqtt://127.0.0.1:%2/lab/b1 --tag bench=left "
                             "--tag \"room=$(printf 'B\\265')\" --ha-discovery >/dev/null")
                         .arg(m_path)
                         .arg(broker.Port()),
                     KELO_LOG_EXE});
    ASSERT_TRUE(log.waitForFinished(30000));
    ASSERT_EQ(log.exitCode(), 0) << log.readAllStandardError().toStdString();
    ASSERT_TRUE(readings.WaitFor([](const auto& m) { return m.size() >= 5; }, 10s));
    ASSERT_TRUE(announcements.WaitFor([](const auto& m) { return !m.empty(); }, 10s));

    QTemporaryDir dir;
    QFile file(dir.filePath("messages"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (const MqttMessage& m : readings.Messages())
        file.write(QByteArray::fromStdString(m.payload + "\n"));
    for (const MqttMessage& m : announcements.Messages())
        file.write(QByteArray::fromStdString(m.payload + "\n"));
    file.close();
    const QJsonArray parsed = PythonParsesEachLine(file.fileName());
    ASSERT_EQ(parsed.size(), 6);
    for (int i = 0; i < 5; ++i) {
        const QJsonObject o = parsed[i].toObject();
        EXPECT_EQ(o["seq"].toInt(), i + 1);
        EXPECT_EQ(o["value"].toDouble(), -1.234);
        EXPECT_EQ(o["si_value"].toDouble(), -1.234);
        EXPECT_EQ(o["si_unit"].toString(), "V");
        EXPECT_EQ(o["coupling"].toString(), "DC");
        EXPECT_EQ(o["tags"].toObject()["bench"].toString(), "left");
        // 0xB5 is the micro sign in the program's 8-bit text.
        EXPECT_EQ(o["tags"].toObject()["room"].toString(), QString::fromUtf8("B\u00B5"));
    }
    const MqttMessage a = announcements.Messages().front();
    EXPECT_TRUE(a.topic.starts_with("homeassistant/sensor/kelo_left_")) << a.topic;
    EXPECT_TRUE(a.topic.ends_with("/config")) << a.topic;
    // Retained: a Home Assistant that starts later finds it.
    TestSubscriber later(broker.Port(), a.topic);
    ASSERT_TRUE(later.WaitFor([](const auto& m) { return !m.empty(); }, 10s));
    EXPECT_TRUE(later.Messages().front().retained);
    EXPECT_EQ(later.Messages().front().payload, a.payload);
    const QJsonObject config = parsed[5].toObject();
    EXPECT_EQ(config["state_topic"].toString(), "lab/b1/reading");
    EXPECT_EQ(config["availability_topic"].toString(), "lab/b1/status");
    EXPECT_EQ(config["unit_of_measurement"].toString(), "V");
    EXPECT_EQ(config["device_class"].toString(), "voltage");
    EXPECT_EQ(config["value_template"].toString(), "{{ value_json.si_value }}");
    EXPECT_FALSE(config["unique_id"].toString().isEmpty());
}

TEST_F(PublishedReadings, TwoBenchesOnTheSameKindOfDeviceAreTwoSeriesInInfluxd) {
    InfluxServer influx;
    ASSERT_TRUE(influx.Start());
    ASSERT_EQ(influx.Query("CREATE DATABASE lab").status, 200);
    QProcess meter;
    meter.start(KELO_METER_EXE, {"--function", "B", "--value", "-1.234", "--quiet"});
    ASSERT_TRUE(meter.waitForStarted(5000));
    while (!meter.canReadLine() && meter.waitForReadyRead(5000)) {
    }
    const QString second = QString::fromUtf8(meter.readLine().trimmed());
    const QString url = QString("http://127.0.0.1:%1/?db=lab").arg(influx.Port());
    QProcess a, b;
    a.setStandardOutputFile(QProcess::nullDevice());
    b.setStandardOutputFile(QProcess::nullDevice());
    a.start(KELO_LOG_EXE,
            {"-d", m_path, "-i", "250ms", "-n", "4", "--influx", url, "-t", "bench=A"});
    b.start(KELO_LOG_EXE,
            {"-d", second, "-i", "250ms", "-n", "6", "--influx", url, "-t", "bench=B"});
    ASSERT_TRUE(a.waitForFinished(30000));
    ASSERT_TRUE(b.waitForFinished(30000));
    meter.terminate();
    meter.waitForFinished(5000);
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    const HttpAnswer grouped =
        influx.Query("SELECT count(si_value) FROM dmm GROUP BY bench, si_unit, coupling", "lab");
    ASSERT_EQ(grouped.status, 200);
    const QJsonArray series =
        QJsonDocument::fromJson(grouped.body)["results"][0]["series"].toArray();
    ASSERT_EQ(series.size(), 2) << grouped.body.toStdString();
    std::map<QString, int> counts;
    for (const QJsonValue& s : series) {
        const QJsonObject tags = s["tags"].toObject();
        EXPECT_EQ(tags["si_unit"].toString(), "V");
        EXPECT_EQ(tags["coupling"].toString(), "DC");
        counts[tags["bench"].toString()] = s["values"][0][1].toInt();
    }
    EXPECT_EQ(counts["A"], 4);
    EXPECT_EQ(counts["B"], 6);

    const HttpAnswer fields =
        influx.Query("SELECT si_value, value, unit FROM dmm WHERE bench = 'A'", "lab");
    const QJsonArray rows =
        QJsonDocument::fromJson(fields.body)["results"][0]["series"][0]["values"].toArray();
    ASSERT_EQ(rows.size(), 4) << fields.body.toStdString();
    for (const QJsonValue& r : rows) {
        EXPECT_EQ(r[1].toDouble(), -1.234);
        EXPECT_EQ(r[2].toDouble(), -1.234);
        EXPECT_EQ(r[3].toString(), "Vdc");
    }
}

} // namespace
