/*
 * Checks how command lines become Options and how the tool's texts and frames follow from them.
 * Parse runs the real option parser on a made-up argument list; the tests then look at the filled
 * Options, at the reason given for a refusal, or at the frames that SetupFor and ReadingSource
 * build from the parsed values. RunSummary, UsageText, DumpFrame and ScheduleIndex are called
 * directly. The tests share no state: each makes its own Options, and the dump test writes its
 * input files into the test temp directory.
 */
#include "meter_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

using namespace kelosim;

namespace {

// Takes the list by value because argv needs writable characters: the pointers go into this local
// copy, which lives until ParseOptions has returned.
ParseResult Parse(std::vector<std::string> args, Options& o, std::string& error) {
    // The program name takes slot 0, as in a real argv. It has to go in before the pointers are
    // taken, since inserting moves the strings.
    args.insert(args.begin(), "kelo-meter");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // argv[argc] is null by convention, so the terminator is added to the array but left out of
    // the count, which comes from args.
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(args.size()), argv.data(), o, error);
}

TEST(MeterOptions, SchedulesAndFixedFields) {
    Options o;
    std::string error;
    ASSERT_EQ(Parse({"--schedule", "B:5,A:2.5,E", "--seed", "9", "--garbage", "0.25", "--pty",
                     "/tmp/x", "--count", "10"},
                    o, error),
              ParseResult::Run)
        << error;
    // An entry without seconds is stored with 0, which ScheduleIndex treats as "stay here":
    // "B:5,A:2.5,E" holds B for 5 s, A for 2.5 s and then E.
    EXPECT_EQ(o.schedule, (std::vector<ScheduleEntry>{{'B', 5}, {'A', 2.5}, {'E', 0}}));
    EXPECT_EQ(o.seed, 9u);
    EXPECT_EQ(o.garbage, 0.25);
    EXPECT_EQ(o.link, "/tmp/x");
    EXPECT_EQ(o.count, 10);

    Options fixed;
    ASSERT_EQ(Parse({"--function", "E", "--value", "12.34", "--prefix", "K", "--unit", "OHM"},
                    fixed, error),
              ParseResult::Run)
        << error;
    ReadingSource source(SetupFor(fixed, 'E'), 1);
    // The value field is six characters wide, so the five of "12.34" get a leading blank.
    EXPECT_EQ(source.FrameAt(0), ComposeFrame('E', false, " 12.34", 'K', "OHM"));
    // A fixed value does not vary with time, so the frame at 5 s equals the one at 0 s byte for
    // byte.
    EXPECT_EQ(source.FrameAt(5), source.FrameAt(0));
}

TEST(MeterOptions, BadOptionsAreRefusedWithAReason) {
    // words is a part of the expected message, enough to show that the right check refused the
    // arguments without pinning the whole text.
    struct Case {
        std::vector<std::string> args;
        const char* words;
    };
    // Some rows depend on how far parsing gets. In "B:5,,A" the empty middle entry is refused,
    // "B,A:5" fails because an entry without seconds may only come last, and in "-qx" the q is
    // accepted before x is reported.
    const Case cases[] = {
        {{"--function", "Z"}, "--function"},
        {{"--schedule", "B:5,,A"}, "must start with a function letter"},
        {{"--schedule", "B,A:5"}, "needs :SECONDS"},
        {{"--schedule", "B:0"}, "LETTER:SECONDS"},
        {{"--value", "1,5"}, "not a meter value"},
        {{"--prefix", "k"}, "--prefix"},
        {{"--unit", "VOLT"}, "unit"},
        {{"--garbage", "2"}, "chance"},
        {{"--rate", "0"}, "--rate"},
        {{"--count", "-1"}, "--count"},
        {{"--signal", "square"}, "--signal"},
        {{"--pty", "/tmp/a", "--device", "/dev/null"}, "exclude"},
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--function"}, "option '--function' requires an argument"},
        {{"-f"}, "option '-f' requires an argument"},
        {{"-qx"}, "invalid option '-x'"},
        {{"--quiet=yes"}, "option '--quiet' takes no argument"},
        {{"extra"}, "unexpected argument"},
        {{"--device", ""}, "--device takes the path of a serial device"},
        {{"--pty", ""}, "--pty takes the name of the link"},
    };
    for (const Case& c : cases) {
        // Fresh Options for each row, so that a value left by one refused command line cannot
        // affect the next.
        Options o;
        std::string error;
        EXPECT_EQ(Parse(c.args, o, error), ParseResult::Error) << c.args[0];
        EXPECT_NE(error.find(c.words), std::string::npos) << c.args[0] << " -> " << error;
    }
    Options o;
    std::string error;
    EXPECT_EQ(Parse({"--help"}, o, error), ParseResult::Help);
    EXPECT_EQ(Parse({"-h"}, o, error), ParseResult::Help);
    EXPECT_EQ(Parse({"-V"}, o, error), ParseResult::Version);
    // The short options are their long ones.
    Options s;
    ASSERT_EQ(
        Parse({"-f", "E", "-n", "5", "-s", "2.5", "-r", "10", "-q", "-d", "/dev/null"}, s, error),
        ParseResult::Run)
        << error;
    // --function has no field of its own to look at here: the letter arrives as the first schedule
    // entry.
    EXPECT_EQ(s.schedule.front().function, 'E');
    EXPECT_EQ(s.count, 5);
    EXPECT_EQ(s.seconds, 2.5);
    EXPECT_EQ(s.rate, 10);
    EXPECT_TRUE(s.quiet);
    EXPECT_EQ(s.device, "/dev/null");
    EXPECT_EQ(Parse({"--version"}, o, error), ParseResult::Version);
    // Arguments are handled from left to right and the first one that settles the result wins, so
    // --version hides a bad option after it but not one before it.
    EXPECT_EQ(Parse({"--version", "--bogus"}, o, error), ParseResult::Version);
    EXPECT_EQ(Parse({"--bogus", "--version"}, o, error), ParseResult::Error);
}

// A word of any length is echoed cut, so that a pasted file does not fill the terminal.
TEST(MeterOptions, AnEchoedWordIsCut) {
    const std::string huge(100000, 'x');
    // The long word comes in three places: as a plain argument, as an option name, and as a plain
    // argument after a valid option.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{huge}, {"--" + huge}, {"--seed", "1", huge}}) {
        Options o;
        std::string error;
        EXPECT_EQ(Parse(args, o, error), ParseResult::Error);
        // The limit covers the whole message, the 150 echoed characters and the "..." included.
        EXPECT_LE(error.size(), 240u) << error.substr(0, 80);
        EXPECT_NE(error.find(std::string(150, 'x') + "..."), std::string::npos)
            << error.substr(0, 80);
    }
}

// Bytes that nobody read are the cable's business, not a fault: the summary says so, and says
// nothing of them when there were none.
TEST(MeterOptions, RunSummaryTellsUnreadBytesApart) {
    struct Case {
        long frames;
        std::size_t sent;
        std::size_t unread;
        const char* text;
    };
    // Frames, bytes and unread bytes each choose singular or plural for themselves, and zero takes
    // the plural. The counts are whole frames of 26 bytes, as in 1017 * 26 = 26442, except for the
    // row with a lone byte.
    const Case cases[] = {
        {1017, 26442, 0, "sent 1017 frames (26442 bytes)"},
        {1, 26, 0, "sent 1 frame (26 bytes)"},
        {0, 1, 0, "sent 0 frames (1 byte)"},
        {1018, 26468, 26453,
         "sent 1018 frames (26468 bytes); 26453 bytes of them passed while nothing was reading "
         "the line, as on a real cable"},
        {2, 52, 1,
         "sent 2 frames (52 bytes); 1 byte of them passed while nothing was reading the line, as "
         "on a real cable"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunSummary(c.frames, c.sent, c.unread), c.text);
}

TEST(MeterOptions, HelpNamesEveryOption) {
    std::string help = UsageText();
    // The last two entries are not options: the help also has to mention the signal that asks for
    // a dump and the script's repeat command.
    for (const char* name :
         {"--pty",       "--device",     "--function",  "--schedule", "--value",   "--prefix",
          "--unit",      "--ac",         "--aux",       "--aux-unit", "--aux-ac",  "--signal",
          "--center",    "--amplitude",  "--period",    "--noise",    "--rate",    "--garbage",
          "--malformed", "--dump-after", "--dump-file", "--script",   "--loop",    "--seconds",
          "--count",     "--seed",       "--quiet",     "--help",     "--version", "SIGUSR1",
          "repeat N"})
        EXPECT_NE(help.find(name), std::string::npos) << name;
}

TEST(MeterOptions, DumpFileImageOrWholeFrame) {
    std::string dir = testing::TempDir();
    // The stream is a temporary that closes at the end of its statement, so the bytes are in the
    // file before the path is handed to DumpFrame.
    auto write = [&dir](const char* name, const std::string& bytes) {
        std::ofstream(dir + name, std::ios::binary) << bytes;
        return dir + name;
    };
    Options o;
    EXPECT_EQ(DumpFrame(o).substr(0, 2), "\x02Z");
    EXPECT_EQ(DumpFrame(o).size(), kDumpFrameLength);

    // A file of 1022 bytes is a bare image and gets STX and 'Z' put in front; one of 1024 bytes
    // that already begins with them is sent unchanged.
    o.dumpFile = write("image.bin", std::string(1022, '\x55'));
    EXPECT_EQ(DumpFrame(o), "\x02Z" + std::string(1022, '\x55'));
    o.dumpFile = write("frame.bin", "\x02Z" + std::string(1022, '\x33'));
    EXPECT_EQ(DumpFrame(o), "\x02Z" + std::string(1022, '\x33'));
    o.dumpFile = write("short.bin", std::string(100, 'x'));
    // A file of the wrong size is refused rather than padded, and a missing one throws the same
    // type.
    EXPECT_THROW(DumpFrame(o), std::runtime_error);
    o.dumpFile = dir + "absent.bin";
    EXPECT_THROW(DumpFrame(o), std::runtime_error);
}

} // namespace

namespace {

TEST(MeterOptions, ScheduleIndexCyclesOrHoldsTheUntimedLast) {
    const std::vector<ScheduleEntry> timed{{'B', 2}, {'A', 1}, {'E', 3}};
    const std::vector<ScheduleEntry> holdLast{{'B', 1}, {'E', 0}};
    struct Case {
        const std::vector<ScheduleEntry>* schedule;
        double t;
        std::size_t index;
    };
    // The timed list lasts 2 + 1 + 3 = 6 s and then starts over: 8.5 s is 2.5 s into the second
    // round, which is entry 1. An entry ends just before its time is up, so t = 2 already belongs
    // to the next. In holdLast the final 0 stops the cycle, and index 1 stays from 1 s on.
    const Case cases[] = {
        {&timed, 0, 0},    {&timed, 1.99, 0},   {&timed, 2, 1},      {&timed, 3.5, 2},
        {&timed, 6.1, 0},  {&timed, 8.5, 1},    {&holdLast, 0.5, 0}, {&holdLast, 1, 1},
        {&holdLast, 2, 1}, {&holdLast, 1e6, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScheduleIndex(*c.schedule, c.t), c.index) << c.t;
    // A single untimed entry holds from the start.
    EXPECT_EQ(ScheduleIndex({{'C', 0}}, 50), 0u);
}

} // namespace

namespace {

TEST(MeterOptions, APrefixAloneBringsTheSignalIntoItsRange) {
    for (const char* prefix : {"u", "m", "K", "M", "n"}) {
        for (const char* function : {"J", "B", "E", "C"}) {
            Options o;
            std::string error;
            ASSERT_EQ(Parse({"--function", function, "--prefix", prefix}, o, error),
                      ParseResult::Run)
                << error;
            // No --value is given, so the readings come from the simulated signal, whose size has
            // to suit the prefix asked for.
            ReadingSource source(SetupFor(o, function[0]), 1);
            for (double t : {0.0, 2.5, 7.0}) {
                const std::string frame = source.FrameAt(t);
                // The prefix is at index 9: STX, function and the AC mark fill 0 to 2, and the
                // value fills 3 to 8.
                EXPECT_EQ(frame[9], prefix[0]) << function << prefix << " " << frame;
                // The digits 3999 in a row, with no decimal point among them, count as a reading
                // beyond the range.
                EXPECT_EQ(frame.find("3999"), std::string::npos)
                    << function << prefix << " reads over range: " << frame;
            }
        }
    }
}

} // namespace
