#include "headless_log.h"
#include "log_options.h"
#include "tests/tools/parse_log_args.h"

#include <gtest/gtest.h>

#include <cstdio>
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
