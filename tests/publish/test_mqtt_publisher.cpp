// The MQTT publisher against a real mosquitto on a loopback port.
#include "publish/mqtt_publisher.h"
#include "tests/publish/sample_maker.h"
#include "tests/publish/servers.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// The value text of sample i: "0.001" to "9.999", over range every 50th ("3.999" is over).
std::string ValueText(int i) {
    // Multiples of 50, zero included, give the over range text. The 300 samples of the first test
    // therefore hold six of them: 50, 100, 150, 200, 250 and 300.
    if (i % 50 == 0)
        return "3.999";
    // Adding 1000 makes the number four digits long, so both cuts stay inside the string and small
    // values keep their leading zeros. For i = 7 the text is "1007" and the result "0.07"; for i =
    // 1234 it is "2234" and "2.34". Outside the multiples of 50, i and i + 1000 give the same
    // text, so a test tells samples apart by seq and not by value.
    std::string t = std::to_string(i % 3000 + 1000);
    return t.substr(1, 1) + "." + t.substr(2);
}

MadeSample Sample(int i) {
    // Everything in the sample follows from i, so a test can build sample i a second time and
    // compare it with what arrived.
    return DcvSample(ValueText(i), 1767225600000LL + i * 100LL);
}

// Gathers what the publisher says. The function from Fn() keeps a pointer to this object, so each
// test declares its Collected before the publisher, which is then destroyed first.
struct Collected {
    std::vector<std::string> said;
    std::mutex mutex;
    PublishMessageFn Fn() {
        return [this](const std::string& t) {
            std::lock_guard lock(mutex);
            said.push_back(t);
        };
    }
    // Returns a joined copy made under the lock, so a test can search it repeatedly from WaitUntil
    // while further messages are still being added.
    std::string All() {
        std::lock_guard lock(mutex);
        std::string out;
        for (const auto& s : said)
            out += s + "\n";
        return out;
    }
};

// The default queue is far larger than the burst of 300, so drops come only where a test passes a
// small limit. The reconnect ceiling of one second keeps the waits for a returning broker short.
MqttOptions Options(int port, const std::string& prefix, std::size_t queue = 10000) {
    MqttOptions o;
    o.target.host = "127.0.0.1";
    o.target.port = port;
    o.target.prefix = prefix;
    o.queueLimit = queue;
    o.reconnectMaxSeconds = 1;
    return o;
}

// Keeps the order of arrival. A payload that is not a JSON object becomes an empty object, whose
// seq then reads as 0 and fails the comparisons of the callers.
std::vector<QJsonObject> Readings(const std::vector<MqttMessage>& messages,
                                  const std::string& topic) {
    std::vector<QJsonObject> out;
    for (const MqttMessage& m : messages)
        if (m.topic == topic)
            out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object());
    return out;
}

TEST(MqttPublisher, EverySampleArrivesInOrderWithItsFields) {
    MosquittoServer broker;
    ASSERT_TRUE(broker.Start());
    // The subscription stands before the publisher exists, so the first "online" is among the
    // messages collected.
    TestSubscriber sub(broker.Port(), "bench1/#");
    ASSERT_TRUE(sub.Subscribed());
    Collected said;
    CMqttPublisher publisher(Options(broker.Port(), "bench1"), said.Fn());
    ASSERT_TRUE(WaitUntil([&] { return publisher.Connected(); }, 10s)) << said.All();
    constexpr int kCount = 300;
    for (int i = 1; i <= kCount; ++i) // a burst, faster than any meter
        publisher.Offer(Sample(i).sample(), "/dev/ttyUSB0");
    // The counts are read after Stop, which is given time to send what the burst left in the
    // queue.
    publisher.Stop(10000);
    EXPECT_EQ(publisher.Delivered(), static_cast<std::uint64_t>(kCount));
    EXPECT_EQ(publisher.Dropped(), 0u);
    // "offline" is the publisher's last message, so once it is here the readings sent before it
    // can be counted.
    ASSERT_TRUE(sub.WaitFor(
        [](const auto& m) { return !m.empty() && m.back().payload == "offline"; }, 10s));

    const std::vector<MqttMessage> messages = sub.Messages();
    const std::vector<QJsonObject> readings = Readings(messages, "bench1/reading");
    ASSERT_EQ(readings.size(), static_cast<std::size_t>(kCount));
    for (int i = 1; i <= kCount; ++i) {
        // seq starts at 1 and the vector at 0, hence the i - 1.
        const QJsonObject& o = readings[static_cast<std::size_t>(i - 1)];
        const MadeSample s = Sample(i);
        EXPECT_EQ(o["seq"].toInt(), i);
        EXPECT_EQ(o["device"].toString(), "/dev/ttyUSB0");
        EXPECT_EQ(o["line"].toString().toStdString(), s.line);
        EXPECT_EQ(o["over_range"].toBool(), s.sample().bOverRange) << i;
        if (s.sample().bOverRange)
            EXPECT_TRUE(o["value"].isNull()) << i;
        else
            EXPECT_DOUBLE_EQ(o["value"].toDouble(), std::stod(ValueText(i))) << i;
        EXPECT_EQ(o["unit"].toString(), "Vdc");
        EXPECT_EQ(o["function"].toString(), "DCV");
    }
    // The status said online before the first reading and offline after the last.
    std::vector<std::string> status;
    for (const MqttMessage& m : messages)
        if (m.topic == "bench1/status")
            status.push_back(m.payload);
    EXPECT_EQ(status, (std::vector<std::string>{"online", "offline"}));
    // With exactly one "online" and one "offline" in the list, a status at the very front means
    // that "online" came before any reading.
    EXPECT_EQ(messages.front().topic, "bench1/status");

    // A newcomer finds the newest reading and the status kept by the broker.
    TestSubscriber late(broker.Port(), "bench1/#");
    ASSERT_TRUE(late.WaitFor([](const auto& m) { return m.size() >= 2; }, 5s));
    for (const MqttMessage& m : late.Messages()) {
        // A plain reading must not be retained: if one were, it would land in the else branch
        // below and fail against "offline".
        EXPECT_TRUE(m.retained) << m.topic;
        if (m.topic == "bench1/last")
            EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(m.payload))["seq"].toInt(),
                      kCount);
        else
            EXPECT_EQ(m.payload, "offline") << m.topic;
    }
    // An orderly Stop must not be reported as a lost broker.
    EXPECT_EQ(said.All().find("lost"), std::string::npos) << said.All();
}

TEST(MqttPublisher, BrokerAwayFillsTheQueueAndDropsOnlyTheOldestBeyondIt) {
    MosquittoServer broker(true);
    ASSERT_TRUE(broker.Start());
    const int port = broker.Port();
    TestSubscriber sub(port, "away/reading", "kelo-test-away");
    ASSERT_TRUE(sub.Subscribed());
    Collected said;
    // The figures below follow from this limit: 50 delivered, then 100 offered while away, of
    // which 20 stay and 80 are dropped. Those 20 make 70 delivered, and 30 more make 100.
    constexpr std::size_t kLimit = 20;
    CMqttPublisher publisher(Options(port, "away", kLimit), said.Fn());
    ASSERT_TRUE(WaitUntil([&] { return publisher.Connected(); }, 10s));
    int seq = 0;
    for (; seq < 50; ++seq) { // ten at a time, so that the queue never fills
        publisher.Offer(Sample(seq + 1).sample(), "d");
        // seq counts from 0, so seq + 1 is the number offered so far. Waiting after every tenth
        // keeps at most ten in a queue of 20 and leaves it empty when the broker stops.
        if ((seq + 1) % 10 == 0) {
            ASSERT_TRUE(WaitUntil([&] { return publisher.Delivered() == unsigned(seq + 1); }, 10s));
        }
    }

    broker.Stop();
    ASSERT_TRUE(WaitUntil([&] { return !publisher.Connected(); }, 10s));
    for (; seq < 150; ++seq) // 100 while away: the queue keeps the newest 20
        publisher.Offer(Sample(seq + 1).sample(), "d");
    EXPECT_EQ(publisher.Dropped(), 80u);

    ASSERT_TRUE(broker.Start(port));
    ASSERT_TRUE(WaitUntil([&] { return publisher.Connected(); }, 15s)) << said.All();
    ASSERT_TRUE(WaitUntil([&] { return publisher.Delivered() == 70; }, 15s)) << said.All();
    for (; seq < 180; ++seq) {
        publisher.Offer(Sample(seq + 1).sample(), "d");
        if ((seq + 1) % 10 == 0) {
            // The 80 dropped readings are never delivered, so after sample seq + 1 the count is
            // seq + 1 - 80. At seq = 159 that is 80: the 70 from before and ten new ones.
            ASSERT_TRUE(
                WaitUntil([&] { return publisher.Delivered() == unsigned(seq - 79); }, 10s));
        }
    }
    publisher.Stop(10000);
    EXPECT_EQ(publisher.Dropped(), 80u);
    EXPECT_EQ(publisher.Delivered(), 100u);

    // At least once: a message in flight when the broker went may come twice.
    ASSERT_TRUE(sub.WaitFor(
        [](const auto& m) {
            // The publisher's own count does not show what the subscriber has received, so the
            // test waits for the last reading, 180, to arrive there.
            return !m.empty() &&
                   QJsonDocument::fromJson(QByteArray::fromStdString(m.back().payload))["seq"]
                           .toInt() == 180;
        },
        15s));
    std::vector<int> seqs;
    for (const QJsonObject& o : Readings(sub.Messages(), "away/reading")) {
        const int s = o["seq"].toInt();
        // A seq above the newest one is new and is kept. Any other must be a repeat of one already
        // kept; a late first arrival is an error of order.
        if (seqs.empty() || s > seqs.back())
            seqs.push_back(s);
        else
            EXPECT_TRUE(std::find(seqs.begin(), seqs.end(), s) != seqs.end())
                << s << " came out of order";
    }
    std::vector<int> expected;
    // Samples 51 to 130 are the 80 dropped ones. What remains is 1 to 50 and 131 to 180.
    for (int s = 1; s <= 180; ++s)
        if (s <= 50 || s > 130)
            expected.push_back(s);
    EXPECT_EQ(seqs, expected);
    const std::string all = said.All();
    EXPECT_NE(all.find("lost the broker"), std::string::npos) << all;
    EXPECT_NE(all.find("is back"), std::string::npos) << all;
}

TEST(MqttPublisher, UserAndPasswordAndARefusalThatNeverShowsThePassword) {
    MosquittoServer broker(false, {"bench:right-pass-1"});
    ASSERT_TRUE(broker.Start());
    {
        Collected said;
        MqttOptions o = Options(broker.Port(), "auth");
        o.user = "bench";
        o.password = "wrong-pass-2";
        CMqttPublisher publisher(o, said.Fn());
        ASSERT_TRUE(WaitUntil([&] { return said.All().find("refused") != std::string::npos; }, 10s))
            << said.All();
        // Offered after the refusal, so this reading has no connection to leave by and stays in
        // the queue until Stop.
        publisher.Offer(Sample(1).sample(), "d");
        EXPECT_FALSE(publisher.Connected());
        publisher.Stop(0);
        // Searching for the start of the password also catches a message that shows only part of
        // it.
        EXPECT_EQ(said.All().find("wrong-pass"), std::string::npos) << said.All();
        // Never pushed out of the queue: not delivered, and not called dropped.
        EXPECT_EQ(publisher.Dropped(), 0u);
        EXPECT_EQ(publisher.Undelivered(), 1u);
    }
    Collected said;
    MqttOptions o = Options(broker.Port(), "auth");
    o.user = "bench";
    o.password = "right-pass-1";
    CMqttPublisher publisher(o, said.Fn());
    ASSERT_TRUE(WaitUntil([&] { return publisher.Connected(); }, 10s)) << said.All();
    publisher.Offer(Sample(1).sample(), "d");
    publisher.Stop(5000);
    EXPECT_EQ(publisher.Delivered(), 1u);
    EXPECT_EQ(said.All().find("right-pass"), std::string::npos);
}

TEST(MqttPublisher, NoBrokerAtAllNeverHoldsTheCaller) {
    Collected said;
    // Nobody listens on this port, so the queue of 5 can only fill: of 12 offers the first 7 are
    // pushed out and 5 remain.
    CMqttPublisher publisher(Options(FreeLoopbackPort(), "none", 5), said.Fn());
    for (int i = 1; i <= 12; ++i)
        publisher.Offer(Sample(i).sample(), "d");
    EXPECT_EQ(publisher.Offered(), 12u);
    EXPECT_EQ(publisher.Dropped(), 7u);
    ASSERT_TRUE(
        WaitUntil([&] { return said.All().find("trying again") != std::string::npos; }, 10s))
        << said.All();
    publisher.Stop(200);
    EXPECT_EQ(publisher.Dropped(), 7u);
    // What Stop leaves behind is counted apart from the drops, so the sums agree: 7 dropped, 5
    // undelivered and 0 delivered make the 12 offered.
    EXPECT_EQ(publisher.Undelivered(), 5u);
    EXPECT_EQ(publisher.Delivered(), 0u);
}

// A logger announces its sensor before its first reading, and again when the unit changes;
// the same unit is not announced twice.
TEST(MqttPublisher, HomeAssistantHearsOfEachNewUnitBeforeItsReading) {
    MosquittoServer broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber sub(broker.Port(), "#");
    ASSERT_TRUE(sub.Subscribed());
    MqttOptions o = Options(broker.Port(), "ha");
    o.haDiscovery = true;
    o.tags = {{"bench", "b7"}};
    // No message function is given here: the publisher has to work without one.
    CMqttPublisher publisher(std::move(o), nullptr);
    MadeSample ohms;
    MakeSample(ohms, MakeFrame('E', " 3.300", 'K', "OHM"), {});
    for (int i = 0; i < 3; ++i)
        publisher.Offer(Sample(i + 1).sample(), "/dev/ttyUSB0");
    publisher.Offer(ohms.sample(), "/dev/ttyUSB0");
    ASSERT_TRUE(sub.WaitFor(
        [](const auto& m) {
            // Four readings are expected, three in volts and one in ohms. Once the fourth is in,
            // the announcements that had to precede them must be in the list too.
            return std::count_if(m.begin(), m.end(),
                                 [](const MqttMessage& x) { return x.topic == "ha/reading"; }) == 4;
        },
        10s));
    publisher.Stop(2000);
    std::vector<std::string> order; // "config UNIT" and "reading"
    for (const MqttMessage& m : sub.Messages()) {
        if (m.topic == "ha/reading") {
            order.push_back("reading");
        } else if (m.topic.starts_with("homeassistant/")) {
            // Both announcements use the same topic, so the second one updates the sensor and does
            // not add another. The unit is no part of the name.
            EXPECT_EQ(m.topic, "homeassistant/sensor/kelo_b7__dev_ttyUSB0/config");
            const QJsonObject c =
                QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
            // The announcement carries the SI unit "V", although the meter's own unit text in the
            // readings is "Vdc".
            order.push_back("config " + c["unit_of_measurement"].toString().toStdString());
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"config V", "reading", "reading", "reading",
                                               "config \u03A9", "reading"}));
}

} // namespace
