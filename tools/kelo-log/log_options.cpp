/*
 * Turns kelo-log's command line into a LogOptions, and writes the help from the same table.
 * ParseLogOptions lets getopt_long find an option, maps it to its row in kLogOptions and calls the
 * row's take function, which checks the value and stores it or stops the parse. Rules between
 * options wait in kChecks until the whole line is read, so the order of options does not matter to
 * them. ReadLogSecrets is a separate step for after the parse: it needs the URLs and user names
 * that the parse stored, and fetches passwords and tokens from files or the environment.
 */
#include "log_options.h"

#include "acquisition/si_value.h"
#include "datafiles/csv_rows.h"
#include "platform/echo_text.h"
#include "platform/getopt_table.h"
#include "platform/tool_input.h"
#include "publish/publish_url.h"
#include "publish/secret_file.h"
#include "receiver/sampling_interval.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iterator>
#include <string_view>
#include <vector>

namespace kelolog {

namespace {

// The whole text has to be the number: "2x" leaves end before the x and is refused, as are an
// empty text, a leading blank and a plus sign. The range is tested after the conversion, so out
// can change even when the result is false: "4" with the range 0 to 3 leaves 4 in out. Callers
// must not use out after a refusal.
template <typename T> bool ParseWhole(const char* text, T low, T high, T& out) {
    std::string_view s(text);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= low && out <= high;
}

// What the options read so far have set, as the rows of the table see it.
struct Parsing {
    // Both references belong to the caller of ParseLogOptions, so a row writes straight into the
    // caller's options, and values taken before a refusal stay there.
    LogOptions& o;
    std::string& error;
    LogParse end = LogParse::Error; // what a row that stops the parse ends it with
    bool interval = false;
    bool ticks = false;
    bool live = false; // an option that only a live run takes was given
};

// Takes an option's value (none for an option without one); false stops the parse.
using Take = bool (*)(Parsing& p, const char* value);

// The result is false in every case, so a row can end with "return Refuse(...)" or "valid ||
// Refuse(...)". p.end is left alone and still holds LogParse::Error, its initial value.
bool Refuse(Parsing& p, std::string why) {
    p.error = std::move(why);
    return false;
}

// The field is a template argument, so each use is a plain function that fits the Take pointer in
// the constexpr table. The value must not be null, so this belongs on rows that name a value. An
// empty text is accepted, and later counts as an option not given.
template <std::string LogOptions::*field> bool SetText(Parsing& p, const char* value) {
    p.o.*field = value;
    return true;
}

// For rows without a value: getopt then passes a null pointer, which is ignored here.
template <bool LogOptions::*field> bool SetFlag(Parsing& p, const char*) {
    p.o.*field = true;
    return true;
}

// Stops the parse without an error text; p.end tells the caller why. The rest of the line and
// kChecks are then skipped, so "--from x --help" gives the help although --csv is absent.
template <LogParse end> bool Stop(Parsing& p, const char*) {
    p.end = end;
    return false;
}

// Shared by --low and --high; name goes into the refusal. The limit is assigned after the text has
// been parsed, so a refused value leaves the earlier one in place. Whether low lies above high is
// left to kChecks, as the other limit may still follow.
bool SetLimit(Parsing& p, const char* value, std::optional<double>& limit, const char* name) {
    const std::optional<double> v = ParseSiNumber(value);
    if (!v)
        return Refuse(p,
                      std::string(name) +
                          " takes a number with an optional SI prefix (4.75, 990, 1k, 10m, 4.7u)");
    limit = v;
    return true;
}

// A row of the table: an option, or (without a name) a paragraph of the help between them.
struct LogOption {
    // Null marks a paragraph, whose take is null too and must not be called. HelpOf tests this
    // field before it reads the others.
    const char* name;  // the long name, after "--"
    char letter;       // the short option, or 0
    const char* value; // the value's name in the help; none when the option takes no value
    bool live;         // only a live run takes it: --from refuses it
    Take take;
    const char* help; // its description, or the paragraph
};

// Fills the fields of an option with null, 0 and false, so that help text and options can share
// one array and keep the order of the help.
constexpr LogOption Paragraph(const char* text) {
    return {nullptr, 0, nullptr, false, nullptr, text};
}

// The options in the order the help lists them.
constexpr LogOption kLogOptions[] = {
    Paragraph(
        R"(Usage: kelo-log [OPTION]...
Logs the meter's readings without a window, with the same acquisition as Pirandel 2: a 50 ms
tick polls the port, and each due sample that survives decoding and the range-change rule is
written at once. A change of function or range starts a new log, as in the program.

)"),
    {"device", 'd', "PATH", true, SetText<&LogOptions::device>,
     "the meter's serial device (e.g. /dev/ttyUSB0)"},
    {"port", 'p', "N", true,
     [](Parsing& p, const char* v) {
         // The value goes through a local, as ParseWhole fills a plain int and may write it even
         // when it refuses.
         int n = 0;
         if (!ParseWhole(v, 0, 3, n))
             return Refuse(p, "--port takes a COM index 0 to 3 (0 is COM1)");
         p.o.port = n;
         return true;
     },
     // The help has always set this one four blanks further in.
     "    the COM index 0..3 (0 = COM1) mapped to a device by the settings file\n"
     "([COMM] Device1..Device4 in $KELO_INI or ~/.config/kelo.ini); the default\n"
     "is the settings file's [COMM] Port"},
    {"interval", 'i', "I", true,
     [](Parsing& p, const char* v) {
         // Matched by exact name: "1s" is found, "1000ms" is refused although it is the same time.
         const std::optional<int> t = IntervalTicks(v);
         if (!t)
             return Refuse(p, "--interval takes 250ms, 500ms, 1s, 2s, 5s or 10s");
         p.o.ticks = *t;
         // This row and --ticks both write o.ticks, so the number alone cannot show that both were
         // given. The two flags let kChecks refuse the pair.
         p.interval = true;
         return true;
     },
     "sampling interval: 250ms, 500ms, 1s, 2s, 5s or 10s (default 1s), kept\n"
     "on the PC's clock without drift: --interval 1s --samples 3600 takes an\n"
     "hour. A sample is taken on the first tick at or after it falls due, so\n"
     "each line's time is within 50 ms of the interval's mark"},
    {"ticks", 0, "N", true,
     [](Parsing& p, const char* v) {
         int n = 0;
         // The upper bound of 1000000 ticks of 50 ms is 50000 seconds, a little under 14 hours.
         if (!ParseWhole(v, 1, 1000000, n))
             return Refuse(p, "--ticks takes a whole number of 50 ms ticks, 1 or more");
         p.o.ticks = n;
         p.ticks = true;
         return true;
     },
     "the settings file's tick count instead: 4, 8, 16, 38, 86 and 172 are the\n"
     "six intervals above (as the program writes them); any other N is a sample\n"
     "every N ticks of 50 ms"},
    {"samples", 'n', "N", true,
     [](Parsing& p, const char* v) {
         // Parsed straight into the option, so a refused number may be left in o.samples; the
         // parse has then ended with an error.
         return ParseWhole(v, 1L, 1L << 40, p.o.samples) ||
                Refuse(p, "--samples takes a whole number, 1 or more");
     },
     "stop after N logged lines"},
    {"seconds", 's', "S", true,
     [](Parsing& p, const char* v) {
         // Fractions and exponents are taken, so "1e3" is 1000 seconds. from_chars also reads
         // "inf" and "nan": the first fails the upper bound, the second fails the test for more
         // than 0.
         std::string_view s(v);
         auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), p.o.seconds);
         // The cap, about 31 years, keeps the deadline within the clock's range.
         return (ec == std::errc() && end == s.data() + s.size() && p.o.seconds > 0 &&
                 p.o.seconds <= 1e9) ||
                Refuse(p, "--seconds takes a positive number, at most 1000000000");
     },
     "stop after S seconds"},
    {"csv", 'c', nullptr, false, SetFlag<&LogOptions::csv>,
     "write CSV rather than a log file (see below)"},
    {"spreadsheet", 0, nullptr, false, SetFlag<&LogOptions::spreadsheet>,
     "with --csv: the CSV as spreadsheets open it (a UTF-8 byte order mark,\n"
     "times without the UTC offset)"},
    {"output", 'o', "FILE", false,
     [](Parsing& p, const char* v) {
         // An empty name is refused at once, as an empty o.output could not be told from an option
         // that was not given.
         p.o.output = v;
         return !p.o.output.empty() ||
                Refuse(p, "-o takes the name of a file (- for standard output)");
     },
     "write to FILE instead of stdout: FILE.part line by line, put in FILE's\n"
     "place at the end (- is stdout)"},
    {"record", 0, nullptr, true, SetFlag<&LogOptions::record>,
     "also keep a recording of the run, as the program does: a CSV file named\n"
     "by the start time in $XDG_DATA_HOME/kelo/recordings\n"
     "(~/.local/share/kelo/recordings)"},
    // The help names --csv with the value: the one thing --from needs besides.
    {"from", 'f', "FILE --csv", false,
     [](Parsing& p, const char* v) {
         // An empty o.from means a live run to the checks below, so "--from ''" has to be refused
         // here.
         p.o.from = v;
         return !p.o.from.empty() || Refuse(p, "--from takes the name of a log file");
     },
     "convert the log file FILE (.kvd; - for stdin) to CSV, then end"},
    {"date", 0, "YYYY-MM-DD", false,
     [](Parsing& p, const char* v) {
         // The text is kept, not the parsed date; the parse here just proves that it is a valid
         // day.
         p.o.date = v;
         return datafiles::ParseCivilDate(p.o.date).has_value() ||
                Refuse(p, "--date takes a day as YYYY-MM-DD, e.g. 2026-12-22");
     },
     "with --from: the day the log began, for full times in the CSV"},
    Paragraph("\nLimits (a reading is in, low or high; over range is out):\n"),
    {"low", 0, "V", true,
     [](Parsing& p, const char* v) { return SetLimit(p, v, p.o.low, "--low"); },
     "the low limit of the run's function (its first reading's), in its unit\n"
     "with an optional SI prefix: 4.75, 990, 1k, 10m, 4.7u; no other function\n"
     "then has limits. Without --low and --high, the settings file's limits\n"
     "([Limits], as Setup > Limits... keeps them) hold when they are on"},
    {"high", 0, "V", true,
     [](Parsing& p, const char* v) { return SetLimit(p, v, p.o.high, "--high"); },
     "the high limit, alike"},
    {"exit-on-limit", 0, nullptr, true, SetFlag<&LogOptions::exitOnLimit>,
     "stop at the first reading out of limits, with exit status 5 (that\n"
     "reading is written first)"},
    Paragraph("  At the end, stderr counts the samples and those out low and out high, when "
              "limits held.\n"),
    {"help", 'h', nullptr, false, Stop<LogParse::Help>, "this text"},
    {"version", 'V', nullptr, false, Stop<LogParse::Version>, "the version of the program"},
    Paragraph("\nPublishing (with or without --csv; each server has its own queue, and nothing "
              "waits for it):\n"),
    {"mqtt", 0, "URL", true,
     [](Parsing& p, const char* v) {
         // The target is parsed for the refusal's sake and dropped; the option keeps the URL as it
         // was written. A bad URL is thus told before a run begins.
         MqttTarget target;
         std::string why;
         if (!ParseMqttUrl(v, target, why))
             return Refuse(p, "--mqtt: " + why);
         p.o.mqttUrl = v;
         return true;
     },
     "publish every reading to an MQTT broker: mqtt://host[:port][/prefix]\n"
     "(port 1883) or mqtts://host[:port][/prefix] with TLS (port 8883), the\n"
     "prefix \"kelo\" by default. JSON on <prefix>/reading (QoS 1), the newest\n"
     "also retained on <prefix>/last; <prefix>/status is \"online\" while the\n"
     "logger runs and \"offline\" after it (the broker's will if it dies)"},
    {"mqtt-user", 0, "NAME", true, SetText<&LogOptions::mqttUser>, "the broker's user name"},
    {"mqtt-password-file", 0, "FILE", true, SetText<&LogOptions::mqttPasswordFile>,
     "the user's password, the file's one line; else $KELO_MQTT_PASSWORD"},
    {"mqtt-cafile", 0, "FILE", true, SetText<&LogOptions::mqttCaFile>,
     "with mqtts://, trust this CA file instead of the system's store"},
    {"influx", 0, "URL", true,
     [](Parsing& p, const char* v) {
         // As with --mqtt, a trial parse: its reason goes into the refusal, and the text itself is
         // stored.
         InfluxTarget target;
         std::string why;
         if (!ParseInfluxUrl(v, target, why))
             return Refuse(p, "--influx: " + why);
         p.o.influxUrl = v;
         return true;
     },
     "write every reading to InfluxDB in line protocol: 1.x as\n"
     "http://host:8086/?db=NAME[&rp=POLICY], 2.x as\n"
     "http://host:8086/?org=ORG&bucket=BUCKET (https:// for TLS)"},
    {"influx-token-file", 0, "FILE", true, SetText<&LogOptions::influxTokenFile>,
     "the API token (2.x), the file's one line; else $KELO_INFLUX_TOKEN"},
    {"influx-user", 0, "NAME", true, SetText<&LogOptions::influxUser>,
     "1.x: the user name for basic authentication"},
    {"influx-password-file", 0, "FILE", true, SetText<&LogOptions::influxPasswordFile>,
     "1.x: the user's password; else $KELO_INFLUX_PASSWORD"},
    {"tag", 't', "KEY=VALUE", true,
     [](Parsing& p, const char* v) {
         // ParseTag puts its reason into p.error, the same string that Refuse sets. The prefixed
         // text is built as a new string first, so the reason is not lost when p.error is
         // overwritten.
         std::pair<std::string, std::string> tag;
         if (!ParseTag(v, tag, p.error))
             return Refuse(p, "--tag: " + p.error);
         SetTag(p.o.tags, std::move(tag.first), std::move(tag.second));
         return true;
     },
     "a tag on every reading (repeatable): InfluxDB tags, \"tags\" in the JSON;\n"
     "bench is the host name unless given"},
    {"ha-discovery", 0, nullptr, true, SetFlag<&LogOptions::haDiscovery>,
     "announce the readings to Home Assistant (MQTT discovery, retained)"},
    {"queue", 0, "N", true,
     [](Parsing& p, const char* v) {
         // The bounds are std::size_t because T has to be the same for both bounds and
         // o.queueLimit. For an unsigned type from_chars takes no minus sign, so "-1" is refused
         // rather than wrapped to a huge number.
         return ParseWhole(v, std::size_t{1}, std::size_t{10000000}, p.o.queueLimit) ||
                Refuse(p, "--queue takes a whole number of readings, 1 to 10000000");
     },
     "readings each server's queue holds while it is away (default 10000);\n"
     "beyond that the oldest are dropped, counted and said on stderr"},
    {"away", 0, "S", true,
     [](Parsing& p, const char* v) {
         int n = 0;
         // 86400 seconds are one day.
         if (!ParseWhole(v, 1, 86400, n))
             return Refuse(p, "--away takes a whole number of seconds, 1 to 86400");
         p.o.awaySeconds = n;
         return true;
     },
     "say once on stderr when a server has been away S seconds (default 30),\n"
     "with the readings that wait, as the window's status bar does"},
    Paragraph(
        R"(  A password or token is never taken on the command line (every user sees it in ps) and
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
)"),
};

// What the options say of each other once all are read, in the order the refusals are said.
struct Check {
    // Returns true when the options contradict each other. A lambda without captures converts to
    // this pointer, so the table can be constexpr. Parsing is passed for what LogOptions does not
    // hold: the interval, ticks and live flags.
    bool (*refuses)(const LogOptions& o, const Parsing& p);
    const char* error;
};

// The first rule that applies is the one the user is told, so the order matters. "--from x --port
// 1" breaks both the second and the third rule, and is answered with the advice to add --csv.
constexpr Check kChecks[] = {
    {[](const LogOptions& o, const Parsing&) { return !o.device.empty() && o.port.has_value(); },
     "--device and --port exclude each other"},
    {[](const LogOptions& o, const Parsing&) { return !o.from.empty() && !o.csv; },
     "--from converts a log file to CSV: add --csv"},
    {[](const LogOptions& o, const Parsing& p) { return !o.from.empty() && p.live; },
     "--from reads a file; it takes no option of a live run"},
    {[](const LogOptions& o, const Parsing&) { return !o.date.empty() && o.from.empty(); },
     "--date goes with --from: a live run knows its dates"},
    {[](const LogOptions& o, const Parsing&) { return o.spreadsheet && !o.csv; },
     "--spreadsheet is a form of CSV: add --csv"},
    {[](const LogOptions& o, const Parsing&) { return o.haDiscovery && o.mqttUrl.empty(); },
     "--ha-discovery announces the readings of --mqtt: add --mqtt"},
    {[](const LogOptions& o, const Parsing&) { return o.low && o.high && *o.low > *o.high; },
     "--low is above --high"},
    {[](const LogOptions&, const Parsing& p) { return p.interval && p.ticks; },
     "--interval and --ticks exclude each other"},
    {[](const LogOptions& o, const Parsing&) {
         // A field counts as given when it is not empty. Without a broker's URL these values would
         // have no use, so they are refused rather than dropped in silence.
         return (!o.mqttUser.empty() || !o.mqttPasswordFile.empty() || !o.mqttCaFile.empty()) &&
                o.mqttUrl.empty();
     },
     "--mqtt-user, --mqtt-password-file and --mqtt-cafile go with --mqtt"},
    {[](const LogOptions& o, const Parsing&) {
         return (!o.influxTokenFile.empty() || !o.influxUser.empty() ||
                 !o.influxPasswordFile.empty()) &&
                o.influxUrl.empty();
     },
     "--influx-token-file, --influx-user and --influx-password-file go with --influx"},
    {[](const LogOptions& o, const Parsing&) {
         // A token and a user with a password are two ways to sign in, for 2.x and 1.x in the
         // help; a run takes one of them.
         return !o.influxTokenFile.empty() &&
                (!o.influxUser.empty() || !o.influxPasswordFile.empty());
     },
     "--influx-token-file excludes --influx-user and --influx-password-file"},
};

// Built on the first call and kept for the life of the program, so the option arrays that
// getopt_long reads stay in place during a parse.
const GetoptTable& Getopt() {
    static const GetoptTable table = [] {
        std::vector<GetoptRow> rows;
        // Paragraphs are passed along as well, so a row has the same number here as in
        // kLogOptions. ParseLogOptions relies on that when it indexes the array with RowOf's
        // result.
        for (const LogOption& row : kLogOptions)
            rows.push_back({row.name, row.letter, row.value != nullptr});
        return GetoptTable("+:", std::move(rows)); // nothing permuted; a missing value told as ':'
    }();
    return table;
}

// Abbreviations are refused: "--mqtt-password=..." must not pass for --mqtt-password-file and
// have its secret taken for a file name.
bool WrittenInFull(std::string_view given, const LogOption& row, std::string& error) {
    // Drops the two dashes, or less when the text is shorter, since remove_prefix must not go past
    // the end. Cutting at '=' then leaves the name: "--port=2" becomes "port" and passes,
    // "--mqtt-password=x" becomes "mqtt-password", which is not the row's "mqtt-password-file".
    given.remove_prefix(std::min<std::size_t>(2, given.size()));
    given = given.substr(0, given.find('='));
    if (given == row.name)
        return true;
    // The text has been cut at '=' by now, so a value typed after it does not appear in the
    // message.
    error = "unknown option --" + EchoText(given) + " (options are written in full)";
    return false;
}

// The help's lines of a row: the option's names, its description from kHelpColumn on.
constexpr std::size_t kHelpColumn = 20;

// A paragraph comes back as it is, with its own line breaks. An option becomes two blanks, the
// short form if it has one, the long name and the value's name, followed by the indented
// description.
std::string HelpOf(const LogOption& row) {
    if (!row.name)
        return row.help;
    std::string text = "  ";
    if (row.letter)
        text += std::string{'-', row.letter, ',', ' '};
    text += std::string("--") + row.name;
    if (row.value)
        text += std::string(" ") + row.value;
    const std::string indent(kHelpColumn, ' ');
    // At least one blank separates the names from the description. "  -d, --device PATH" is 19
    // characters long and gets one blank; "  -f, --from FILE --csv" has 23, so its description
    // starts on the next line, at the same column.
    text += text.size() < kHelpColumn ? std::string(kHelpColumn - text.size(), ' ') : "\n" + indent;
    // A line break in the description is followed by the indent, so table texts are written
    // without one. Extra blanks in a text are kept, as --port's are.
    for (const char* c = row.help; *c; ++c)
        text += *c == '\n' ? "\n" + indent : std::string(1, *c);
    return text + "\n";
}

} // namespace

// Whole seconds are written in s, other times in ms: 250 gives "250ms", 1000 gives "1s" and 1500
// would give "1500ms".
std::string IntervalName(std::chrono::milliseconds time) {
    const auto ms = time.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + "s" : std::to_string(ms) + "ms";
}

// Compares with the names that IntervalName makes, so what it accepts follows kSamplingIntervals.
// The refusal text and the help of --interval list the names by hand and have to be kept in step
// with that table.
std::optional<int> IntervalTicks(const std::string& name) {
    for (const SamplingInterval& i : kSamplingIntervals)
        if (name == IntervalName(i.time))
            return i.ticks;
    return std::nullopt;
}

// Options are written into o as they are read, so o may be partly filled when the result is not
// Run. getopt keeps its position in global variables, so two parses must not run at the same time.
LogParse ParseLogOptions(int argc, char** argv, LogOptions& o, std::string& error) {
    const GetoptTable& table = Getopt();
    // 0, not 1: glibc then also forgets where it was inside a cluster of short options, which
    // would point into the arguments of an earlier call.
    optind = 0;
    // Keeps getopt from printing its own messages; the refusal goes to the caller through error
    // instead.
    opterr = 0;
    Parsing p{o, error};
    // Nothing is permuted, so the element at `at` is the option itself.
    int at = 1;     // the element that the next option starts at
    int index = -1; // set by getopt to a long option it read
    for (int c;
         (c = getopt_long(argc, argv, table.ShortOptions(), table.LongOptions(), &index)) != -1;) {
        // getopt returns '?' for an option it does not know and ':' for a missing value, the
        // latter because the short options begin with "+:".
        if (c == '?' || c == ':') {
            error = GetoptRefusal(c, argc, argv);
            return LogParse::Error;
        }
        // A negative row would index before the start of kLogOptions, so it is refused like an
        // unknown option.
        const int r = table.RowOf(c);
        if (r < 0) {
            error = GetoptRefusal('?', argc, argv);
            return LogParse::Error;
        }
        const LogOption* row = &kLogOptions[r];
        // An index of 0 or more means a long option, the one kind that getopt lets the user
        // abbreviate. This runs before take, so an abbreviated option has no effect on the
        // options.
        if (index >= 0 && at < argc && !WrittenInFull(argv[at], *row, error))
            return LogParse::Error;
        // getopt has moved optind past the option and its value. With "--port 2 --csv", at is 1
        // for --port, then optind is 3 and at points to --csv. Inside a cluster of short options
        // it may stay on the same element, which does no harm as those skip the check above.
        at = optind;
        // getopt sets index for long options and leaves it alone for short ones. Without the
        // reset, a short option after a long one would be checked as if it were long, and refused.
        index = -1;
        // Gathered over the whole line, so --from refuses a live option whether it comes before or
        // after it.
        p.live = p.live || row->live;
        // optarg is null for an option without a value. On false, p.end is Help or Version after
        // Stop, and Error after Refuse, which has also set the error text.
        if (!row->take(p, optarg))
            return p.end;
    }
    // Parsing ends at the first element that is not an option, so in "kelo-log a.kvd --csv" the
    // argument a.kvd is refused and --csv is not read.
    if (optind < argc) {
        error = "unexpected argument " + EchoText(argv[optind]);
        return LogParse::Error;
    }
    // Reached once the whole line has been read; a check may thus look at options in whatever
    // order they came.
    for (const Check& check : kChecks) {
        if (check.refuses(o, p)) {
            error = check.error;
            return LogParse::Error;
        }
    }
    return LogParse::Run;
}

namespace {

// The file when one is named, else the environment variable; empty when neither is there.
bool ReadSecret(const std::string& file, const char* variable, std::string& secret,
                std::string& error, std::vector<std::string>& warnings) {
    // A named file takes precedence: when it cannot be read the call fails, and the variable is
    // not tried in its place.
    if (!file.empty()) {
        std::string warning;
        if (!ReadSecretFile(file, secret, error, warning))
            return false;
        // A warning does not stop the run. It is collected for the caller, who decides how to show
        // it.
        if (!warning.empty())
            warnings.push_back(warning);
        return true;
    }
    // getenv returns null for a variable that is not set, and a std::string must not be made from
    // null. Unset and empty therefore give the same empty secret.
    const char* env = std::getenv(variable);
    secret = env ? env : "";
    return true;
}

} // namespace

// Expects options that ParseLogOptions has accepted. On false, error holds the reason and s may be
// partly filled.
bool ReadLogSecrets(const LogOptions& o, LogSecrets& s, std::string& error,
                    std::vector<std::string>& warnings) {
    // Clears what an earlier call may have left, so a secret that is not read below is empty.
    s = LogSecrets();
    // Without a broker's URL neither the file nor the variable is looked at, so a password left in
    // the environment has no effect on a run that does not publish.
    if (!o.mqttUrl.empty() &&
        !ReadSecret(o.mqttPasswordFile, "KELO_MQTT_PASSWORD", s.mqttPassword, error, warnings))
        return false;
    if (!o.influxUrl.empty()) {
        if (!ReadSecret(o.influxTokenFile, "KELO_INFLUX_TOKEN", s.influxToken, error, warnings))
            return false;
        // The password is read when there is a user to go with it. $KELO_INFLUX_PASSWORD without
        // --influx-user is thus ignored, while a password file without a user was asked for by
        // name and is refused below.
        if (!o.influxUser.empty() && !ReadSecret(o.influxPasswordFile, "KELO_INFLUX_PASSWORD",
                                                 s.influxPassword, error, warnings))
            return false;
        if (o.influxUser.empty() && !o.influxPasswordFile.empty()) {
            error = "--influx-password-file needs --influx-user";
            return false;
        }
    }
    // Tested on the secret itself, so a password from the environment needs a user name just as
    // one from a file does.
    if (!s.mqttPassword.empty() && o.mqttUser.empty()) {
        error = "an MQTT password needs --mqtt-user";
        return false;
    }
    return true;
}

// Joins the rows in table order, so a new row in kLogOptions appears in the help without a change
// here.
std::string LogUsageText() {
    std::string text;
    for (const LogOption& row : kLogOptions)
        text += HelpOf(row);
    return text;
}

} // namespace kelolog
