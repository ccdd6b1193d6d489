// The MQTT 3.1.1 packets the publisher writes and reads, byte for byte as the standard lays
// them out.
#include "publish/mqtt_packets.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(MqttPackets, ConnectCarriesTheWillAndTheLoginInTheirPlaces) {
    mqtt::Connect c{"kelo-1", "bench", std::string("pw"), 30, "lab/status", "offline"};
    std::string out;
    mqtt::AppendConnect(out, c);
    const std::string expected = "\x10\x32"           // CONNECT, 50 bytes follow
                                 "\x00\x04MQTT\x04"   // 3.1.1
                                 "\xee"               // user, password, will retained QoS 1, clean
                                 "\x00\x1e"           // keep alive 30 s
                                 "\x00\x06kelo-1"     // client id
                                 "\x00\x0alab/status" // will topic
                                 "\x00\x07offline"    // will message
                                 "\x00\x05"
                                 "bench"        // user
                                 "\x00\x02pw"s; // password
    EXPECT_EQ(out, expected);

    // Without a user there is no password either, whatever was given.
    mqtt::Connect anonymous{"k", "", std::string("pw"), 60, "", ""};
    out.clear();
    mqtt::AppendConnect(out, anonymous);
    EXPECT_EQ(out, "\x10\x0d\x00\x04MQTT\x04\x02\x00\x3c\x00\x01k"s);
}

TEST(MqttPackets, PublishAtQosOneWithItsIdAndALongLength) {
    std::string out;
    mqtt::AppendPublish(out, "a/b", "xy", 0x1234, true);
    EXPECT_EQ(out, "\x33\x09\x00\x03"
                   "a/b\x12\x34xy"s);
    // 207 bytes follow the header: two bytes of length, low seven bits first.
    out.clear();
    mqtt::AppendPublish(out, "a/b", std::string(200, 'v'), 1, false);
    ASSERT_GE(out.size(), 3u);
    EXPECT_EQ(out.substr(0, 3), "\x32\xcf\x01"s);
    EXPECT_EQ(out.size(), 3u + 207u);
    out.clear();
    mqtt::AppendPingRequest(out);
    mqtt::AppendDisconnect(out);
    EXPECT_EQ(out, "\xc0\x00\xe0\x00"s);
}

TEST(MqttPackets, AnswersAreTakenWholeOrWaitedForAndNonsenseIsRefused) {
    struct Case {
        std::string in;
        mqtt::Taken taken;
        std::uint8_t type;
        std::size_t used;
    };
    const Case cases[] = {
        {"", mqtt::Taken::Incomplete, 0, 0},
        {"\x40"s, mqtt::Taken::Incomplete, 0, 0},
        {"\x40\x02\x00"s, mqtt::Taken::Incomplete, 0, 0},
        {"\x40\x02\x00\x07"s, mqtt::Taken::Packet, mqtt::kPubAck, 4},
        {"\x40\x02\x00\x07\x40\x02"s, mqtt::Taken::Packet, mqtt::kPubAck, 4},
        {"\xd0\x00"s, mqtt::Taken::Packet, mqtt::kPingResp, 2},
        {"\x20\x02\x00\x05"s, mqtt::Taken::Packet, mqtt::kConnAck, 4},
        {"\x30\x80"s, mqtt::Taken::Incomplete, 0, 0},
        {"\x30\x80\x80\x80\x80\x01"s, mqtt::Taken::Malformed, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::PrintToString(k.in));
        mqtt::Packet p;
        std::size_t used = 0;
        ASSERT_EQ(mqtt::TakePacket(k.in, p, used), k.taken);
        if (k.taken != mqtt::Taken::Packet)
            continue;
        EXPECT_EQ(p.type, k.type);
        EXPECT_EQ(used, k.used);
    }
    // A packet's body is a view into what was read: each kept here while it is looked at.
    mqtt::Packet p;
    std::size_t used = 0;
    const std::string ack = "\x40\x02\xab\xcd"s, refusal = "\x20\x02\x00\x05"s,
                      shortAck = "\x40\x01\x07"s;
    ASSERT_EQ(mqtt::TakePacket(ack, p, used), mqtt::Taken::Packet);
    EXPECT_EQ(mqtt::PacketId(p), 0xabcd);
    ASSERT_EQ(mqtt::TakePacket(refusal, p, used), mqtt::Taken::Packet);
    EXPECT_EQ(mqtt::ConnAckCode(p), 5);
    EXPECT_EQ(mqtt::ConnAckText(5), "Connection Refused: not authorised.");
    // A short body has no id to take.
    ASSERT_EQ(mqtt::TakePacket(shortAck, p, used), mqtt::Taken::Packet);
    EXPECT_EQ(mqtt::PacketId(p), std::nullopt);
}

} // namespace
