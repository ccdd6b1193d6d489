#include "log_options.h"

#include "acquisition/si_value.h"
#include "datafiles/csv_rows.h"
#include "platform/echo_text.h"
#include "platform/tool_input.h"
#include "publish/publish_url.h"
#include "publish/secret_file.h"
#include "receiver/sampling_interval.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <getopt.h>
#include <string_view>

namespace kelolog {

namespace {

template <typename T> bool ParseWhole(const char* text, T low, T high, T& out) {
    std::string_view s(text);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= low && out <= high;
}

enum {
    kDevice = 1000,
    kPort,
    kInterval,
    kTicks,
    kSamples,
    kSeconds,
    kCsv,
    kRecord,
    kFrom,
    kHelp,
    kVersion,
    kMqtt,
    kMqttUser,
    kMqttPasswordFile,
    kMqttCaFile,
    kInflux,
    kInfluxTokenFile,
    kInfluxUser,
    kInfluxPasswordFile,
    kQueue,
    kLow,
    kHigh,
    kExitOnLimit,
    kOutput,
    kTag,
    kDate,
    kSpreadsheet,
    kHaDiscovery,
    kAway,
};

// The short options of the common long ones.
constexpr char kShortOptions[] = "+:hVd:p:i:n:s:cf:o:t:";
constexpr std::pair<char, int> kShortToLong[] = {
    {'d', kDevice}, {'p', kPort},   {'i', kInterval}, {'n', kSamples}, {'s', kSeconds}, {'c', kCsv},
    {'f', kFrom},   {'o', kOutput}, {'t', kTag},      {'V', kVersion}, {'h', kHelp},
};

int LongOf(int c) {
    for (const auto& [letter, id] : kShortToLong)
        if (c == letter)
            return id;
    return c;
}

const option kOptions[] = {
    {"device", required_argument, nullptr, kDevice},
    {"port", required_argument, nullptr, kPort},
    {"interval", required_argument, nullptr, kInterval},
    {"ticks", required_argument, nullptr, kTicks},
    {"samples", required_argument, nullptr, kSamples},
    {"seconds", required_argument, nullptr, kSeconds},
    {"csv", no_argument, nullptr, kCsv},
    {"record", no_argument, nullptr, kRecord},
    {"from", required_argument, nullptr, kFrom},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {"mqtt", required_argument, nullptr, kMqtt},
    {"mqtt-user", required_argument, nullptr, kMqttUser},
    {"mqtt-password-file", required_argument, nullptr, kMqttPasswordFile},
    {"mqtt-cafile", required_argument, nullptr, kMqttCaFile},
    {"influx", required_argument, nullptr, kInflux},
    {"influx-token-file", required_argument, nullptr, kInfluxTokenFile},
    {"influx-user", required_argument, nullptr, kInfluxUser},
    {"influx-password-file", required_argument, nullptr, kInfluxPasswordFile},
    {"queue", required_argument, nullptr, kQueue},
    {"low", required_argument, nullptr, kLow},
    {"high", required_argument, nullptr, kHigh},
    {"exit-on-limit", no_argument, nullptr, kExitOnLimit},
    {"output", required_argument, nullptr, kOutput},
    {"tag", required_argument, nullptr, kTag},
    {"date", required_argument, nullptr, kDate},
    {"spreadsheet", no_argument, nullptr, kSpreadsheet},
    {"ha-discovery", no_argument, nullptr, kHaDiscovery},
    {"away", required_argument, nullptr, kAway},
    {nullptr, 0, nullptr, 0},
};

} // namespace

std::string IntervalName(std::chrono::milliseconds time) {
    const auto ms = time.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + "s" : std::to_string(ms) + "ms";
}

std::optional<int> IntervalTicks(const std::string& name) {
    for (const SamplingInterval& i : kSamplingIntervals)
        if (name == IntervalName(i.time))
            return i.ticks;
    return std::nullopt;
}

LogParse ParseLogOptions(int argc, char** argv, LogOptions& o, std::string& error) {
    // 0, not 1: glibc then also forgets where it was inside a cluster of short options, which
    // would point into the arguments of an earlier call.
    optind = 0;
    opterr = 0;
    bool interval = false, ticks = false;
    bool live = false; // an option that only a live run takes
    int c;
    int at = 1; // the element that the next option starts at
    int index = -1;
    // "+": the element at `at` is the option itself, as nothing is permuted.
    while ((c = getopt_long(argc, argv, kShortOptions, kOptions, &index)) != -1) {
        if (c == '?' || c == ':') {
            error = GetoptRefusal(c, argc, argv);
            return LogParse::Error;
        }
        // Abbreviations are refused: "--mqtt-password=..." must not pass for
        // --mqtt-password-file and have its secret taken for a file name.
        if (c >= kDevice && index >= 0 && at < argc) {
            std::string_view given(argv[at]);
            given.remove_prefix(std::min<std::size_t>(2, given.size()));
            given = given.substr(0, given.find('='));
            if (given != kOptions[index].name) {
                error = "unknown option --" + EchoText(given) + " (options are written in full)";
                return LogParse::Error;
            }
        }
        at = optind;
        index = -1;
        int n = 0;
        c = LongOf(c);
        live = live || c == kDevice || c == kPort || c == kInterval || c == kTicks ||
               c == kSamples || c == kSeconds || c == kRecord || (c >= kMqtt && c <= kQueue) ||
               c == kTag || c == kHaDiscovery || (c >= kLow && c <= kExitOnLimit) || c == kAway;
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
        case kMqtt: {
            MqttTarget target;
            std::string why;
            if (!ParseMqttUrl(optarg, target, why)) {
                error = "--mqtt: " + why;
                return LogParse::Error;
            }
            o.mqttUrl = optarg;
            break;
        }
        case kMqttUser:
            o.mqttUser = optarg;
            break;
        case kMqttPasswordFile:
            o.mqttPasswordFile = optarg;
            break;
        case kMqttCaFile:
            o.mqttCaFile = optarg;
            break;
        case kInflux: {
            InfluxTarget target;
            std::string why;
            if (!ParseInfluxUrl(optarg, target, why)) {
                error = "--influx: " + why;
                return LogParse::Error;
            }
            o.influxUrl = optarg;
            break;
        }
        case kInfluxTokenFile:
            o.influxTokenFile = optarg;
            break;
        case kInfluxUser:
            o.influxUser = optarg;
            break;
        case kInfluxPasswordFile:
            o.influxPasswordFile = optarg;
            break;
        case kQueue:
            if (!ParseWhole(optarg, std::size_t{1}, std::size_t{10000000}, o.queueLimit)) {
                error = "--queue takes a whole number of readings, 1 to 10000000";
                return LogParse::Error;
            }
            break;
        case kAway:
            if (!ParseWhole(optarg, 1, 86400, n)) {
                error = "--away takes a whole number of seconds, 1 to 86400";
                return LogParse::Error;
            }
            o.awaySeconds = n;
            break;
        case kRecord:
            o.record = true;
            break;
        case kLow:
        case kHigh: {
            const std::optional<double> v = ParseSiNumber(optarg);
            if (!v) {
                error = std::string(c == kLow ? "--low" : "--high") +
                        " takes a number with an optional SI prefix (4.75, 990, 1k, 10m, 4.7u)";
                return LogParse::Error;
            }
            (c == kLow ? o.low : o.high) = v;
            break;
        }
        case kExitOnLimit:
            o.exitOnLimit = true;
            break;
        case kFrom:
            o.from = optarg;
            if (o.from.empty()) {
                error = "--from takes the name of a log file";
                return LogParse::Error;
            }
            break;
        case kOutput:
            o.output = optarg;
            if (o.output.empty()) {
                error = "-o takes the name of a file (- for standard output)";
                return LogParse::Error;
            }
            break;
        case kTag: {
            std::pair<std::string, std::string> tag;
            if (!ParseTag(optarg, tag, error)) {
                error = "--tag: " + error;
                return LogParse::Error;
            }
            SetTag(o.tags, std::move(tag.first), std::move(tag.second));
            break;
        }
        case kDate:
            o.date = optarg;
            if (!datafiles::ParseCivilDate(o.date)) {
                error = "--date takes a day as YYYY-MM-DD, e.g. 2026-12-22";
                return LogParse::Error;
            }
            break;
        case kSpreadsheet:
            o.spreadsheet = true;
            break;
        case kHaDiscovery:
            o.haDiscovery = true;
            break;
        case kHelp:
            return LogParse::Help;
        case kVersion:
            return LogParse::Version;
        default:
            error = GetoptRefusal('?', argc, argv);
            return LogParse::Error;
        }
    }
    if (optind < argc) {
        error = "unexpected argument " + EchoText(argv[optind]);
        return LogParse::Error;
    }
    if (!o.device.empty() && o.port) {
        error = "--device and --port exclude each other";
        return LogParse::Error;
    }
    if (!o.from.empty() && !o.csv) {
        error = "--from converts a log file to CSV: add --csv";
        return LogParse::Error;
    }
    if (!o.from.empty() && live) {
        error = "--from reads a file; it takes no option of a live run";
        return LogParse::Error;
    }
    if (!o.date.empty() && o.from.empty()) {
        error = "--date goes with --from: a live run knows its dates";
        return LogParse::Error;
    }
    if (o.spreadsheet && !o.csv) {
        error = "--spreadsheet is a form of CSV: add --csv";
        return LogParse::Error;
    }
    if (o.haDiscovery && o.mqttUrl.empty()) {
        error = "--ha-discovery announces the readings of --mqtt: add --mqtt";
        return LogParse::Error;
    }
    if (o.low && o.high && *o.low > *o.high) {
        error = "--low is above --high";
        return LogParse::Error;
    }
    if (interval && ticks) {
        error = "--interval and --ticks exclude each other";
        return LogParse::Error;
    }
    const bool mqttExtras =
        !o.mqttUser.empty() || !o.mqttPasswordFile.empty() || !o.mqttCaFile.empty();
    if (mqttExtras && o.mqttUrl.empty()) {
        error = "--mqtt-user, --mqtt-password-file and --mqtt-cafile go with --mqtt";
        return LogParse::Error;
    }
    const bool influxExtras =
        !o.influxTokenFile.empty() || !o.influxUser.empty() || !o.influxPasswordFile.empty();
    if (influxExtras && o.influxUrl.empty()) {
        error = "--influx-token-file, --influx-user and --influx-password-file go with --influx";
        return LogParse::Error;
    }
    if (!o.influxTokenFile.empty() && (!o.influxUser.empty() || !o.influxPasswordFile.empty())) {
        error = "--influx-token-file excludes --influx-user and --influx-password-file";
        return LogParse::Error;
    }
    return LogParse::Run;
}

namespace {

// The file when one is named, else the environment variable; empty when neither is there.
bool ReadSecret(const std::string& file, const char* variable, std::string& secret,
                std::string& error, std::vector<std::string>& warnings) {
    if (!file.empty()) {
        std::string warning;
        if (!ReadSecretFile(file, secret, error, warning))
            return false;
        if (!warning.empty())
            warnings.push_back(warning);
        return true;
    }
    const char* env = std::getenv(variable);
    secret = env ? env : "";
    return true;
}

} // namespace

bool ReadLogSecrets(const LogOptions& o, LogSecrets& s, std::string& error,
                    std::vector<std::string>& warnings) {
    s = LogSecrets();
    if (!o.mqttUrl.empty() &&
        !ReadSecret(o.mqttPasswordFile, "KELO_MQTT_PASSWORD", s.mqttPassword, error, warnings))
        return false;
    if (!o.influxUrl.empty()) {
        if (!ReadSecret(o.influxTokenFile, "KELO_INFLUX_TOKEN", s.influxToken, error, warnings))
            return false;
        if (!o.influxUser.empty() && !ReadSecret(o.influxPasswordFile, "KELO_INFLUX_PASSWORD",
                                                 s.influxPassword, error, warnings))
            return false;
        if (o.influxUser.empty() && !o.influxPasswordFile.empty()) {
            error = "--influx-password-file needs --influx-user";
            return false;
        }
    }
    if (!s.mqttPassword.empty() && o.mqttUser.empty()) {
        error = "an MQTT password needs --mqtt-user";
        return false;
    }
    return true;
}

std::string LogUsageText() {
    return R"(Usage: kelo-log [OPTION]...
Logs the meter's readings without a window, with the same acquisition as Pirandel 2: a 50 ms
tick polls the port, and each due sample that survives decoding and the range-change rule is
written at once. A change of function or range starts a new log, as in the program.

  -d, --device PATH the meter's serial device (e.g. /dev/ttyUSB0)
  -p, --port N          the COM index 0..3 (0 = COM1) mapped to a device by the settings file
                    ([COMM] Device1..Device4 in $KELO_INI or ~/.config/kelo.ini); the default
                    is the settings file's [COMM] Port
  -i, --interval I  sampling interval: 250ms, 500ms, 1s, 2s, 5s or 10s (default 1s), kept
                    on the PC's clock without drift: --interval 1s --samples 3600 takes an
                    hour. A sample is taken on the first tick at or after it falls due, so
                    each line's time is within 50 ms of the interval's mark
  --ticks N         the settings file's tick count instead: 4, 8, 16, 38, 86 and 172 are the
                    six intervals above (as the program writes them); any other N is a sample
                    every N ticks of 50 ms
  -n, --samples N   stop after N logged lines
  -s, --seconds S   stop after S seconds
  -c, --csv         write CSV rather than a log file (see below)
  --spreadsheet     with --csv: the CSV as spreadsheets open it (a UTF-8 byte order mark,
                    times without the UTC offset)
  -o, --output FILE write to FILE instead of stdout: FILE.part line by line, put in FILE's
                    place at the end (- is stdout)
  --record          also keep a recording of the run, as the program does: a CSV file named
                    by the start time in $XDG_DATA_HOME/kelo/recordings
                    (~/.local/share/kelo/recordings)
  -f, --from FILE --csv
                    convert the log file FILE (.kvd; - for stdin) to CSV, then end
  --date YYYY-MM-DD with --from: the day the log began, for full times in the CSV

Limits (a reading is in, low or high; over range is out):
  --low V           the low limit of the run's function (its first reading's), in its unit
                    with an optional SI prefix: 4.75, 990, 1k, 10m, 4.7u; no other function
                    then has limits. Without --low and --high, the settings file's limits
                    ([Limits], as Setup > Limits... keeps them) hold when they are on
  --high V          the high limit, alike
  --exit-on-limit   stop at the first reading out of limits, with exit status 5 (that
                    reading is written first)
  At the end, stderr counts the samples and those out low and out high, when limits held.
  -h, --help        this text
  -V, --version     the version of the program

Publishing (with or without --csv; each server has its own queue, and nothing waits for it):
  --mqtt URL        publish every reading to an MQTT broker: mqtt://host[:port][/prefix]
                    (port 1883) or mqtts://host[:port][/prefix] with TLS (port 8883), the
                    prefix "kelo" by default. JSON on <prefix>/reading (QoS 1), the newest
                    also retained on <prefix>/last; <prefix>/status is "online" while the
                    logger runs and "offline" after it (the broker's will if it dies)
  --mqtt-user NAME  the broker's user name
  --mqtt-password-file FILE
                    the user's password, the file's one line; else $KELO_MQTT_PASSWORD
  --mqtt-cafile FILE
                    with mqtts://, trust this CA file instead of the system's store
  --influx URL      write every reading to InfluxDB in line protocol: 1.x as
                    http://host:8086/?db=NAME[&rp=POLICY], 2.x as
                    http://host:8086/?org=ORG&bucket=BUCKET (https:// for TLS)
  --influx-token-file FILE
                    the API token (2.x), the file's one line; else $KELO_INFLUX_TOKEN
  --influx-user NAME
                    1.x: the user name for basic authentication
  --influx-password-file FILE
                    1.x: the user's password; else $KELO_INFLUX_PASSWORD
  -t, --tag KEY=VALUE
                    a tag on every reading (repeatable): InfluxDB tags, "tags" in the JSON;
                    bench is the host name unless given
  --ha-discovery    announce the readings to Home Assistant (MQTT discovery, retained)
  --queue N         readings each server's queue holds while it is away (default 10000);
                    beyond that the oldest are dropped, counted and said on stderr
  --away S          say once on stderr when a server has been away S seconds (default 30),
                    with the readings that wait, as the window's status bar does
  A password or token is never taken on the command line (every user sees it in ps) and
  never printed.

Output (stdout, flushed line by line):
  default  68-byte records, each a 67-character log line and a line feed: stdout is itself a
           .kvd log file that Pirandel 2 opens. Its bytes are 8-bit (0xB5 micro, 0xB0 degree).
  --csv    a header, then one row per logged reading:
           time,value,unit,aux_value,aux_unit,function,over_range,si_value,si_unit,coupling,
           limit
           time is the PC's local ISO 8601 date-time with milliseconds and the UTC offset
           (2026-12-22T09:05:07.123+01:00); with --from it is the line's HH:MM:SS, as a log
           file holds no date. value is a plain number with a decimal point (empty when over
           range or a diode's state word), units in UTF-8, over_range 1 or 0; si_value
           the value in the SI base unit (1.234 mV is 0.001234), si_unit its unit (V, A,
           Ohm as U+03A9, Hz, F, S, Pa, degrees C or F, %), coupling DC, AC or empty; limit
           in, low, high, or empty where no limits hold (always with --from).
  MQTT message: {"time":"2026-03-14T09:26:53.589+01:00","device":"/dev/ttyUSB0","seq":1,
           "value":-1.234,"unit":"Vdc","aux_value":null,"aux_unit":"","function":"DCV",
           "over_range":false,"si_value":-1.234,"si_unit":"V","coupling":"DC",
           "tags":{"bench":"HOST"},"line":"<the 67-character log line>","limit":"in"};
           value and si_value are null over range, seq counts the readings from 1 so that a
           gap shows, limit as in the CSV.
  InfluxDB point: measurement dmm, tags device, function, si_unit, coupling, --tag's (and
           limit), fields value, si_value, unit, aux and aux_unit (when the auxiliary display
           holds a number) and over_range; no value fields over range; the time in ns.
Messages go to stderr: each time the log is emptied (range or function change), when nothing
at all comes from the device for 5 seconds, when the device goes away, when a server goes
away or comes back, and readings dropped. Ctrl+C or SIGTERM stop cleanly.
Exit status: 0 done, 1 the port cannot be opened or the device went away (with --from: the
file cannot be read or holds a dump), 2 bad options, 3 the meter sent a memory dump (which
ends a run, as in the program), 4 the output cannot be written (a full disk), 5 a reading
was out of limits with --exit-on-limit. A reader that closes the pipe (head) ends it quietly,
with status 0.
)";
}

} // namespace kelolog
