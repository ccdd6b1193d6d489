#pragma once

// kelo-log's command line.

#include <optional>
#include <string>

namespace kelolog {

struct LogOptions {
    std::string device;      // --device PATH
    std::optional<int> port; // --port N: COM index 0..3 through the settings file
    int ticks = 16;          // 50 ms ticks between samples
    long samples = 0;        // stop after this many appended lines; 0: no limit
    double seconds = 0;      // stop after this long; 0: no limit
    bool csv = false;
};

enum class LogParse { Run, Help, Version, Error };

LogParse ParseLogOptions(int argc, char** argv, LogOptions& out, std::string& error);

// The sampling ticks of the program's interval choices: "250ms" 4, "500ms" 8, "1s" 16, "2s" 38,
// "5s" 86, "10s" 172.
std::optional<int> IntervalTicks(const std::string& name);

std::string LogUsageText();

} // namespace kelolog
