#pragma once

// kelo-meter's command line.

#include "meter_sim.h"

#include <optional>
#include <string>
#include <vector>

namespace kelosim {

struct ScheduleEntry {
    char function = 'B';
    double seconds = 0;
    bool operator==(const ScheduleEntry&) const = default;
};

struct Options {
    std::string link;   // --pty LINK
    std::string device; // --device PATH
    std::vector<ScheduleEntry> schedule{{'B', 0}};
    std::optional<std::string> value;
    std::optional<char> prefix;
    std::optional<std::string> unit;
    std::optional<bool> ac;
    std::optional<std::string> auxValue;
    std::optional<std::string> auxUnit;
    std::optional<bool> auxAc;
    std::optional<SignalParams> signal;
    double rate = 0; // frames a second; 0: back to back at the line rate
    double garbage = 0;
    double malformed = 0;
    double dumpAfter = -1;
    std::string dumpFile;
    std::string scriptFile;
    bool loop = false;
    double seconds = 0;
    long count = 0;
    std::uint64_t seed = 1;
    bool quiet = false;
};

enum class ParseResult { Run, Help, Version, Error };

ParseResult ParseOptions(int argc, char** argv, Options& out, std::string& error);

// "B:5,A:5,E" — function letters with seconds each, cycled; the last may omit its time, and
// then stays on once the others have had theirs.
bool ParseSchedule(const std::string& text, std::vector<ScheduleEntry>& out, std::string& error);

// The entry that plays `t` seconds after the start.
std::size_t ScheduleIndex(const std::vector<ScheduleEntry>& schedule, double t);

// The function's defaults with the fixed fields of the command line laid over them.
ReadingSetup SetupFor(const Options& o, char function);

std::string UsageText();

// The last line on stderr. Bytes sent while nothing read the line (no program had the port open,
// or it left them unread) are gone, as on a real cable; that is not a fault of the simulator.
std::string RunSummary(long frames, std::size_t bytesSent, std::size_t bytesUnread);

// The dump frame to send: the built-in image, or --dump-file's 1022 bytes (or 1024 bytes that
// already start with STX and 'Z'). Throws std::runtime_error for a file that is neither.
std::string DumpFrame(const Options& o);

} // namespace kelosim
