#include "log_options.h"

#include <charconv>
#include <getopt.h>
#include <string_view>

namespace kelolog {

namespace {

template <typename T> bool ParseWhole(const char* text, T low, T high, T& out) {
    std::string_view s(text);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= low && out <= high;
}

enum { kDevice = 1000, kPort, kInterval, kTicks, kSamples, kSeconds, kCsv, kHelp, kVersion };

const option kOptions[] = {
    {"device", required_argument, nullptr, kDevice},
    {"port", required_argument, nullptr, kPort},
    {"interval", required_argument, nullptr, kInterval},
    {"ticks", required_argument, nullptr, kTicks},
    {"samples", required_argument, nullptr, kSamples},
    {"seconds", required_argument, nullptr, kSeconds},
    {"csv", no_argument, nullptr, kCsv},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

} // namespace

std::optional<int> IntervalTicks(const std::string& name) {
    static const struct {
        const char* name;
        int ticks;
    } kIntervals[] = {{"250ms", 4}, {"500ms", 8}, {"1s", 16}, {"2s", 38}, {"5s", 86}, {"10s", 172}};
    for (const auto& i : kIntervals)
        if (name == i.name)
            return i.ticks;
    return std::nullopt;
}

LogParse ParseLogOptions(int argc, char** argv, LogOptions& o, std::string& error) {
    // 0, not 1: glibc then also forgets where it was inside a cluster of short options, which
    // would point into the arguments of an earlier call.
    optind = 0;
    opterr = 0;
    bool interval = false, ticks = false;
    int c;
    while ((c = getopt_long(argc, argv, "h", kOptions, nullptr)) != -1) {
        int n = 0;
        switch (c) {
        case kDevice:
            o.device = optarg;
            break;
        case kPort:
            if (!ParseWhole(optarg, 0, 3, n)) {
                error = "--port takes a COM index 0 to 3 (0 is COM1)";
                return LogParse::Error;
            }
            o.port = n;
            break;
        case kInterval: {
            auto t = IntervalTicks(optarg);
            if (!t) {
                error = "--interval takes 250ms, 500ms, 1s, 2s, 5s or 10s";
                return LogParse::Error;
            }
            o.ticks = *t;
            interval = true;
            break;
        }
        case kTicks:
            if (!ParseWhole(optarg, 1, 1000000, n)) {
                error = "--ticks takes a whole number of 50 ms ticks, 1 or more";
                return LogParse::Error;
            }
            o.ticks = n;
            ticks = true;
            break;
        case kSamples:
            if (!ParseWhole(optarg, 1L, 1L << 40, o.samples)) {
                error = "--samples takes a whole number, 1 or more";
                return LogParse::Error;
            }
            break;
        case kSeconds: {
            std::string_view s(optarg);
            auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), o.seconds);
            // The cap, about 31 years, keeps the deadline within the clock's range.
            if (ec != std::errc() || end != s.data() + s.size() || !(o.seconds > 0) ||
                o.seconds > 1e9) {
                error = "--seconds takes a positive number, at most 1000000000";
                return LogParse::Error;
            }
            break;
        }
        case kCsv:
            o.csv = true;
            break;
        case 'h':
        case kHelp:
            return LogParse::Help;
        case kVersion:
            return LogParse::Version;
        default:
            error = std::string("unknown or incomplete option ") +
                    (optind > 0 && optind <= argc ? argv[optind - 1] : "");
            return LogParse::Error;
        }
    }
    if (optind < argc) {
        error = std::string("unexpected argument ") + argv[optind];
        return LogParse::Error;
    }
    if (!o.device.empty() && o.port) {
        error = "--device and --port exclude each other";
        return LogParse::Error;
    }
    if (interval && ticks) {
        error = "--interval and --ticks exclude each other";
        return LogParse::Error;
    }
    return LogParse::Run;
}

std::string LogUsageText() {
    return R"(Usage: kelo-log [OPTION]...
Logs the meter's readings without a window, with the same acquisition as Pirandel 2: a 50 ms
tick polls the port, and each due sample that survives decoding and the range-change rule is
written at once. A change of function or range starts a new log, as in the program.

  --device PATH     the meter's serial device (e.g. /dev/ttyUSB0)
  --port N          the COM index 0..3 (0 = COM1) mapped to a device by the settings file
                    ([COMM] Device1..Device4 in $KELO_INI or ~/.config/kelo.ini); the default
                    is the settings file's [COMM] Port
  --interval I      sampling interval: 250ms, 500ms, 1s, 2s, 5s or 10s (default 1s), kept
                    on the PC's clock without drift: --interval 1s --samples 3600 takes an
                    hour. A sample is taken on the first tick at or after it falls due, so
                    each line's time is within 50 ms of the interval's mark
  --ticks N         the settings file's tick count instead: 4, 8, 16, 38, 86 and 172 are the
                    six intervals above (as the program writes them); any other N is a sample
                    every N ticks of 50 ms
  --samples N       stop after N logged lines
  --seconds S       stop after S seconds
  --csv             write CSV rather than a log file (see below)
  -h, --help        this text
  --version         the version of the program

Output (stdout, flushed line by line):
  default  68-byte records, each a 67-character log line and a line feed: stdout is itself a
           .kvd log file that Pirandel 2 opens. Its bytes are 8-bit (0xB5 micro, 0xB0 degree).
  --csv    a header, then one row per logged reading:
           time,value,unit,aux_value,aux_unit,function,over_range
           time is the PC's local ISO 8601 date-time, value a plain number with a decimal
           point (empty when over range), units in UTF-8, over_range 1 or 0.
Messages go to stderr: each time the log is emptied (range or function change), and when the
device goes away. Ctrl+C or SIGTERM stop cleanly.
Exit status: 0 done, 1 the port cannot be opened or the device went away, 2 bad options,
3 the meter sent a memory dump (which ends a run, as in the program), 4 the output cannot be
written (a closed pipe, a full disk).
)";
}

} // namespace kelolog
