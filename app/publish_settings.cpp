/*
 * Moves the publishing settings between a PublishSettings value and the Publish section through
 * the Profile functions. Load supplies a fallback for each key, so an absent section still gives a
 * complete value, with no broker and no InfluxDB address. Save attempts its whole set of keys and
 * reports one combined result.
 */
#include "app/publish_settings.h"

#include "platform/kelo_settings.h"
#include "publish/mqtt_topics.h"

#include <algorithm>

namespace {

constexpr char kSection[] = "Publish";

} // namespace

PublishSettings PublishSettings::Load() {
    PublishSettings s;
    s.broker = Profile::GetString(kSection, "Broker", "");
    s.topic = Profile::GetString(kSection, "Topic", "kelo");
    s.user = Profile::GetString(kSection, "User", "");
    s.password = Profile::GetString(kSection, "Password", "");
    s.influx = Profile::GetString(kSection, "Influx", "");
    s.token = Profile::GetString(kSection, "Token", "");
    // A limit of 0 or below becomes 1, and an absent key gives 10000.
    s.queueLimit = std::max(1, Profile::GetInt(kSection, "Queue", 10000));
    // The fallback is the member's own initialiser, so an absent key keeps the bench tag with the
    // host name.
    s.tags = Profile::GetString(kSection, "Tags", s.tags);
    s.haDiscovery = Profile::GetInt(kSection, "HaDiscovery", 0) != 0;
    return s;
}

bool PublishSettings::Save() const {
    // One message for the section, however many of its keys could not be written; the settings
    // module makes the file private from the write that first holds the secret.
    const Profile::CommandWrites command;
    bool ok = Profile::WriteString(kSection, "Broker", broker);
    // The write stands left of && so that it runs even when ok is already false; the other way
    // round, one failed key would skip those after it.
    ok = Profile::WriteString(kSection, "Topic", topic) && ok;
    ok = Profile::WriteString(kSection, "User", user) && ok;
    ok = Profile::WriteString(kSection, "Password", password) && ok;
    ok = Profile::WriteString(kSection, "Influx", influx) && ok;
    ok = Profile::WriteString(kSection, "Token", token) && ok;
    ok = Profile::WriteString(kSection, "Tags", tags) && ok;
    ok = Profile::WriteString(kSection, "HaDiscovery", haDiscovery ? "1" : "0") && ok;
    return ok;
}

std::string PublishSettings::MqttUrl() const {
    return MqttUrlOf(broker, topic);
}
