/*
 * Derives the three topic names from a prefix, joins a broker address to a prefix and builds Home
 * Assistant's discovery message. HaDiscovery draws on the rest: TopicsOf gives it the topics,
 * TagValue the bench, IdText a permitted id and HaDeviceClass the class for the unit. Nothing is
 * kept between calls, so they may come in any order.
 */
#include "publish/mqtt_topics.h"

#include "publish/reading_text.h"

#include <array>
#include <utility>

MqttTopics TopicsOf(std::string_view prefix) {
    // Without a fallback an empty prefix would give "/reading", a topic whose first level is
    // empty.
    const std::string p(prefix.empty() ? std::string_view("kelo") : prefix);
    return {p + "/reading", p + "/last", p + "/status"};
}

std::string MqttUrlOf(std::string_view broker, std::string_view prefix) {
    std::string url(broker);
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    // With the broker's end already trimmed, exactly one '/' joins the two; a '/' at the prefix's
    // own end stays.
    while (!prefix.empty() && prefix.front() == '/')
        prefix.remove_prefix(1);
    return prefix.empty() ? url : url + "/" + std::string(prefix);
}

std::string_view HaDeviceClass(std::string_view siUnit) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 9> kClasses = {{
        {"V", "voltage"},
        {"A", "current"},
        {"Hz", "frequency"},
        {"\u00B0C", "temperature"},
        {"\u00B0F", "temperature"},
        {"Pa", "pressure"},
        {"%", "humidity"},
        {"dB", "signal_strength"},
        {"W", "power"},
    }};
    // The match is exact, case included: "mV" finds nothing, so a unit must come unscaled.
    for (const auto& [unit, deviceClass] : kClasses)
        if (unit == siUnit)
            return deviceClass;
    return {};
}

namespace {

// Home Assistant's ids take letters, digits, '_' and '-'.
std::string IdText(std::string_view text) {
    std::string out;
    for (char c : text) {
        const bool keep =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
        // Works byte by byte, so "DMM 1" gives "DMM_1" and a two-byte UTF-8 character becomes two
        // underscores.
        out += keep ? c : '_';
    }
    return out;
}

std::string TagValue(const ReadingTags& tags, std::string_view key) {
    for (const auto& [k, v] : tags)
        if (k == key)
            return v;
    return {};
}

} // namespace

HaAnnouncement HaDiscovery(std::string_view prefix, std::string_view device,
                           const ReadingTags& tags, const SiReading& si) {
    const MqttTopics topics = TopicsOf(prefix);
    const std::string bench = TagValue(tags, "bench");
    // Bench "b3" and device "DMM 1" give "kelo_b3_DMM_1". The same id goes into the topic,
    // unique_id and the device's identifiers, so another bench tag announces another sensor.
    const std::string id =
        IdText("kelo_" + (bench.empty() ? std::string() : bench + "_") + std::string(device));
    const std::string name =
        (bench.empty() ? std::string("Multimeter") : bench) + " " + std::string(device);
    std::string c = "{\"name\":" + JsonString(name);
    c += ",\"unique_id\":" + JsonString(id);
    c += ",\"object_id\":" + JsonString(id);
    c += ",\"state_topic\":" + JsonString(topics.reading);
    c += ",\"value_template\":\"{{ value_json.si_value }}\"";
    c += ",\"json_attributes_topic\":" + JsonString(topics.reading);
    // Unit and device class are left out rather than sent empty when there is none.
    if (!si.unit.empty())
        c += ",\"unit_of_measurement\":" + JsonString(si.unit);
    if (const std::string_view dc = HaDeviceClass(si.unit); !dc.empty())
        c += ",\"device_class\":" + JsonString(dc);
    c += ",\"state_class\":\"measurement\"";
    c += ",\"availability_topic\":" + JsonString(topics.status);
    c += ",\"payload_available\":\"online\",\"payload_not_available\":\"offline\"";
    c += ",\"device\":{\"identifiers\":[" + JsonString(id) + "],\"name\":" + JsonString(name) +
         ",\"model\":\"Pirandel 2\"}}";
    return {"homeassistant/sensor/" + id + "/config", c};
}
