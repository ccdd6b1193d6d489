#include "headless_log.h"
#include "log_options.h"
#include "tests/tools/parse_log_args.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace kelolog;

namespace {

TEST(KeloLogOptions, IntervalsGiveTheProgramsTickCounts) {
    const std::pair<const char*, int> cases[] = {{"250ms", 4}, {"500ms", 8}, {"1s", 16},
                                                 {"2s", 38},   {"5s", 86},   {"10s", 172}};
    for (const auto& [name, ticks] : cases) {
        LogOptions o;
        std::string error;
        ASSERT_EQ(Parse({"--interval", name}, o, error), LogParse::Run) << error;
        EXPECT_EQ(o.ticks, ticks) << name;
    }
    LogOptions o;
    std::string error;
    ASSERT_EQ(Parse({"--device", "/dev/ttyUSB0", "--ticks", "3", "--samples", "10", "--seconds",
                     "2.5", "--csv"},
                    o, error),
              LogParse::Run);
    EXPECT_EQ(o.device, "/dev/ttyUSB0");
    EXPECT_EQ(o.ticks, 3);
    EXPECT_EQ(o.samples, 10);
    EXPECT_EQ(o.seconds, 2.5);
    EXPECT_TRUE(o.csv);
    EXPECT_EQ(o.ticks, 3);
}

TEST(KeloLogOptions, BadOptionsAreRefused) {
    const std::vector<std::vector<std::string>> cases = {
        {"--interval", "3s"},
        {"--port", "4"},
        {"--port", "-1"},
        {"--ticks", "0"},
        {"--samples", "many"},
        {"--seconds", "-3"},
        {"--seconds", "1e12"},
        {"--device", "/x", "--port", "1"},
        {"--interval", "1s", "--ticks", "2"},
        {"--nope"},
        {"stray"},
        {"--from", "run.kvd"},
        {"--from", "", "--csv"},
        {"--from", "run.kvd", "--csv", "--device", "/x"},
        {"--from", "run.kvd", "--csv", "--samples", "3"},
        {"--from", "run.kvd", "--csv", "--mqtt", "mqtt://broker.lab/lab/bench3"},
        {"--csv", "--record", "--from", "run.kvd"}};
    for (const auto& args : cases) {
        LogOptions o;
        std::string error;
        EXPECT_EQ(Parse(args, o, error), LogParse::Error) << args[0];
        EXPECT_FALSE(error.empty());
    }
    LogOptions o;
    std::string error;
    EXPECT_EQ(Parse({"--help"}, o, error), LogParse::Help);
    EXPECT_EQ(Parse({"-h"}, o, error), LogParse::Help);
    EXPECT_EQ(Parse({"--version"}, o, error), LogParse::Version);
    // The first of them decides, as getopt reads them.
    EXPECT_EQ(Parse({"--version", "--nope"}, o, error), LogParse::Version);
    EXPECT_EQ(Parse({"--nope", "--version"}, o, error), LogParse::Error);
    for (const char* name :
         {"--device", "--port", "--interval", "--ticks", "--samples", "--seconds", "--csv",
          "--record", "--from", "--help", "--version", "SIGTERM"})
        EXPECT_NE(LogUsageText().find(name), std::string::npos) << name;
}

TEST(KeloLogOptions, RefusalsAreInGnuWords) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--mqtt"}, "option '--mqtt' requires an argument"},
        {{"--device"}, "option '--device' requires an argument"},
        {{"-c", "-o"}, "option '-o' requires an argument"},
        {{"-cx"}, "invalid option '-x'"},
        {{"--nope=secret"}, "unrecognized option '--nope'"},
        {{"--csv=yes"}, "option '--csv' takes no argument"},
        {{"--tag", "bench"}, "--tag: a tag is KEY=VALUE"},
        {{"--tag", "device=x"}, "--tag: every reading has a tag 'device'"},
        {{"--tag", "limit=in"}, "--tag: every reading has a tag 'limit'"},
        {{"--date", "2026-02-30", "--from", "a.kvd", "--csv"}, "--date takes a day"},
        {{"--date", "2026-12-22"}, "--date goes with --from"},
        {{"--spreadsheet"}, "add --csv"},
        {{"--ha-discovery"}, "add --mqtt"},
        {{"--from", "a.kvd", "--csv", "--tag", "a=b"}, "takes no option of a live run"},
    };
    for (const auto& [args, words] : cases) {
        LogOptions o;
        std::string error;
        EXPECT_EQ(Parse(args, o, error), LogParse::Error) << args[0];
        EXPECT_NE(error.find(words), std::string::npos) << args[0] << " -> " << error;
        EXPECT_EQ(error.find("secret"), std::string::npos) << error;
    }
}

TEST(KeloLogOptions, ShortOptionsAreTheirLongOnes) {
    LogOptions o;
    std::string error;
    ASSERT_EQ(
        Parse({"-d", "/dev/ttyUSB0", "-i", "250ms", "-n", "10", "-s", "2", "-c", "-o", "run.csv",
               "-t", "bench=left", "-t", "room=3", "-t", "bench=right", "--spreadsheet"},
              o, error),
        LogParse::Run)
        << error;
    EXPECT_EQ(o.device, "/dev/ttyUSB0");
    EXPECT_EQ(o.ticks, 4);
    EXPECT_EQ(o.samples, 10);
    EXPECT_EQ(o.seconds, 2);
    EXPECT_TRUE(o.csv);
    EXPECT_TRUE(o.spreadsheet);
    EXPECT_EQ(o.output, "run.csv");
    // A key given again replaces the earlier value, in its place.
    EXPECT_EQ(o.tags, (ReadingTags{{"bench", "right"}, {"room", "3"}}));
    LogOptions p;
    EXPECT_EQ(Parse({"-V"}, p, error), LogParse::Version);
    ASSERT_EQ(Parse({"-cf", "-", "--date", "2026-12-22"}, p, error), LogParse::Run) << error;
    EXPECT_EQ(p.from, "-");
    EXPECT_EQ(p.date, "2026-12-22");
    LogOptions q;
    EXPECT_EQ(Parse({"-p", "2"}, q, error), LogParse::Run) << error;
    EXPECT_EQ(q.port, 2);
}

TEST(KeloLogOptions, FromTakesAFileWithCsvAndRecordTakesALiveRun) {
    LogOptions o;
    std::string error;
    ASSERT_EQ(Parse({"--csv", "--from", "run.kvd"}, o, error), LogParse::Run) << error;
    EXPECT_EQ(o.from, "run.kvd");
    EXPECT_TRUE(o.csv);
    EXPECT_FALSE(o.record);
    LogOptions live;
    ASSERT_EQ(Parse({"--device", "/dev/ttyUSB0", "--record"}, live, error), LogParse::Run) << error;
    EXPECT_TRUE(live.record);
    EXPECT_TRUE(live.from.empty());
}

// Each refusal in its own words: the check of a value, of a name, and between options.
TEST(KeloLogOptions, EachRefusalIsSaidInFull) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--port", "4"}, "--port takes a COM index 0 to 3 (0 is COM1)"},
        {{"--interval", "3s"}, "--interval takes 250ms, 500ms, 1s, 2s, 5s or 10s"},
        {{"--ticks", "1000001"}, "--ticks takes a whole number of 50 ms ticks, 1 or more"},
        {{"--samples", "0"}, "--samples takes a whole number, 1 or more"},
        {{"--seconds", "0"}, "--seconds takes a positive number, at most 1000000000"},
        {{"--queue", "10000001"}, "--queue takes a whole number of readings, 1 to 10000000"},
        {{"--away", "86401"}, "--away takes a whole number of seconds, 1 to 86400"},
        {{"--low", "x"},
         "--low takes a number with an optional SI prefix (4.75, 990, 1k, 10m, 4.7u)"},
        {{"--high", "x"},
         "--high takes a number with an optional SI prefix (4.75, 990, 1k, 10m, 4.7u)"},
        {{"--from", ""}, "--from takes the name of a log file"},
        {{"--output="}, "-o takes the name of a file (- for standard output)"},
        {{"--mqtt", "http://b"}, "--mqtt: the broker address starts with mqtt:// or mqtts://"},
        {{"--influx", "x"},
         "--influx: the InfluxDB address is http://host:port/?db=NAME or "
         "http://host:port/?org=ORG&bucket=BUCKET (https:// for TLS)"},
        {{"--tag", "bench"}, "--tag: a tag is KEY=VALUE, not 'bench'"},
        {{"--dev", "/x"}, "unknown option --dev (options are written in full)"},
        {{"--dev=/x"}, "unknown option --dev (options are written in full)"},
        {{"--csv", "--", "stray"}, "unexpected argument stray"},
        {{"--device", "/x", "-p", "1"}, "--device and --port exclude each other"},
        {{"-f", "a.kvd"}, "--from converts a log file to CSV: add --csv"},
        {{"-cf", "a.kvd", "--away", "5"}, "--from reads a file; it takes no option of a live run"},
        {{"--date", "2026-12-22"}, "--date goes with --from: a live run knows its dates"},
        {{"--spreadsheet"}, "--spreadsheet is a form of CSV: add --csv"},
        {{"--ha-discovery"}, "--ha-discovery announces the readings of --mqtt: add --mqtt"},
        {{"--low", "2", "--high", "1"}, "--low is above --high"},
        {{"-i", "1s", "--ticks", "4"}, "--interval and --ticks exclude each other"},
        {{"--mqtt-cafile", "/ca"},
         "--mqtt-user, --mqtt-password-file and --mqtt-cafile go with --mqtt"},
        {{"--influx-password-file", "/p"},
         "--influx-token-file, --influx-user and --influx-password-file go with --influx"},
        {{"--influx", "http://d/?db=x", "--influx-token-file", "/t", "--influx-password-file",
          "/p"},
         "--influx-token-file excludes --influx-user and --influx-password-file"},
        // A value is refused where it stands; of the checks between options the first says.
        {{"--port", "9", "--nope"}, "--port takes a COM index 0 to 3 (0 is COM1)"},
        {{"--spreadsheet", "--ha-discovery", "--device", "/x", "--port", "1"},
         "--device and --port exclude each other"},
        {{"--ha-discovery", "--spreadsheet"}, "--spreadsheet is a form of CSV: add --csv"},
    };
    for (const auto& [args, words] : cases) {
        LogOptions o;
        std::string error;
        EXPECT_EQ(Parse(args, o, error), LogParse::Error) << args[0];
        EXPECT_EQ(error, words) << args[0];
    }
}

// Every option of a live run, refused beside --from; those of the output go with it.
TEST(KeloLogOptions, FromRefusesEveryOptionOfALiveRun) {
    const std::vector<std::vector<std::string>> live = {
        {"--device", "/x"},
        {"--port", "1"},
        {"--interval", "1s"},
        {"--ticks", "2"},
        {"--samples", "3"},
        {"--seconds", "4"},
        {"--record"},
        {"--mqtt", "mqtt://b/x"},
        {"--mqtt-user", "u"},
        {"--mqtt-password-file", "/p"},
        {"--mqtt-cafile", "/ca"},
        {"--influx", "http://d/?db=x"},
        {"--influx-token-file", "/t"},
        {"--influx-user", "u"},
        {"--influx-password-file", "/p"},
        {"--queue", "5"},
        {"--low", "1"},
        {"--high", "2"},
        {"--exit-on-limit"},
        {"--tag", "a=b"},
        {"--ha-discovery"},
        {"--away", "6"},
    };
    for (const auto& option : live) {
        std::vector<std::string> args = {"--from", "run.kvd", "--csv"};
        args.insert(args.end(), option.begin(), option.end());
        LogOptions o;
        std::string error;
        EXPECT_EQ(Parse(args, o, error), LogParse::Error) << option[0];
        EXPECT_EQ(error, "--from reads a file; it takes no option of a live run") << option[0];
    }
    LogOptions o;
    std::string error;
    EXPECT_EQ(
        Parse({"--from", "run.kvd", "-c", "--spreadsheet", "-o", "run.csv", "--date", "2026-12-22"},
              o, error),
        LogParse::Run)
        << error;
}

// The words with each "--name=value" as it is, and with it split into "--name" "value".
std::vector<std::vector<std::string>> Spellings(const std::vector<std::string>& joined) {
    std::vector<std::string> apart;
    for (const std::string& word : joined) {
        const auto equals = word.find('=');
        if (word.starts_with("--") && equals != std::string::npos) {
            apart.push_back(word.substr(0, equals));
            apart.push_back(word.substr(equals + 1));
        } else {
            apart.push_back(word);
        }
    }
    return {joined, apart};
}

TEST(KeloLogOptions, ValuesAreTakenInEverySpelling) {
    const std::vector<std::string> live = {"--device=/dev/ttyS1",
                                           "--ticks=5",
                                           "--samples=7",
                                           "--seconds=1.5",
                                           "--csv",
                                           "--spreadsheet",
                                           "--output=run.csv",
                                           "--record",
                                           "--mqtt=mqtts://b/lab",
                                           "--mqtt-user=bench",
                                           "--mqtt-password-file=/pw",
                                           "--mqtt-cafile=/ca.pem",
                                           "--influx=http://db:8086/?db=lab",
                                           "--influx-user=iu",
                                           "--influx-password-file=/ipw",
                                           "--queue=20",
                                           "--away=9",
                                           "--low=1m",
                                           "--high=2k",
                                           "--exit-on-limit",
                                           "--tag=room=3",
                                           "--ha-discovery"};
    for (const auto& args : Spellings(live)) {
        LogOptions o;
        std::string error;
        ASSERT_EQ(Parse(args, o, error), LogParse::Run) << args[1] << ": " << error;
        EXPECT_EQ(o.device, "/dev/ttyS1");
        EXPECT_EQ(o.ticks, 5);
        EXPECT_EQ(o.samples, 7);
        EXPECT_EQ(o.seconds, 1.5);
        EXPECT_TRUE(o.csv && o.spreadsheet && o.record && o.exitOnLimit && o.haDiscovery);
        EXPECT_EQ(o.output, "run.csv");
        EXPECT_EQ(o.mqttUrl, "mqtts://b/lab");
        EXPECT_EQ(o.mqttUser, "bench");
        EXPECT_EQ(o.mqttPasswordFile, "/pw");
        EXPECT_EQ(o.mqttCaFile, "/ca.pem");
        EXPECT_EQ(o.influxUrl, "http://db:8086/?db=lab");
        EXPECT_EQ(o.influxUser, "iu");
        EXPECT_EQ(o.influxPasswordFile, "/ipw");
        EXPECT_EQ(o.queueLimit, 20u);
        EXPECT_EQ(o.awaySeconds, 9);
        EXPECT_DOUBLE_EQ(o.low.value_or(0), 0.001);
        EXPECT_EQ(o.high, 2000.0);
        EXPECT_EQ(o.tags, (ReadingTags{{"room", "3"}}));
    }
    const std::vector<std::vector<std::string>> shortForms = {
        {"-d/dev/ttyS1", "-i2s", "-n7", "-s1.5", "-c", "-orun.csv", "-troom=3"},
        {"-d", "/dev/ttyS1", "-i", "2s", "-n", "7", "-s", "1.5", "-co", "run.csv", "-t", "room=3"},
    };
    for (const auto& args : shortForms) {
        LogOptions o;
        std::string error;
        ASSERT_EQ(Parse(args, o, error), LogParse::Run) << args[0] << ": " << error;
        EXPECT_EQ(o.device, "/dev/ttyS1");
        EXPECT_EQ(o.ticks, 38);
        EXPECT_EQ(o.samples, 7);
        EXPECT_EQ(o.seconds, 1.5);
        EXPECT_TRUE(o.csv);
        EXPECT_EQ(o.output, "run.csv");
        EXPECT_EQ(o.tags, (ReadingTags{{"room", "3"}}));
    }
    const std::vector<std::vector<std::string>> others = {
        {"--port=1", "--interval=5s", "--influx=http://d/?org=o&bucket=b",
         "--influx-token-file=/t"},
        {"-p1", "--interval", "5s", "--influx", "http://d/?org=o&bucket=b", "--influx-token-file",
         "/t"},
    };
    for (const auto& args : others) {
        LogOptions o;
        std::string error;
        ASSERT_EQ(Parse(args, o, error), LogParse::Run) << args[0] << ": " << error;
        EXPECT_EQ(o.port, 1);
        EXPECT_EQ(o.ticks, 86);
        EXPECT_EQ(o.influxTokenFile, "/t");
    }
    for (const auto& args : Spellings({"--from=run.kvd", "--csv", "--date=2026-12-22"})) {
        LogOptions o;
        std::string error;
        ASSERT_EQ(Parse(args, o, error), LogParse::Run) << args[0] << ": " << error;
        EXPECT_EQ(o.from, "run.kvd");
        EXPECT_EQ(o.date, "2026-12-22");
    }
}

// The whole help against its copy, byte for byte.
TEST(KeloLogOptions, TheUsageTextIsAsItWas) {
    std::ifstream file(KELO_LOG_USAGE_FILE, std::ios::binary);
    ASSERT_TRUE(file) << KELO_LOG_USAGE_FILE;
    const std::string golden{std::istreambuf_iterator<char>(file), {}};
    ASSERT_GT(golden.size(), 1000u);
    EXPECT_EQ(LogUsageText(), golden);
}

} // namespace

namespace {

// Two scratch files, made before the logger that writes to them.
struct ScratchStreams {
    std::FILE* m_outFile = std::tmpfile();
    std::FILE* m_errFile = std::tmpfile();
};

// The logger's hooks, called the way the tick calls them, with both streams in files.
class HeadlessHooks : private ScratchStreams, public CHeadlessLog {
public:
    HeadlessHooks() : ScratchStreams(), CHeadlessLog(m_outFile, m_errFile, false) {}
    ~HeadlessHooks() override {
        std::fclose(m_outFile);
        std::fclose(m_errFile);
    }
    void Emptied(const char* why) { OnLogEmptied(why); }
    void LogOne() {
        const std::string line(67, 'x');
        LoggedSample sample;
        sample.line = line;
        OnSampleLogged(sample);
    }
    std::string Messages() const {
        std::fflush(m_errFile);
        std::rewind(m_errFile);
        std::string text;
        for (int c; (c = std::fgetc(m_errFile)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }
};

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(KeloLogMessages, EachEmptyingIsReportedOnceWithTheLinesItHeld) {
    HeadlessHooks log;
    log.Emptied("function or range change"); // the run's first sample: nothing to report
    EXPECT_EQ(log.Messages(), "");
    for (int i = 0; i < 3; ++i)
        log.LogOne();
    log.Emptied("function or range change");
    // A meter left on an unlisted function empties the log on every sample.
    for (int i = 0; i < 5; ++i)
        log.Emptied("unlisted function");
    log.Emptied("function or range change");
    const std::string text = log.Messages();
    EXPECT_EQ(Count(text, "function or range change (it held 3 lines)"), 1) << text;
    EXPECT_EQ(Count(text, "unlisted function (it held 0 lines)"), 1) << text;
    EXPECT_EQ(Count(text, "function or range change (it held 0 lines)"), 1) << text;
}

TEST(KeloLogMessages, ARunThatStartsOnAnUnlistedFunctionSaysSoOnce) {
    HeadlessHooks log;
    for (int i = 0; i < 5; ++i)
        log.Emptied("unlisted function");
    EXPECT_EQ(Count(log.Messages(), "unlisted function (it held 0 lines)"), 1) << log.Messages();
}

TEST(KeloLogMessages, TheCountStopsAtTheLogsSize) {
    HeadlessHooks log;
    for (int i = 0; i < 1200; ++i)
        log.LogOne();
    log.Emptied("unlisted function");
    EXPECT_NE(log.Messages().find("(it held 499 lines)"), std::string::npos) << log.Messages();
    EXPECT_EQ(log.Logged(), 1200);
}

} // namespace

namespace {

TEST(KeloLogOptions, PublishingOptionsAndTheirRefusals) {
    LogOptions o;
    std::string error;
    ASSERT_EQ(Parse({"--mqtt", "mqtts://broker/lab/b3", "--mqtt-user", "bench", "--influx",
                     "http://db:8086/?db=lab", "--queue", "50", "--csv"},
                    o, error),
              LogParse::Run)
        << error;
    EXPECT_EQ(o.mqttUrl, "mqtts://broker/lab/b3");
    EXPECT_EQ(o.mqttUser, "bench");
    EXPECT_EQ(o.influxUrl, "http://db:8086/?db=lab");
    EXPECT_EQ(o.queueLimit, 50u);
    EXPECT_TRUE(o.csv);

    const std::vector<std::vector<std::string>> bad = {
        {"--mqtt", "mqtt://bob:Secret-1@broker"},
        {"--mqtt", "http://broker"},
        {"--influx", "http://db/?db=x&p=Secret-1"},
        {"--mqtt-user", "bob"},
        {"--influx-token-file", "/t"},
        {"--influx", "http://db/?db=x", "--influx-token-file", "/t", "--influx-user", "u"},
        {"--queue", "0"},
        {"--mqtt-password=Secret-1"},
        {"--mqtt-pass", "Secret-1"},
        {"--influx-token=Secret-1"},
    };
    for (const auto& args : bad) {
        LogOptions b;
        EXPECT_EQ(Parse(args, b, error), LogParse::Error) << args[0];
        EXPECT_EQ(error.find("Secret-1"), std::string::npos) << error;
    }
    for (const char* name :
         {"--mqtt", "--mqtt-user", "--mqtt-password-file", "--mqtt-cafile", "--influx",
          "--influx-token-file", "--influx-user", "--influx-password-file", "--queue",
          "KELO_MQTT_PASSWORD", "KELO_INFLUX_TOKEN", "KELO_INFLUX_PASSWORD"})
        EXPECT_NE(LogUsageText().find(name), std::string::npos) << name;
}

TEST(KeloLogOptions, SecretsFromTheEnvironmentWhenNoFileIsNamed) {
    LogOptions o;
    std::string error;
    ASSERT_EQ(
        Parse({"--mqtt", "mqtt://b", "--mqtt-user", "u", "--influx", "http://d/?org=o&bucket=b"}, o,
              error),
        LogParse::Run);
    setenv("KELO_MQTT_PASSWORD", "from-env-1", 1);
    setenv("KELO_INFLUX_TOKEN", "from-env-2", 1);
    LogSecrets s;
    std::vector<std::string> warnings;
    EXPECT_TRUE(ReadLogSecrets(o, s, error, warnings)) << error;
    EXPECT_EQ(s.mqttPassword, "from-env-1");
    EXPECT_EQ(s.influxToken, "from-env-2");
    o.mqttUser.clear(); // a password without a user is a mistake worth saying
    EXPECT_FALSE(ReadLogSecrets(o, s, error, warnings));
    EXPECT_EQ(error.find("from-env"), std::string::npos);
    o.mqttUser = "u";
    o.influxTokenFile = "/nonexistent/token";
    EXPECT_FALSE(ReadLogSecrets(o, s, error, warnings));
    EXPECT_NE(error.find("/nonexistent/token"), std::string::npos);
    unsetenv("KELO_MQTT_PASSWORD");
    unsetenv("KELO_INFLUX_TOKEN");
}

} // namespace
