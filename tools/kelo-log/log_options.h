#pragma once

// kelo-log's command line.

#include "publish/reading_tags.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kelolog {

struct LogOptions {
    std::string device;      // --device PATH
    std::optional<int> port; // --port N: COM index 0..3 through the settings file
    int ticks = 16;          // 50 ms ticks between samples
    long samples = 0;        // stop after this many appended lines; 0: no limit
    double seconds = 0;      // stop after this long; 0: no limit
    bool csv = false;

    // Publishing: addresses and the files that hold secrets, never a secret itself.
    std::string mqttUrl;            // --mqtt mqtt://host:port/prefix
    std::string mqttUser;           // --mqtt-user NAME
    std::string mqttPasswordFile;   // --mqtt-password-file FILE, else $KELO_MQTT_PASSWORD
    std::string mqttCaFile;         // --mqtt-cafile FILE
    std::string influxUrl;          // --influx http://host:8086/?db=NAME
    std::string influxTokenFile;    // --influx-token-file FILE, else $KELO_INFLUX_TOKEN
    std::string influxUser;         // --influx-user NAME (1.x)
    std::string influxPasswordFile; // --influx-password-file FILE, else $KELO_INFLUX_PASSWORD
    std::size_t queueLimit = 10000; // --queue N: readings each server's queue holds
    int awaySeconds = 30;           // --away S: a server away this long is said once
    bool record = false;            // --record: also a recording in the recordings folder
    // --low V, --high V: one band for the run's function, in its unit with an SI prefix; they
    // replace the settings file's limits. --exit-on-limit: stop at the first reading out.
    std::optional<double> low;
    std::optional<double> high;
    bool exitOnLimit = false;
    std::string from;         // --from FILE: convert this log file instead of logging
    std::string date;         // --date YYYY-MM-DD: the day a --from file began
    std::string output;       // -o FILE: instead of stdout
    bool spreadsheet = false; // --spreadsheet: CSV as spreadsheets open it
    ReadingTags tags;         // --tag KEY=VALUE, on every published reading
    bool haDiscovery = false; // --ha-discovery: announce the sensor to Home Assistant
};

// The secrets the options point at.
struct LogSecrets {
    std::string mqttPassword;
    std::string influxToken;
    std::string influxPassword;
};

// Reads the files named in the options, else the environment variables. False with a reason
// that never holds a secret; warnings say of secret files that others can read.
bool ReadLogSecrets(const LogOptions& options, LogSecrets& secrets, std::string& error,
                    std::vector<std::string>& warnings);

enum class LogParse { Run, Help, Version, Error };

// The command line as getopt reads it, long options written in full: Run with out set, Help
// or Version at the first of them, Error with its reason in error.
LogParse ParseLogOptions(int argc, char** argv, LogOptions& out, std::string& error);

// An interval of the program's Setup menu by its name here: "250ms", "500ms", "1s" and so on.
std::string IntervalName(std::chrono::milliseconds time);
// The sampling ticks of the interval of that name.
std::optional<int> IntervalTicks(const std::string& name);

std::string LogUsageText();

} // namespace kelolog
