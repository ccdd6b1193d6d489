// Any bytes as the broker or InfluxDB address of kelo-log and Setup > Publish (the first byte
// picks which): an address is either refused with a plain reason or gives a target that obeys
// the topic rule, reads back the same, and carries no secret.
#include "tests/fuzz/fuzz_support.h"

#include "publish/publish_url.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

bool Plain(const std::string& text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 0x20 && c != 0x7f; });
}

// The reason is the program's own words: printable, short, one line.
void CheckReason(const std::string& error) {
    FUZZ_CHECK(!error.empty() && error.size() < 300);
    FUZZ_CHECK(std::all_of(error.begin(), error.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
    }));
}

void Mqtt(const std::string& url) {
    MqttTarget t;
    std::string error;
    if (!ParseMqttUrl(url, t, error)) {
        CheckReason(error);
        return;
    }
    FUZZ_CHECK(!t.host.empty() && Plain(t.host) && t.host.find('@') == std::string::npos);
    FUZZ_CHECK(t.port >= 1 && t.port <= 65535);
    std::string why;
    FUZZ_CHECK(CheckTopicPrefix(t.prefix, why));
    FUZZ_CHECK(t.prefix.front() != '$' && t.prefix.find("//") == std::string::npos);
    // Written out again, the target reads back the same.
    const std::string host = t.host.find(':') != std::string::npos ? "[" + t.host + "]" : t.host;
    const std::string again =
        (t.bTls ? "mqtts://" : "mqtt://") + host + ":" + std::to_string(t.port) + "/" + t.prefix;
    MqttTarget u;
    FUZZ_CHECK(ParseMqttUrl(again, u, why));
    FUZZ_CHECK(u.bTls == t.bTls && u.host == t.host && u.port == t.port && u.prefix == t.prefix);
}

void Influx(const std::string& url) {
    InfluxTarget t;
    std::string error;
    if (!ParseInfluxUrl(url, t, error)) {
        CheckReason(error);
        return;
    }
    FUZZ_CHECK(Plain(t.writeUrl) && !t.place.empty());
    const QUrl write(QString::fromStdString(t.writeUrl), QUrl::StrictMode);
    FUZZ_CHECK(write.isValid() && !write.host().isEmpty() && write.userInfo().isEmpty());
    FUZZ_CHECK(write.scheme() == "http" || write.scheme() == "https");
    FUZZ_CHECK(write.path().endsWith(t.bV2 ? "/api/v2/write" : "/write"));
    const QUrlQuery query(write);
    FUZZ_CHECK(query.queryItemValue("precision") == "ns");
    for (const char* secret : {"p", "u", "token", "password"})
        FUZZ_CHECK(!query.hasQueryItem(secret));
    FUZZ_CHECK(t.bV2 ? query.hasQueryItem("org") && query.hasQueryItem("bucket")
                     : query.hasQueryItem("db"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
        Mqtt(text);
    else
        Influx(text);
    // A prefix that the rule takes is taken after any broker address.
    std::string why;
    if (CheckTopicPrefix(text, why)) {
        MqttTarget t;
        FUZZ_CHECK(ParseMqttUrl("mqtt://broker/" + text, t, why) && t.prefix == text);
    }
    return 0;
}
