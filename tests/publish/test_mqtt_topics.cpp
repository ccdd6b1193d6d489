// The one topic rule and Home Assistant's discovery message.
#include "acquisition/si_value.h"
#include "publish/mqtt_topics.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

TEST(MqttTopics, TheWindowAndKeloLogBuildTheSameTopics) {
    // The prefix is put before three fixed endings. An empty prefix falls back to "kelo", so that
    // no topic begins with a slash.
    const MqttTopics t = TopicsOf("lab/b3");
    EXPECT_EQ(t.reading, "lab/b3/reading");
    EXPECT_EQ(t.last, "lab/b3/last");
    EXPECT_EQ(t.status, "lab/b3/status");
    EXPECT_EQ(TopicsOf("").reading, "kelo/reading");
    // Each entry is an address, a prefix and the expected URL. Exactly one slash joins the two,
    // whether the address ends with one, the prefix starts with one, or neither does. An empty
    // prefix leaves the address as it was, including a path it already has.
    const std::pair<std::pair<const char*, const char*>, const char*> urls[] = {
        {{"mqtt://host:1883", "lab/b3"}, "mqtt://host:1883/lab/b3"},
        {{"mqtt://host:1883/", "/lab/b3"}, "mqtt://host:1883/lab/b3"},
        {{"mqtts://host", ""}, "mqtts://host"},
        {{"mqtt://host/kelo", ""}, "mqtt://host/kelo"},
    };
    for (const auto& [in, out] : urls)
        EXPECT_EQ(MqttUrlOf(in.first, in.second), out) << in.first << " + " << in.second;
}

TEST(HaDiscovery, OneSensorPerLoggerWithTheClassOfItsUnit) {
    // A unit without a matching class gives an empty text, and so does the empty unit.
    const std::pair<const char*, const char*> classes[] = {
        {"V", "voltage"},
        {"A", "current"},
        {"Hz", "frequency"},
        {"\u00B0C", "temperature"},
        {"\u00B0F", "temperature"},
        {"Pa", "pressure"},
        {"%", "humidity"},
        {"\u03A9", ""},
        {"F", ""},
        {"S", ""},
        {"", ""},
    };
    for (const auto& [unit, deviceClass] : classes)
        EXPECT_EQ(HaDeviceClass(unit), deviceClass) << unit;

    SiReading si;
    si.unit = "\u03A9";
    // The tag "b 3" takes the place of a general name. In the topic and the id its space and the
    // slashes of the device path become underscores, which gives "b_3" and "_dev_ttyUSB0"; the
    // readable name keeps them.
    const HaAnnouncement a = HaDiscovery("lab/b3", "/dev/ttyUSB0", {{"bench", "b 3"}}, si);
    EXPECT_EQ(a.topic, "homeassistant/sensor/kelo_b_3__dev_ttyUSB0/config");
    QJsonParseError error;
    const QJsonObject c =
        QJsonDocument::fromJson(QByteArray::fromStdString(a.config), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << a.config;
    EXPECT_EQ(c["unique_id"].toString(), "kelo_b_3__dev_ttyUSB0");
    EXPECT_EQ(c["name"].toString(), "b 3 /dev/ttyUSB0");
    EXPECT_EQ(c["state_topic"].toString(), "lab/b3/reading");
    EXPECT_EQ(c["availability_topic"].toString(), "lab/b3/status");
    EXPECT_EQ(c["payload_available"].toString(), "online");
    EXPECT_EQ(c["payload_not_available"].toString(), "offline");
    EXPECT_EQ(c["unit_of_measurement"].toString(), QString::fromUtf8("\u03A9"));
    EXPECT_FALSE(c.contains("device_class")) << "Home Assistant has none for resistance";
    EXPECT_EQ(c["state_class"].toString(), "measurement");
    // A state word has no unit: the sensor then has none either.
    const HaAnnouncement word = HaDiscovery("kelo", "/dev/pts/3", {}, SiReading{});
    const QJsonObject w = QJsonDocument::fromJson(QByteArray::fromStdString(word.config)).object();
    EXPECT_FALSE(w.contains("unit_of_measurement"));
    // Without a tag to name the bench, the name starts with "Multimeter".
    EXPECT_EQ(w["name"].toString(), "Multimeter /dev/pts/3");
}

} // namespace
