#pragma once

// The one rule for MQTT topics, for the window and kelo-log alike, and the Home Assistant
// discovery message that announces a logger's readings as a sensor.

#include "acquisition/si_value.h"
#include "publish/reading_tags.h"

#include <string>
#include <string_view>

struct MqttTopics {
    std::string reading; // <prefix>/reading: every reading, QoS 1
    std::string last;    // <prefix>/last: the newest, retained
    std::string status;  // <prefix>/status: "online" / "offline", retained, the will
};
MqttTopics TopicsOf(std::string_view prefix);

// The broker address and a topic prefix as one address, as kelo-log's --mqtt takes it:
// ("mqtt://host:1883/", "/lab/bench3") gives "mqtt://host:1883/lab/bench3"; an empty prefix
// leaves the address as it is (its own path, else "kelo").
std::string MqttUrlOf(std::string_view broker, std::string_view prefix);

// Home Assistant's discovery: the retained config of one sensor per logger (its device), with
// the device class of the unit where one fits, the unit, and availability on <prefix>/status.
struct HaAnnouncement {
    std::string topic;  // homeassistant/sensor/<object id>/config
    std::string config; // JSON
};
HaAnnouncement HaDiscovery(std::string_view prefix, std::string_view device,
                           const ReadingTags& tags, const SiReading& si);
// "voltage" for V, "current" for A and so on; empty where Home Assistant has none (Ω, F, S).
std::string_view HaDeviceClass(std::string_view siUnit);
