// What kelo-meter says and sends, byte for byte, against copies kept beside this file: its help,
// its refusals, and the stream of deterministic runs. A receiver's tests lean on these bytes.
#include "meter_options.h"
#include "meter_script.h"
#include "meter_sim.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace kelosim;

namespace {

// Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
// string, not an error; ExpectGolden takes an empty copy for a missing one.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string Golden(const std::string& name) {
    return std::string(KELO_METER_GOLDEN) + "/" + name;
}

// Compares with the kept copy; what came instead is left in the test's temporary folder, so a
// changed stream can be looked at with cmp or od.
void ExpectGolden(const std::string& name, const std::string& actual) {
    const std::string expected = ReadFile(Golden(name));
    // Two empty texts do not match: a missing copy would otherwise let a run that sent nothing
    // pass.
    if (actual == expected && !expected.empty())
        return;
    const std::string kept = testing::TempDir() + name + ".actual";
    // The unnamed stream is closed at the end of this statement, so the file is complete before a
    // message points to it.
    std::ofstream(kept, std::ios::binary) << actual;
    // A fatal assertion leaves this function only; the calling test goes on to its next check or
    // run.
    ASSERT_FALSE(expected.empty())
        << Golden(name) << " is missing (the bytes sent are in " << kept << ")";
    // Stops at the end of the shorter text too: a copy of 780 bytes and a run of 754 that agree so
    // far part at byte 754.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    ADD_FAILURE() << name << ": " << actual.size() << " bytes, not " << expected.size()
                  << "; they part at byte " << at << " (the bytes sent are in " << kept << ")";
}

// A new empty file for the meter to send into, as --device opens it (it must exist).
std::string EmptyFile(const std::string& path) {
    std::ofstream out(path, std::ios::trunc);
    return path;
}

// A folder of the test's own: runs of the suite from other checkouts share /tmp.
std::string OwnFolder(const QTemporaryDir& dir) {
    // A non-fatal check, since a fatal one cannot be used in a function that returns a result. The
    // caller must keep dir alive while it uses the path: its destructor deletes the folder with
    // everything in it.
    EXPECT_TRUE(dir.isValid());
    return dir.path().toStdString() + "/";
}

// A status of -1 stands for no exit code at all: the meter did not start, crashed or ran out of
// time. When the wait fails, both texts stay empty as well.
struct MeterRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the built program to its end and collects its two outputs apart. A run has 30 seconds, so
// the arguments must make the meter stop by itself: a refusal, a help or version request, a frame
// count or a script that ends.
MeterRun RunMeter(const QStringList& args) {
    QProcess meter;
    // An empty standard input keeps the child off the terminal or pipe that the tests themselves
    // run with.
    meter.setStandardInputFile(QProcess::nullDevice());
    meter.start(KELO_METER_EXE, args);
    MeterRun run;
    if (!meter.waitForFinished(30000)) {
        meter.kill();
        meter.waitForFinished(5000);
        return run;
    }
    // The exit code means something only after a normal exit; a crash must not pass as status 0.
    run.status = meter.exitStatus() == QProcess::NormalExit ? meter.exitCode() : -1;
    run.out = meter.readAllStandardOutput().toStdString();
    run.err = meter.readAllStandardError().toStdString();
    return run;
}

TEST(MeterGolden, HelpTextIsTheKeptOne) {
    const MeterRun run = RunMeter({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    ExpectGolden("kelo_meter_help.txt", run.out);
    EXPECT_EQ(UsageText(), run.out);
}

// Every refusal of the command line and of the input files, with its exit status.
TEST(MeterGolden, RefusalsKeepTheirWordsAndStatus) {
    const QTemporaryDir own;
    const std::string dir = OwnFolder(own);
    std::ofstream(dir + "golden-bad.kms") << "frame B 1.0 \" VDC\"\nsleep soon\n";
    std::ofstream(dir + "golden-empty.kms") << "# nothing\n\n";
    std::ofstream(dir + "golden-short.bin", std::ios::binary) << std::string(100, '\0');
    // Ends the refusals of the command line itself. Those about a file's contents or a path that
    // cannot be opened come without it.
    const std::string hint = "\n(kelo-meter --help lists the options)\n";
    // Status 2 covers bad options and input files, 1 a device that cannot be opened. --dump is not
    // taken as a short form of --dump-file or --dump-after, and in -qx only x is named, because q
    // is a valid option.
    const struct {
        QStringList args;
        int status;
        std::string err;
    } cases[] = {
        {{"--pty", ""},
         2,
         "--pty takes the name of the link to make (without --pty the pseudo-terminal gets "
         "none)" +
             hint},
        {{"--device", ""},
         2,
         "--device takes the path of a serial device (without --device a new pseudo-terminal "
         "is made)" +
             hint},
        {{"--function", "Z"}, 2, "--function takes one letter A..T" + hint},
        {{"-f", "BB"}, 2, "--function takes one letter A..T" + hint},
        {{"--schedule", "B:5,,A"},
         2,
         "schedule entry '' must start with a function letter A..T" + hint},
        {{"--schedule", "B,A:5"},
         2,
         "schedule entry 'B' needs :SECONDS (only the last may omit it)" + hint},
        {{"--schedule", "B:0"},
         2,
         "schedule entry 'B:0' must be LETTER:SECONDS (0.05 and up)" + hint},
        {{"--schedule", ""}, 2, "the schedule is empty" + hint},
        {{"--value", "1,5"},
         2,
         "function B: value '1,5' is not a meter value (blanks, sign, digits, one point; at "
         "most 6 characters)" +
             hint},
        {{"--prefix", "k"}, 2, "--prefix takes K, M, m, n, u or an empty text" + hint},
        {{"--unit", "VOLT"},
         2,
         "function B: unit 'VOLT' must be at most 3 printable characters" + hint},
        {{"--signal", "square"}, 2, "--signal takes sine, walk or constant" + hint},
        {{"--center", "x"}, 2, "--center takes a number" + hint},
        {{"--amplitude", "-1"}, 2, "--amplitude takes a number of 0 or more" + hint},
        {{"--period", "x"}, 2, "--period takes a number of 0 or more" + hint},
        {{"--noise", "-1"}, 2, "--noise takes a number of 0 or more" + hint},
        {{"-r", "0"}, 2, "--rate takes frames a second, 0.01 to 1000" + hint},
        {{"--garbage", "2"}, 2, "--garbage takes a chance from 0 to 1" + hint},
        {{"--malformed", "-1"}, 2, "--malformed takes a chance from 0 to 1" + hint},
        {{"--dump-after", "-1"}, 2, "--dump-after takes seconds, 0 or more" + hint},
        {{"-s", "0"}, 2, "--seconds takes a positive number" + hint},
        {{"-n", "0"}, 2, "--count takes a positive whole number" + hint},
        {{"--seed", "-1"}, 2, "--seed takes a whole number, 0 or more" + hint},
        {{"--bogus"}, 2, "unrecognized option '--bogus'" + hint},
        {{"--dump", "1"}, 2, "unrecognized option '--dump'" + hint},
        {{"--function"}, 2, "option '--function' requires an argument" + hint},
        {{"-f"}, 2, "option '-f' requires an argument" + hint},
        {{"-qx"}, 2, "invalid option '-x'" + hint},
        {{"--quiet=yes"}, 2, "option '--quiet' takes no argument" + hint},
        {{"extra"}, 2, "unexpected argument extra" + hint},
        {{"--pty", "a", "--device", "b"}, 2, "--pty and --device exclude each other" + hint},
        {{"--aux", "1,2"}, 2, "function B: auxiliary value '1,2' is not a meter value" + hint},
        {{"--aux-unit", "TOOLONG"},
         2,
         "function B: auxiliary unit 'TOOLONG' must be at most 4 printable characters" + hint},
        {{"--dump-file", "/nonexistent/x"},
         2,
         "cannot read /nonexistent/x: No such file or directory\n"},
        {{"--dump-file", QString::fromStdString(dir + "golden-short.bin")},
         2,
         dir + "golden-short.bin has 100 bytes; a dump image has 1022 (or 1024 starting STX "
               "'Z')\n"},
        {{"--script", "/nonexistent/x"},
         2,
         "cannot read /nonexistent/x: No such file or directory\n"},
        {{"--script", QString::fromStdString(dir + "golden-bad.kms")},
         2,
         dir + "golden-bad.kms:2: sleep needs milliseconds from 0 to 3600000\n"},
        {{"--script", QString::fromStdString(dir + "golden-empty.kms")},
         2,
         dir + "golden-empty.kms:0: the script sends nothing (no frame, text, garbage, junk or "
               "dump line)\n"},
        {{"--device", "/nonexistent/x"},
         1,
         "cannot open /nonexistent/x: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        // A run that gets going prints the path it sends to, as the live runs below expect, so
        // empty output shows that the refusal came earlier.
        const MeterRun run = RunMeter(c.args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "") << "nothing made, nothing sent";
        EXPECT_EQ(run.err, "kelo-meter: " + c.err);
    }
    for (const char* version : {"--version", "-V"}) {
        const MeterRun run = RunMeter({version});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.rfind("kelo-meter (Pirandel 2) ", 0), 0u) << run.out;
    }
}

// Runs whose bytes depend on nothing but their options: a constant signal (its noise comes from
// the seeded generator, one draw a frame) and a count, sent into a plain file at the line's pace.
TEST(MeterGolden, LiveRunsSendTheKeptBytes) {
    // The seeds also fix which frames --garbage and --malformed hit. A row has to end within
    // RunMeter's 30 seconds at the meter's frame rate: too large a count would turn into status
    // -1.
    const struct {
        const char* name;
        QStringList args;
    } cases[] = {
        {"run_mains_trouble.bin",
         {"-f", "A", "--signal", "constant", "--garbage", "0.3", "--malformed", "0.3", "--seed",
          "5", "--count", "30"}},
        {"run_fixed_fields.bin",
         {"-f", "E", "--prefix", "K", "--unit", "OHM", "--ac", "--aux", "1.5", "--aux-unit", "kHz",
          "--aux-ac", "--signal", "constant", "--seed", "2", "-n", "12"}},
        {"run_fixed_value.bin",
         {"-f", "C", "--value", "-12.3", "--prefix", "m", "--malformed", "0.5", "--seed", "11",
          "-n", "8"}},
        {"run_own_signal.bin",
         {"-f", "J", "--signal", "constant", "--center", "0.02", "--noise", "0.0001", "--dc", "-n",
          "10"}},
    };
    const QTemporaryDir own;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = EmptyFile(OwnFolder(own) + c.name);
        const MeterRun run =
            RunMeter(QStringList{"--device", QString::fromStdString(file)} << c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        // Without -q the meter prints the path it sends to, and that alone.
        EXPECT_EQ(run.out, file + "\n");
        ExpectGolden(c.name, ReadFile(file));
    }
}

// A script with a line of every kind, the built-in dump image among them.
TEST(MeterGolden, AScriptSendsTheKeptBytes) {
    const QTemporaryDir own;
    const std::string script = OwnFolder(own) + "every-kind.kms";
    // The stream closes with this statement, before the meter reads the script. The doubled
    // backslashes leave \x7f, \x13 and \s in the file for the script parser to decode. The text
    // line carries 1,234, a value that a frame line would refuse.
    std::ofstream(script) << "# every kind of line\n"
                             "frame A 230.1 \" VAC\" 50.00 \" Hz \" ac auxac\n"
                             "repeat 2\n"
                             "text B  1,234 VDC\n"
                             "garbage \\x7f\\x13ab\\s\n"
                             "junk 40\n"
                             "sleep 20\n"
                             "dump\n"
                             "frame E -12.34 KOHM\n";
    const std::string file = EmptyFile(OwnFolder(own) + "script.bin");
    // No count is given: the run ends with the script. The fixed seed keeps the 40 junk bytes the
    // same from run to run.
    const MeterRun run = RunMeter({"--device", QString::fromStdString(file), "--script",
                                   QString::fromStdString(script), "--seed", "3", "-q"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectGolden("run_script.bin", ReadFile(file));
}

// The frames of every function at fixed times, with the defaults and with options laid over
// them: the table of defaults, the signal shapes and autoranging.
TEST(MeterGolden, EveryFunctionsFramesAreTheKeptOnes) {
    const std::vector<std::vector<std::string>> argSets = {
        {}, {"--signal", "walk"}, {"--prefix", "m"}, {"--signal", "sine", "--period", "3"}};
    // 4 option sets, 20 functions and 12 frames make 960 frames in one text. At 26 bytes a frame,
    // a reported byte leads back to its source: 6500 is frame 250, that is 240 for the first set
    // plus 10, so --signal walk, function A, k = 10.
    std::string frames;
    for (const auto& args : argSets) {
        std::vector<std::string> words = args;
        // Inserted before any pointer is taken, since the insertion moves the strings that argv
        // will point into. The program's name stands in argv[0], as it does in main.
        words.insert(words.begin(), "kelo-meter");
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        Options o;
        std::string error;
        ASSERT_EQ(ParseOptions(static_cast<int>(words.size()), argv.data(), o, error),
                  ParseResult::Run)
            << error;
        for (char f = 'A'; f <= 'T'; ++f) {
            // A new source for each function starts its signal afresh, and the letter's code added
            // to the seed gives each its own noise: with a seed of 0, A would get 65 and T 84.
            ReadingSource source(SetupFor(o, f), o.seed + static_cast<std::uint64_t>(f));
            for (int k = 0; k < 12; ++k)
                frames += source.FrameAt(0.7 * k);
        }
    }
    ExpectGolden("frames_by_function.bin", frames);
}

} // namespace

namespace {

// The script's refusals word for word, with the line they name.
TEST(MeterGolden, ScriptRefusalsKeepTheirWords) {
    // Lines count from 1; 0 means the script as a whole. The 39 characters of the long text line
    // are those after the command and its blank: 11 for "B 1.000 VDC" and 28 for the rest, against
    // the 24 allowed.
    const struct {
        const char* script;
        int line;
        const char* message;
    } cases[] = {
        {"frame B 1.0 \" VDC\"\nbeep\n", 2,
         "unknown command 'beep' (expected frame, text, garbage, junk, repeat, sleep or dump)"},
        {"frame B 1.0\n", 1, "frame needs at least a function letter, a value and a unit"},
        {"frame B 1.0 \" VDC\" 50.00\n", 1, "the auxiliary value needs its unit"},
        {"frame B 1.0 \" VDC\" 50.00 \" Hz \" x\n", 1, "frame has too many fields"},
        {"frame Z 1.0 \" VDC\"\n", 1, "function letter must be one of A to T, not 'Z'"},
        {"frame B 1.0 VDC\n", 1,
         "unit 'VDC' must be 4 characters, prefix first, e.g. \" VDC\" or \"mVAC\""},
        {"frame B 1.0 kVDC\n", 1, "unit prefix must be K, M, m, n, u or blank, not 'k'"},
        {"frame A 1.0 \" VAC\" 50.00 Hz\n", 1,
         "auxiliary unit 'Hz' must be 4 characters, prefix first, e.g. \" VDC\" or \"mVAC\""},
        {"frame B 1,0 \" VDC\"\n", 1,
         "value '1,0' is not a meter value (blanks, sign, digits, one point; at most 6 "
         "characters)"},
        {"frame B \"1.0\"x \" VDC\"\n", 1, "a blank must follow a closing quote"},
        {"frame B \"1.0\n", 1, "unterminated quote"},
        {"text\n", 1, "text needs the frame's characters after STX"},
        {"text B 1.000 VDC and far too many characters\n", 1,
         "text has 39 characters; a frame holds 24 between STX and its end"},
        {"garbage\n", 1, "garbage needs the bytes to send"},
        {"garbage \\q\n", 1, "unknown escape \\q"},
        {"garbage \\x4\n", 1, "\\x needs two hex digits"},
        {"garbage ab\\\n", 1, "a backslash ends the line (write \\\\ for a backslash)"},
        {"junk many\n", 1, "junk needs a byte count from 1 to 100000"},
        {"repeat 2\n", 1, "repeat needs a frame or text line before it"},
        {"frame B 1 \" VDC\"\nrepeat 0\n", 2, "repeat needs a count from 1 to 1000000"},
        {"sleep -5\n", 1, "sleep needs milliseconds from 0 to 3600000"},
        {"dump now\n", 1, "dump takes nothing after it"},
        {"\n# only a comment\nsleep 10\n", 0,
         "the script sends nothing (no frame, text, garbage, junk or dump line)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // Works on the text alone, so these messages carry no file name; the program puts path and
        // line in front.
        const ParsedScript parsed = ParseScript(c.script);
        // Fatal, because the lines below reach through error, which must be set.
        ASSERT_TRUE(parsed.error);
        EXPECT_EQ(parsed.error->line, c.line);
        EXPECT_EQ(parsed.error->message, c.message);
        // No steps come back with an error, even if good lines came first, as with the valid frame
        // before beep; a caller cannot send half a script.
        EXPECT_TRUE(parsed.steps.empty());
    }
}

} // namespace
