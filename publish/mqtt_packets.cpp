/*
 * Writes and reads MQTT packets as plain bytes, with no socket and no state. The Append functions
 * add whole packets to the caller's string, so several can go out in one write. TakePacket cuts
 * one packet off the front of the received bytes, and PacketId and ConnAckCode then read its body.
 */
#include "publish/mqtt_packets.h"

namespace mqtt {

namespace {

constexpr std::size_t kMaxRemaining = 268435455; // four bytes of seven bits

// Seven bits a byte, lowest first, the top bit saying that more follow: 321 becomes 0xc1 0x02.
// Zero still takes one byte.
void AppendLength(std::string& out, std::size_t n) {
    do {
        auto byte = static_cast<char>(n % 128);
        n /= 128;
        if (n > 0)
            byte = static_cast<char>(byte | 0x80);
        out += byte;
    } while (n > 0);
}

void AppendU16(std::string& out, std::size_t v) {
    out += static_cast<char>((v >> 8) & 0xff);
    out += static_cast<char>(v & 0xff);
}

void AppendText(std::string& out, std::string_view s) {
    AppendU16(out, s.size());
    out.append(s);
}

} // namespace

void AppendConnect(std::string& out, const Connect& c) {
    std::string body;
    AppendText(body, "MQTT");
    body += '\x04';            // 3.1.1
    std::uint8_t flags = 0x02; // a clean session
    if (!c.willTopic.empty())
        flags |= 0x04 | 0x08 | 0x20; // a will, QoS 1, retained
    if (!c.user.empty())
        flags |= 0x80;
    // MQTT 3.1.1 allows no password without a user. With a will, user and password the flags come
    // to 0xee, and the fields below must follow in just this order.
    if (!c.user.empty() && c.password)
        flags |= 0x40;
    body += static_cast<char>(flags);
    AppendU16(body, static_cast<std::size_t>(c.keepAliveSeconds));
    AppendText(body, c.clientId);
    if (!c.willTopic.empty()) {
        AppendText(body, c.willTopic);
        AppendText(body, c.willMessage);
    }
    if (!c.user.empty()) {
        AppendText(body, c.user);
        if (c.password)
            AppendText(body, *c.password);
    }
    out += '\x10';
    AppendLength(out, body.size());
    out += body;
}

void AppendPublish(std::string& out, std::string_view topic, std::string_view payload,
                   std::uint16_t id, bool retain) {
    out += static_cast<char>(0x32 | (retain ? 1 : 0)); // QoS 1
    // The payload carries no length of its own; the receiver gets it from this total. A 5-byte
    // topic and a 6-byte payload give 2 + 5 + 2 + 6 = 15.
    AppendLength(out, 2 + topic.size() + 2 + payload.size());
    AppendText(out, topic);
    AppendU16(out, id);
    out.append(payload);
}

void AppendPingRequest(std::string& out) {
    out.append("\xc0\x00", 2);
}

void AppendDisconnect(std::string& out) {
    out.append("\xe0\x00", 2);
}

// Sets packet and used only when a whole packet is there. The body is a view into in, so it must
// be read before the caller erases those bytes.
Taken TakePacket(std::string_view in, Packet& packet, std::size_t& used) {
    if (in.size() < 2)
        return Taken::Incomplete;
    std::size_t remaining = 0;
    std::size_t at = 1;
    for (std::size_t scale = 1;; scale *= 128) {
        // Four length bytes that all announce another are refused at once, without waiting for a
        // fifth.
        if (at == 5)
            return Taken::Malformed;
        if (at >= in.size())
            return Taken::Incomplete;
        const auto byte = static_cast<std::uint8_t>(in[at++]);
        remaining += (byte & 0x7f) * scale;
        if ((byte & 0x80) == 0)
            break;
    }
    if (remaining > kMaxRemaining)
        return Taken::Malformed;
    if (in.size() - at < remaining)
        return Taken::Incomplete;
    const auto head = static_cast<std::uint8_t>(in[0]);
    packet.type = head >> 4;
    packet.flags = head & 0x0f;
    packet.body = in.substr(at, remaining);
    used = at + remaining;
    return Taken::Packet;
}

std::optional<std::uint16_t> PacketId(const Packet& p) {
    if (p.body.size() < 2)
        return std::nullopt;
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(p.body[0]) << 8) |
                                      static_cast<std::uint8_t>(p.body[1]));
}

std::optional<int> ConnAckCode(const Packet& p) {
    if (p.body.size() < 2)
        return std::nullopt;
    // The first body byte holds the acknowledge flags, the second the return code.
    return static_cast<std::uint8_t>(p.body[1]);
}

std::string ConnAckText(int code) {
    switch (code) {
    case 1:
        return "Connection Refused: unacceptable protocol version.";
    case 2:
        return "Connection Refused: identifier rejected.";
    case 3:
        return "Connection Refused: broker unavailable.";
    case 4:
        return "Connection Refused: bad user name or password.";
    case 5:
        return "Connection Refused: not authorised.";
    default:
        // Also takes the -1 that AwaitConnAck passes for a body too short to hold a code.
        return "Connection Refused: code " + std::to_string(code) + ".";
    }
}

} // namespace mqtt
