#include "meter_options.h"

#include "meter_script.h"

#include "platform/echo_text.h"
#include "platform/tool_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <getopt.h>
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

enum OptionId {
    kPty = 1000,
    kDevice,
    kFunction,
    kSchedule,
    kValue,
    kPrefix,
    kUnit,
    kAc,
    kDc,
    kAux,
    kAuxUnit,
    kAuxAc,
    kSignal,
    kCenter,
    kAmplitude,
    kPeriod,
    kNoise,
    kRate,
    kGarbage,
    kMalformed,
    kDumpAfter,
    kDumpFile,
    kScript,
    kLoop,
    kSeconds,
    kCount,
    kSeed,
    kQuiet,
    kHelp,
    kVersion,
};

const option kLongOptions[] = {
    {"pty", required_argument, nullptr, kPty},
    {"device", required_argument, nullptr, kDevice},
    {"function", required_argument, nullptr, kFunction},
    {"schedule", required_argument, nullptr, kSchedule},
    {"value", required_argument, nullptr, kValue},
    {"prefix", required_argument, nullptr, kPrefix},
    {"unit", required_argument, nullptr, kUnit},
    {"ac", no_argument, nullptr, kAc},
    {"dc", no_argument, nullptr, kDc},
    {"aux", required_argument, nullptr, kAux},
    {"aux-unit", required_argument, nullptr, kAuxUnit},
    {"aux-ac", no_argument, nullptr, kAuxAc},
    {"signal", required_argument, nullptr, kSignal},
    {"center", required_argument, nullptr, kCenter},
    {"amplitude", required_argument, nullptr, kAmplitude},
    {"period", required_argument, nullptr, kPeriod},
    {"noise", required_argument, nullptr, kNoise},
    {"rate", required_argument, nullptr, kRate},
    {"garbage", required_argument, nullptr, kGarbage},
    {"malformed", required_argument, nullptr, kMalformed},
    {"dump-after", required_argument, nullptr, kDumpAfter},
    {"dump-file", required_argument, nullptr, kDumpFile},
    {"script", required_argument, nullptr, kScript},
    {"loop", no_argument, nullptr, kLoop},
    {"seconds", required_argument, nullptr, kSeconds},
    {"count", required_argument, nullptr, kCount},
    {"seed", required_argument, nullptr, kSeed},
    {"quiet", no_argument, nullptr, kQuiet},
    {"help", no_argument, nullptr, kHelp},
    {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// The short options of the common long ones, as kelo-log has them where both have one.
constexpr char kShortOptions[] = ":hVd:f:n:s:r:q";
constexpr std::pair<char, int> kShortToLong[] = {
    {'d', kDevice}, {'f', kFunction}, {'n', kCount},   {'s', kSeconds},
    {'r', kRate},   {'q', kQuiet},    {'V', kVersion}, {'h', kHelp},
};

int LongOf(int c) {
    for (const auto& [letter, id] : kShortToLong)
        if (c == letter)
            return id;
    return c;
}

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
        // A prefix alone pins the range to it.
        std::vector<Range> ranges;
        for (const Range& r : s.ranges)
            if (r.prefix == *o.prefix)
                ranges.push_back(r);
        if (ranges.empty())
            ranges.push_back(Range{*o.prefix, 3});
        s.ranges = ranges;
        if (!o.signal) {
            // The function's own signal would sit outside the pinned range and read as over
            // range throughout; it is moved to some 40 % of the highest range's full scale.
            const Range& top =
                *std::min_element(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
                    return a.decimals < b.decimals;
                });
            const double fullScale =
                3999.0 / std::pow(10.0, top.decimals) * PrefixFactor(top.prefix);
            if (s.signal.center != 0) {
                const double k = 0.4 * fullScale / std::fabs(s.signal.center);
                s.signal.center *= k;
                s.signal.amplitude *= k;
                s.signal.noise *= k;
            }
        }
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
    std::optional<SignalShape> shape;
    std::optional<double> center, amplitude, period, noise;
    auto bad = [&error](const std::string& what) {
        error = what;
        return ParseResult::Error;
    };
    int c;
    while ((c = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr)) != -1) {
        if (c == '?' || c == ':')
            return bad(GetoptRefusal(c, argc, argv));
        c = LongOf(c);
        double d = 0;
        long n = 0;
        const char* arg = optarg;
        switch (c) {
        // An empty name would quietly mean a pseudo-terminal without a link, or a new one.
        case kPty:
            if (!*arg)
                return bad("--pty takes the name of the link to make (without --pty the "
                           "pseudo-terminal gets none)");
            o.link = arg;
            break;
        case kDevice:
            if (!*arg)
                return bad("--device takes the path of a serial device (without --device a new "
                           "pseudo-terminal is made)");
            o.device = arg;
            break;
        case kFunction:
            if (std::string_view(arg).size() != 1 || arg[0] < 'A' || arg[0] > 'T')
                return bad("--function takes one letter A..T");
            o.schedule = {{arg[0], 0}};
            break;
        case kSchedule:
            if (!ParseSchedule(arg, o.schedule, error))
                return ParseResult::Error;
            break;
        case kValue:
            o.value = arg;
            break;
        case kPrefix: {
            std::string_view p(arg);
            if (p.size() > 1 ||
                (p.size() == 1 && std::string_view("KMmnu").find(p[0]) == std::string_view::npos))
                return bad("--prefix takes K, M, m, n, u or an empty text");
            o.prefix = p.empty() ? ' ' : p[0];
            break;
        }
        case kUnit:
            o.unit = arg;
            break;
        case kAc:
            o.ac = true;
            break;
        case kDc:
            o.ac = false;
            break;
        case kAux:
            o.auxValue = arg;
            break;
        case kAuxUnit:
            o.auxUnit = arg;
            break;
        case kAuxAc:
            o.auxAc = true;
            break;
        case kSignal:
            if (std::string_view(arg) == "sine")
                shape = SignalShape::Sine;
            else if (std::string_view(arg) == "walk")
                shape = SignalShape::Walk;
            else if (std::string_view(arg) == "constant")
                shape = SignalShape::Constant;
            else
                return bad("--signal takes sine, walk or constant");
            break;
        case kCenter:
        case kAmplitude:
        case kPeriod:
        case kNoise:
            if (!ParseNumber(arg, c == kCenter ? -1e12 : 0, 1e12, d))
                return bad(std::string("--") + kLongOptions[c - kPty].name + " takes a number" +
                           (c == kCenter ? "" : " of 0 or more"));
            (c == kCenter      ? center
             : c == kAmplitude ? amplitude
             : c == kPeriod    ? period
                               : noise) = d;
            break;
        case kRate:
            if (!ParseNumber(arg, 0.01, 1000, d))
                return bad("--rate takes frames a second, 0.01 to 1000");
            o.rate = d;
            break;
        case kGarbage:
        case kMalformed:
            if (!ParseNumber(arg, 0, 1, d))
                return bad(std::string("--") + kLongOptions[c - kPty].name +
                           " takes a chance from 0 to 1");
            (c == kGarbage ? o.garbage : o.malformed) = d;
            break;
        case kDumpAfter:
            if (!ParseNumber(arg, 0, 1e7, d))
                return bad("--dump-after takes seconds, 0 or more");
            o.dumpAfter = d;
            break;
        case kDumpFile:
            o.dumpFile = arg;
            break;
        case kScript:
            o.scriptFile = arg;
            break;
        case kLoop:
            o.loop = true;
            break;
        case kSeconds:
            if (!ParseNumber(arg, 0.001, 1e9, d))
                return bad("--seconds takes a positive number");
            o.seconds = d;
            break;
        case kCount:
            if (!ParseWhole(arg, 1, 1L << 40, n))
                return bad("--count takes a positive whole number");
            o.count = n;
            break;
        case kSeed:
            if (!ParseWhole(arg, 0, (1L << 62), n))
                return bad("--seed takes a whole number, 0 or more");
            o.seed = static_cast<std::uint64_t>(n);
            break;
        case kQuiet:
            o.quiet = true;
            break;
        case kHelp:
            return ParseResult::Help;
        case kVersion:
            return ParseResult::Version;
        default:
            return bad(GetoptRefusal('?', argc, argv));
        }
    }
    if (optind < argc)
        return bad("unexpected argument " + EchoText(argv[optind]));
    if (!o.link.empty() && !o.device.empty())
        return bad("--pty and --device exclude each other");
    if (shape || center || amplitude || period || noise) {
        // What is not given keeps the first function's own signal.
        SignalParams signal = DefaultSetup(o.schedule.front().function).signal;
        signal.shape = shape.value_or(signal.shape);
        signal.center = center.value_or(signal.center);
        signal.amplitude = amplitude.value_or(signal.amplitude);
        signal.period = period.value_or(signal.period);
        signal.noise = noise.value_or(signal.noise);
        o.signal = signal;
    }
    // Every schedule entry must make frames the meter could send.
    for (const ScheduleEntry& e : o.schedule) {
        try {
            ReadingSource(SetupFor(o, e.function), o.seed).FrameAt(0);
        } catch (const std::exception& ex) {
            error = std::string("function ") + e.function + ": " + ex.what();
            return ParseResult::Error;
        }
    }
    return ParseResult::Run;
}

bool ReadWholeFile(const std::string& path, std::string& out, std::string& error) {
    return ReadToolInput(path, out, error);
}

std::string RunSummary(long frames, std::size_t BytesSent, std::size_t bytesUnread) {
    auto count = [](auto n, const char* one) {
        return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
    };
    std::string text = "sent " + count(frames, "frame") + " (" + count(BytesSent, "byte") + ")";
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
    if (!ReadWholeFile(o.dumpFile, bytes, error))
        throw std::runtime_error(error);
    if (bytes.size() == kDumpFrameLength && bytes[0] == kStx && bytes[1] == kDumpLetter)
        return bytes;
    if (bytes.size() != kDumpImageLength)
        throw std::runtime_error(o.dumpFile + " has " + std::to_string(bytes.size()) +
                                 " bytes; a dump image has 1022 (or 1024 starting STX 'Z')");
    std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
    return ComposeDumpFrame(image);
}

} // namespace kelosim

namespace kelosim {

std::string UsageText() {
    std::string text = R"(Usage: kelo-meter [OPTION]...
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
    text += ScriptFormatHelp();
    return text;
}

} // namespace kelosim
