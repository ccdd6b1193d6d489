#pragma once

// The few MQTT 3.1.1 packets a publisher speaks: CONNECT with a will, PUBLISH at QoS 1,
// PINGREQ and DISCONNECT out; CONNACK, PUBACK and PINGRESP in.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mqtt {

struct Connect {
    std::string clientId;
    std::string user;                    // empty: none
    std::optional<std::string> password; // only with a user
    int keepAliveSeconds = 30;
    std::string willTopic; // retained at QoS 1 for a publisher that dies
    std::string willMessage;
};

enum PacketType : std::uint8_t {
    kConnAck = 2,
    kPublish = 3,
    kPubAck = 4,
    kPingResp = 13,
};

void AppendConnect(std::string& out, const Connect& c);
void AppendPublish(std::string& out, std::string_view topic, std::string_view payload,
                   std::uint16_t id, bool retain);
void AppendPingRequest(std::string& out);
void AppendDisconnect(std::string& out);

struct Packet {
    std::uint8_t type = 0;
    std::uint8_t flags = 0;
    std::string_view body;
};

enum class Taken { Packet, Incomplete, Malformed };

// The packet at the front of in, and how many bytes it takes.
Taken TakePacket(std::string_view in, Packet& packet, std::size_t& used);

// The 2-byte packet id of a PUBACK, or the return code of a CONNACK; nullopt when the body
// is not that long.
std::optional<std::uint16_t> PacketId(const Packet& p);
std::optional<int> ConnAckCode(const Packet& p);

// The broker's reason for a CONNACK code.
std::string ConnAckText(int code);

} // namespace mqtt
