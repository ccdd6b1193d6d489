#pragma once

// The [Publish] section of the settings file, as the Publish dialog edits it and the window's
// publishing applies it.

#include "publish/reading_tags.h"

#include <string>

struct PublishSettings {
    std::string broker;   // mqtt://host:port or mqtts://host:port; empty: no MQTT
    std::string topic;    // the topic prefix
    std::string user;     // the broker's user
    std::string password; // kept in the settings file only when the user types one
    std::string influx;   // http://host:8086/?db=NAME or ...?org=..&bucket=..; empty: none
    std::string token;    // InfluxDB 2.x token
    int queueLimit = 10000;
    std::string tags = "bench=" + HostName(); // KEY=VALUE, ... on every reading
    bool haDiscovery = false;                 // announce the readings to Home Assistant

    static PublishSettings Load();
    // Writes the section, false when the file could not take it (the user has been told); a
    // file that holds a secret is readable by its owner only.
    bool Save() const;
    // The broker address with the prefix, as kelo-log takes it.
    std::string MqttUrl() const;
};
