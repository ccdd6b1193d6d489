#include "meter_options.h"

#include "meter_script.h"

#include "platform/echo_text.h"
#include "platform/getopt_table.h"
#include "platform/tool_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace kelosim {

namespace {

bool ParseNumber(const char* text, double low, double high, double& out) {
    std::string_view s(text);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= low && out <= high;
}

bool ParseWhole(const char* text, long low, long high, long& out) {
    std::string_view s(text);
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && out >= low && out <= high;
}

// The options read so far, and the parts of the signal that are laid over the first function's
// own once the whole line is read.
struct Parsing {
    Options& o;
    std::string& error;
    std::optional<SignalShape> shape;
    std::optional<double> center, amplitude, period, noise;

    ParseResult Refuse(std::string what) {
        error = std::move(what);
        return ParseResult::Error;
    }
};

constexpr ParseResult kGoOn = ParseResult::Run;

template <typename Out>
ParseResult Number(Parsing& p, const char* arg, double low, double high, const char* refusal,
                   Out& out) {
    double d = 0;
    if (!ParseNumber(arg, low, high, d))
        return p.Refuse(refusal);
    out = d;
    return kGoOn;
}

template <typename Out>
ParseResult Whole(Parsing& p, const char* arg, long low, long high, const char* refusal, Out& out) {
    long n = 0;
    if (!ParseWhole(arg, low, high, n))
        return p.Refuse(refusal);
    out = static_cast<Out>(n);
    return kGoOn;
}

template <typename Field, typename Value> ParseResult Set(Field& field, const Value& value) {
    field = value;
    return kGoOn;
}

ParseResult Prefix(Parsing& p, std::string_view text) {
    if (text.size() > 1 ||
        (text.size() == 1 && std::string_view("KMmnu").find(text[0]) == std::string_view::npos))
        return p.Refuse("--prefix takes K, M, m, n, u or an empty text");
    p.o.prefix = text.empty() ? ' ' : text[0];
    return kGoOn;
}

ParseResult Shape(Parsing& p, std::string_view name) {
    if (name == "sine")
        p.shape = SignalShape::Sine;
    else if (name == "walk")
        p.shape = SignalShape::Walk;
    else if (name == "constant")
        p.shape = SignalShape::Constant;
    else
        return p.Refuse("--signal takes sine, walk or constant");
    return kGoOn;
}

// Reads the value of its option (null for an option without one) into the options.
using Handler = ParseResult (*)(const char* arg, Parsing& p);

struct OptionRow {
    const char* name;
    char letter; // the short option, as kelo-log has it where both have one; 0 for none
    bool takesValue;
    Handler handle;
};

// In the order getopt_long is given them.
const OptionRow kOptionRows[] = {
    // An empty name would quietly mean a pseudo-terminal without a link, or a new one.
    {"pty", 0, true,
     [](const char* arg, Parsing& p) {
         if (!*arg)
             return p.Refuse("--pty takes the name of the link to make (without --pty the "
                             "pseudo-terminal gets none)");
         p.o.link = arg;
         return kGoOn;
     }},
    {"device", 'd', true,
     [](const char* arg, Parsing& p) {
         if (!*arg)
             return p.Refuse("--device takes the path of a serial device (without --device a "
                             "new pseudo-terminal is made)");
         p.o.device = arg;
         return kGoOn;
     }},
    {"function", 'f', true,
     [](const char* arg, Parsing& p) {
         if (std::string_view(arg).size() != 1 || arg[0] < 'A' || arg[0] > 'T')
             return p.Refuse("--function takes one letter A..T");
         p.o.schedule = {{arg[0], 0}};
         return kGoOn;
     }},
    {"schedule", 0, true,
     [](const char* arg, Parsing& p) {
         return ParseSchedule(arg, p.o.schedule, p.error) ? kGoOn : ParseResult::Error;
     }},
    {"value", 0, true, [](const char* arg, Parsing& p) { return Set(p.o.value, arg); }},
    {"prefix", 0, true, [](const char* arg, Parsing& p) { return Prefix(p, arg); }},
    {"unit", 0, true, [](const char* arg, Parsing& p) { return Set(p.o.unit, arg); }},
    {"ac", 0, false, [](const char*, Parsing& p) { return Set(p.o.ac, true); }},
    {"dc", 0, false, [](const char*, Parsing& p) { return Set(p.o.ac, false); }},
    {"aux", 0, true, [](const char* arg, Parsing& p) { return Set(p.o.auxValue, arg); }},
    {"aux-unit", 0, true, [](const char* arg, Parsing& p) { return Set(p.o.auxUnit, arg); }},
    {"aux-ac", 0, false, [](const char*, Parsing& p) { return Set(p.o.auxAc, true); }},
    {"signal", 0, true, [](const char* arg, Parsing& p) { return Shape(p, arg); }},
    {"center", 0, true,
     [](const char* arg, Parsing& p) {
         return Number(p, arg, -1e12, 1e12, "--center takes a number", p.center);
     }},
    {"amplitude", 0, true,
     [](const char* arg, Parsing& p) {
         return Number(p, arg, 0, 1e12, "--amplitude takes a number of 0 or more", p.amplitude);
     }},
    {"period", 0, true,
     [](const char* arg, Parsing& p) {
         return Number(p, arg, 0, 1e12, "--period takes a number of 0 or more", p.period);
     }},
    {"noise", 0, true,
     [](const char* arg, Parsing& p) {
         return Number(p, arg, 0, 1e12, "--noise takes a number of 0 or more", p.noise);
     }},
    {"rate", 'r', true,
     [](const char* arg, Parsing& p) {
         return Number(p, arg, 0.01, 1000, "--rate takes frames a second, 0.01 to 1000", p.o.rate);
     }},
    {"garbage", 0, true,
     [](const char* arg, Parsing& p) {
         return Number(p, arg, 0, 1, "--garbage takes a chance from 0 to 1", p.o.garbage);
     }},
    {"malformed", 0, true,
     [](const char* arg, Parsing& p) {
         return Number(p, arg, 0, 1, "--malformed takes a chance from 0 to 1", p.o.malformed);
     }},
    {"dump-after", 0, true,
     [](const char* arg, Parsing& p) {
         return Number(p, arg, 0, 1e7, "--dump-after takes seconds, 0 or more", p.o.dumpAfter);
     }},
    {"dump-file", 0, true, [](const char* arg, Parsing& p) { return Set(p.o.dumpFile, arg); }},
    {"script", 0, true, [](const char* arg, Parsing& p) { return Set(p.o.scriptFile, arg); }},
    {"loop", 0, false, [](const char*, Parsing& p) { return Set(p.o.loop, true); }},
    {"seconds", 's', true,
     [](const char* arg, Parsing& p) {
         return Number(p, arg, 0.001, 1e9, "--seconds takes a positive number", p.o.seconds);
     }},
    {"count", 'n', true,
     [](const char* arg, Parsing& p) {
         return Whole(p, arg, 1, 1L << 40, "--count takes a positive whole number", p.o.count);
     }},
    {"seed", 0, true,
     [](const char* arg, Parsing& p) {
         return Whole(p, arg, 0, 1L << 62, "--seed takes a whole number, 0 or more", p.o.seed);
     }},
    {"quiet", 'q', false, [](const char*, Parsing& p) { return Set(p.o.quiet, true); }},
    {"help", 'h', false, [](const char*, Parsing&) { return ParseResult::Help; }},
    {"version", 'V', false, [](const char*, Parsing&) { return ParseResult::Version; }},
};

// ':' first: a missing value is told apart from an unknown option.
const GetoptTable& Getopt() {
    static const GetoptTable table = [] {
        std::vector<GetoptRow> rows;
        for (const OptionRow& row : kOptionRows)
            rows.push_back({row.name, row.letter, row.takesValue});
        return GetoptTable(":", std::move(rows));
    }();
    return table;
}

// What is not given keeps the first function's own signal.
void LaySignal(Parsing& p) {
    if (!p.shape && !p.center && !p.amplitude && !p.period && !p.noise)
        return;
    SignalParams signal = DefaultSetup(p.o.schedule.front().function).signal;
    signal.shape = p.shape.value_or(signal.shape);
    signal.center = p.center.value_or(signal.center);
    signal.amplitude = p.amplitude.value_or(signal.amplitude);
    signal.period = p.period.value_or(signal.period);
    signal.noise = p.noise.value_or(signal.noise);
    p.o.signal = signal;
}

// What only the whole line shows.
ParseResult CheckWholeLine(int argc, char** argv, Parsing& p) {
    if (optind < argc)
        return p.Refuse("unexpected argument " + EchoText(argv[optind]));
    if (!p.o.link.empty() && !p.o.device.empty())
        return p.Refuse("--pty and --device exclude each other");
    LaySignal(p);
    // Every schedule entry must make frames the meter could send.
    for (const ScheduleEntry& e : p.o.schedule) {
        try {
            ReadingSource(SetupFor(p.o, e.function), p.o.seed).FrameAt(0);
        } catch (const std::exception& ex) {
            return p.Refuse(std::string("function ") + e.function + ": " + ex.what());
        }
    }
    return ParseResult::Run;
}

// A prefix alone pins the range to it.
void PinRange(ReadingSetup& s, char prefix, bool signalGiven) {
    std::vector<Range> ranges;
    for (const Range& r : s.ranges)
        if (r.prefix == prefix)
            ranges.push_back(r);
    if (ranges.empty())
        ranges.push_back(Range{prefix, 3});
    s.ranges = ranges;
    if (signalGiven || s.signal.center == 0)
        return;
    // The function's own signal would sit outside the pinned range and read as over range
    // throughout; it is moved to some 40 % of the highest range's full scale.
    const Range& top =
        *std::min_element(ranges.begin(), ranges.end(),
                          [](const Range& a, const Range& b) { return a.decimals < b.decimals; });
    const double fullScale = 3999.0 / std::pow(10.0, top.decimals) * PrefixFactor(top.prefix);
    const double k = 0.4 * fullScale / std::fabs(s.signal.center);
    s.signal.center *= k;
    s.signal.amplitude *= k;
    s.signal.noise *= k;
}

constexpr char kUsage[] = R"(Usage: kelo-meter [OPTION]...
Plays the meter at the other end of the serial cable: sends 26-character frames at the pace of
a 9600 baud 8N1 line, as the meter sends the content of its display.

Where the bytes go (default: a new pseudo-terminal; its path is printed on the first line):
  --pty LINK          also make LINK a symlink to the new pseudo-terminal (removed at exit)
  -d, --device PATH   send into an existing serial device (e.g. a USB adapter looped to the
                      PC's port) instead
What the meter shows:
  -f, --function L    function letter A..T (default B, DCV); each has a realistic signal
  --schedule LIST     switch functions in turn, e.g. "B:5,A:5,E:10" (letter:seconds, cycled);
                      an untimed last entry, as in "B:5,E", stays on for good
  --value TEXT        fixed main value text, up to 6 characters (e.g. " 1.234", "-12.34")
  --prefix C          unit prefix K, M, m, n or u (empty: none); with no --value it fixes the
                      range to that prefix
  --unit UNIT         main unit, up to 3 characters (e.g. VDC, VAC, OHM)
  --ac, --dc          light or clear the main AC indicator
  --aux TEXT          fixed auxiliary value text (up to 6 characters)
  --aux-unit UNIT     auxiliary unit, up to 4 characters, prefix first (e.g. " Hz ", "kHz ")
  --aux-ac            light the auxiliary AC indicator
  --signal SHAPE      sine, walk or constant (default: the function's own)
  --center X, --amplitude X, --period S, --noise X
                      shape of the signal in base units (volts, ohms...) and seconds
Line trouble:
  --garbage P         chance (0..1) of junk bytes before each frame
  --malformed P       chance (0..1) that a frame is damaged (bad character, cut off, or an
                      unknown function letter)
Dump (one frame: STX, 'Z', a 1022-byte memory image):
  --dump-after S      send a dump S seconds after the start
  --dump-file FILE    the image to send: 1022 bytes, or 1024 starting with STX 'Z'
                      (default: a built-in logic capture)
  A dump is also sent on SIGUSR1, on the key 'd' (terminal) or a line "dump" on stdin.
Timing and ending:
  -r, --rate N        N frames a second (default: back to back, about 37 a second)
  -s, --seconds S     stop after S seconds
  -n, --count N       stop after N frames
  --script FILE       play a file of scripted frames instead (format below; - for stdin)
  --loop              play the script again and again
  --seed N            seed of the signal and trouble generators (default 1)
  -q, --quiet         no progress messages on stderr
  -h, --help          this text
  -V, --version       the version of the program
'q' (terminal), a line "quit", Ctrl+C or SIGTERM stop it. Exit status: 0 done, 1 the line
could not be opened, 2 bad options or script.

)";

} // namespace

std::size_t ScheduleIndex(const std::vector<ScheduleEntry>& schedule, double t) {
    double cycle = 0;
    for (const auto& entry : schedule)
        cycle += entry.seconds;
    if (schedule.size() <= 1 || cycle <= 0)
        return 0;
    // An untimed last entry holds for good; otherwise the schedule repeats.
    double at = schedule.back().seconds > 0 ? std::fmod(t, cycle) : t;
    for (std::size_t i = 0; i + 1 < schedule.size(); ++i) {
        if (at < schedule[i].seconds)
            return i;
        at -= schedule[i].seconds;
    }
    return schedule.size() - 1;
}

bool ParseSchedule(const std::string& text, std::vector<ScheduleEntry>& out, std::string& error) {
    std::vector<ScheduleEntry> entries;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        ScheduleEntry e;
        if (item.empty() || item[0] < 'A' || item[0] > 'T') {
            error = "schedule entry '" + item + "' must start with a function letter A..T";
            return false;
        }
        e.function = item[0];
        if (item.size() > 1) {
            if (item[1] != ':' || !ParseNumber(item.c_str() + 2, 0.05, 1e6, e.seconds)) {
                error = "schedule entry '" + item + "' must be LETTER:SECONDS (0.05 and up)";
                return false;
            }
        } else if (!in.eof()) {
            error = "schedule entry '" + item + "' needs :SECONDS (only the last may omit it)";
            return false;
        }
        entries.push_back(e);
    }
    if (entries.empty()) {
        error = "the schedule is empty";
        return false;
    }
    out = std::move(entries);
    return true;
}

ReadingSetup SetupFor(const Options& o, char function) {
    ReadingSetup s = DefaultSetup(function);
    if (o.ac)
        s.ac = *o.ac;
    if (o.unit)
        s.unit = *o.unit;
    if (o.value) {
        s.fixedValue = true;
        s.value = *o.value;
        s.prefix = o.prefix.value_or(' ');
    } else if (o.prefix) {
        PinRange(s, *o.prefix, o.signal.has_value());
    }
    if (o.signal)
        s.signal = *o.signal;
    if (o.auxValue || o.auxUnit) {
        s.fixedAux = true;
        s.auxValue = o.auxValue.value_or("");
        s.auxUnit = o.auxUnit.value_or("");
    }
    if (o.auxAc)
        s.auxAc = *o.auxAc;
    return s;
}

ParseResult ParseOptions(int argc, char** argv, Options& o, std::string& error) {
    // 0, not 1: glibc then also forgets where it was inside a cluster of short options, which
    // would point into the arguments of an earlier call.
    optind = 0;
    opterr = 0;
    Parsing p{o, error, {}, {}, {}, {}, {}};
    int c;
    const GetoptTable& table = Getopt();
    while ((c = getopt_long(argc, argv, table.ShortOptions(), table.LongOptions(), nullptr)) !=
           -1) {
        const int row = table.RowOf(c);
        if (row < 0)
            return p.Refuse(GetoptRefusal(c == ':' ? ':' : '?', argc, argv));
        if (const ParseResult r = kOptionRows[row].handle(optarg, p); r != kGoOn)
            return r;
    }
    return CheckWholeLine(argc, argv, p);
}

std::string RunSummary(long frames, std::size_t bytesSent, std::size_t bytesUnread) {
    auto count = [](auto n, const char* one) {
        return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    std::string text = "sent " + count(frames, "frame") + " (" + count(bytesSent, "byte") + ")";
    if (bytesUnread > 0)
        text += "; " + count(bytesUnread, "byte") +
                " of them passed while nothing was reading the line, as on a real cable";
    return text;
}

std::string DumpFrame(const Options& o) {
    if (o.dumpFile.empty()) {
        auto image = DefaultDumpImage();
        return ComposeDumpFrame(image);
    }
    std::string bytes, error;
    if (!ReadToolInput(o.dumpFile, bytes, error))
        throw std::runtime_error(error);
    if (bytes.size() == kDumpFrameLength && bytes[0] == kStx && bytes[1] == kDumpLetter)
        return bytes;
    if (bytes.size() != kDumpImageLength)
        throw std::runtime_error(o.dumpFile + " has " + std::to_string(bytes.size()) +
                                 " bytes; a dump image has 1022 (or 1024 starting STX 'Z')");
    std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
    return ComposeDumpFrame(image);
}

std::string UsageText() {
    return kUsage + std::string(ScriptFormatHelp());
}

} // namespace kelosim
