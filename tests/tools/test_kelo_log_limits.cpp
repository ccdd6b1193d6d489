// kelo-log's limits: --low, --high and --exit-on-limit, as a test rig's script runs them against
// kelo-meter playing a script that crosses the band.
#include "log_options.h"
#include "tests/tools/parse_log_args.h"

#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

using namespace kelolog;

namespace {

TEST(KeloLogLimitOptions, PrefixedNumbersAndTheirRefusals) {
    LogOptions o;
    std::string error;
    ASSERT_EQ(
        Parse({"--device", "/dev/ttyUSB0", "--low", "4.75", "--high", "5.25k", "--exit-on-limit"},
              o, error),
        LogParse::Run)
        << error;
    // 4.75 and 5.25 are exact in binary, and so is 5.25 x 1000 = 5250, so plain equality will do.
    EXPECT_EQ(o.low, 4.75);
    EXPECT_EQ(o.high, 5250.0);
    EXPECT_TRUE(o.exitOnLimit);
    LogOptions one;
    ASSERT_EQ(Parse({"--high", "10m"}, one, error), LogParse::Run) << error;
    // A limit that was not given stays unset, which is different from a limit of 0.
    EXPECT_FALSE(one.low);
    // 10m is 10 x 0.001, which may be rounded, so the comparison allows for a few units in the
    // last place.
    EXPECT_DOUBLE_EQ(*one.high, 0.01);
    EXPECT_FALSE(one.exitOnLimit);

    // In order: no number, an unknown prefix, an empty text, a band upside down, limits or the
    // exit option with a log file as input, and an option without its value.
    const std::vector<std::vector<std::string>> bad = {
        {"--low", "abc"},
        {"--high", "5q"},
        {"--low", ""},
        {"--low", "5.25", "--high", "4.75"},
        {"--from", "run.kvd", "--csv", "--low", "1"},
        {"--from", "run.kvd", "--csv", "--exit-on-limit"},
        {"--low"},
    };
    for (const auto& args : bad) {
        // Fresh options for each case, so that values from an earlier parse cannot cause or hide
        // an error.
        LogOptions b;
        EXPECT_EQ(Parse(args, b, error), LogParse::Error) << args[0] << " " << args.back();
        EXPECT_FALSE(error.empty());
    }
    Parse({"--low", "5.25", "--high", "4.75"}, o, error);
    EXPECT_EQ(error, "--low is above --high");
}

// kelo-meter on a pty playing the script over and over; the path of its terminal.
class MeterScript {
public:
    explicit MeterScript(const std::string& script) {
        const std::string path = m_dir.filePath("run.script").toStdString();
        // The unnamed stream closes at the end of the statement, so the script is complete on disk
        // before the meter starts.
        std::ofstream(path) << script;
        m_meter.start(KELO_METER_EXE,
                      {"--script", QString::fromStdString(path), "--loop", "--quiet"});
        EXPECT_TRUE(m_meter.waitForStarted(5000));
        // The meter's first line is its terminal's path. The loop waits for the whole line and
        // gives up when 5 s pass without output, which leaves m_path empty.
        while (!m_meter.canReadLine() && m_meter.waitForReadyRead(5000)) {
        }
        m_path = QString::fromUtf8(m_meter.readLine().trimmed());
    }
    // The meter is stopped before the members are destroyed, so its script file outlives it.
    ~MeterScript() {
        m_meter.terminate();
        m_meter.waitForFinished(5000);
    }
    const QString& Path() const { return m_path; }

private:
    QTemporaryDir m_dir;
    QProcess m_meter;
    QString m_path;
};

// rows[0] is the CSV header, so the samples start at index 1 and there are rows.size() - 1 of
// them.
struct LogRun {
    int code = -1;
    std::vector<std::string> rows;
    std::string err;
};

LogRun RunLog(const QStringList& args) {
    QProcess log;
    log.start(KELO_LOG_EXE, args);
    LogRun run;
    EXPECT_TRUE(log.waitForFinished(30000));
    run.code = log.exitCode();
    run.err = log.readAllStandardError().toStdString();
    // The newline after the last row makes split return an empty piece at the end, which must not
    // count as a row.
    for (const QByteArray& row : log.readAllStandardOutput().split('\n'))
        if (!row.isEmpty())
            run.rows.push_back(row.toStdString());
    return run;
}

// The limit word is the last column: ",V,DC,low" gives "low", and a row that ends in a comma gives
// an empty text.
std::string LastCell(const std::string& row) {
    return row.substr(row.rfind(',') + 1);
}

// In for a while, low, in, high, then over range: each of them several samples long.
constexpr char kCrossing[] = "frame B \"  5.00\" \" VDC\"\nrepeat 20\n"
                             "frame B \"  4.50\" \" VDC\"\nrepeat 10\n"
                             "frame B \"  5.10\" \" VDC\"\nrepeat 10\n"
                             "frame B \"  5.60\" \" VDC\"\nrepeat 10\n"
                             "frame B \" 39.99\" \" VDC\"\nrepeat 10\n";

TEST(KeloLogLimits, ExitOnLimitStopsAtTheFirstReadingOutWithStatusFive) {
    TempSettings settings;
    MeterScript meter(kCrossing);
    const LogRun run = RunLog({"--device", meter.Path(), "--ticks", "1", "--csv", "--low", "4.75",
                               "--high", "5.25", "--exit-on-limit"});
    EXPECT_EQ(run.code, 5) << run.err;
    // The header and at least the sample that stopped the run.
    ASSERT_GE(run.rows.size(), 2u) << run.err;
    EXPECT_TRUE(run.rows[0].ends_with(",over_range,si_value,si_unit,coupling,limit"))
        << run.rows[0];
    // Every row before the last is in; the last, written before the stop, is the one out.
    for (std::size_t i = 1; i + 1 < run.rows.size(); ++i)
        EXPECT_EQ(LastCell(run.rows[i]), "in") << run.rows[i];
    // Either side is allowed, because the logger can join the looping script at any point and may
    // meet the high part first.
    EXPECT_TRUE(LastCell(run.rows.back()) == "low" || LastCell(run.rows.back()) == "high")
        << run.rows.back();
    EXPECT_NE(run.err.find("limits of DCV: 4.75 V to 5.25 V"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("a reading is out of limits (" + LastCell(run.rows.back()) + ")"),
              std::string::npos)
        << run.err;
    // Minus one for the header; the reading that ended the run is counted too.
    const std::string summary = "limits: " + std::to_string(run.rows.size() - 1) + " samples, ";
    EXPECT_NE(run.err.find(summary), std::string::npos) << run.err;
}

TEST(KeloLogLimits, TheSummaryCountsWhatTheRowsSayBothWays) {
    TempSettings settings;
    MeterScript meter(kCrossing);
    // Without --exit-on-limit the run carries on through readings that are out, long enough to see
    // all parts of the script.
    const LogRun run = RunLog({"--device", meter.Path(), "--ticks", "1", "--csv", "--low", "4.75",
                               "--high", "5.25", "--samples", "120"});
    EXPECT_EQ(run.code, 0) << run.err;
    ASSERT_EQ(run.rows.size(), 121u) << run.err;
    long low = 0, high = 0, in = 0, overHigh = 0;
    for (std::size_t i = 1; i < run.rows.size(); ++i) {
        const std::string word = LastCell(run.rows[i]);
        low += word == "low";
        high += word == "high";
        in += word == "in";
        // An over-range row is out, high.
        if (run.rows[i].find(",DCV,1,") != std::string::npos) {
            EXPECT_EQ(word, "high") << run.rows[i];
            ++overHigh;
        }
    }
    EXPECT_GT(low, 0);
    // Over-range rows are counted in high as well, so high has to be larger for the 5.60 V
    // readings to have shown up.
    EXPECT_GT(high, overHigh);
    EXPECT_GT(overHigh, 0);
    // No sample may have an empty or unknown word.
    EXPECT_EQ(low + high + in, 120);
    const std::string summary = "kelo-log: limits: 120 samples, " + std::to_string(low) +
                                " out low, " + std::to_string(high) + " out high";
    EXPECT_NE(run.err.find(summary), std::string::npos) << run.err;
}

TEST(KeloLogLimits, TheSettingsFileLimitsHoldWithoutTheOptions) {
    TempSettings settings("[Limits]\nEnabled=1\nDCV Low=4.75\nDCV High=5.25\n");
    MeterScript meter(kCrossing);
    // The logger finds the limits through KELO_INI, which it inherits from this process.
    const LogRun run = RunLog(
        {"--device", meter.Path(), "--ticks", "1", "--csv", "--samples", "60", "--exit-on-limit"});
    EXPECT_EQ(run.code, 5) << run.err;
    ASSERT_GE(run.rows.size(), 2u);
    EXPECT_NE(LastCell(run.rows.back()), "in");
    // Without limits anywhere the column stays empty and no run stops.
    settings.Write("[Limits]\nEnabled=0\nDCV Low=4.75\nDCV High=5.25\n");
    const LogRun off = RunLog(
        {"--device", meter.Path(), "--ticks", "1", "--csv", "--samples", "30", "--exit-on-limit"});
    // Disabled limits leave --exit-on-limit nothing to act on, so the run reaches its 30 samples
    // and ends with status 0.
    EXPECT_EQ(off.code, 0) << off.err;
    ASSERT_EQ(off.rows.size(), 31u);
    for (std::size_t i = 1; i < off.rows.size(); ++i)
        EXPECT_EQ(LastCell(off.rows[i]), "") << off.rows[i];
    EXPECT_EQ(off.err.find("limits:"), std::string::npos) << off.err;
}

TEST(KeloLogLimits, BadLimitsInTheSettingsFileAreToldOnceAndTheRestHolds) {
    const std::string text = "[Limits]\nEnabled=1\nDCV Low=4.75\nDCV High=5.25\nOHM Low=12x\n";
    TempSettings settings(text);
    MeterScript meter(kCrossing);
    const LogRun run =
        RunLog({"--device", meter.Path(), "--ticks", "1", "--samples", "5", "--csv"});
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string said = "OHM, low limit: \"12x\" has an unknown prefix or unit";
    const std::size_t at = run.err.find(said);
    EXPECT_NE(at, std::string::npos) << run.err;
    // The search goes on one character past the first hit, so a second telling would be found.
    EXPECT_EQ(run.err.find(said, at + 1), std::string::npos) << "once";
    EXPECT_EQ(LastCell(run.rows.back()), "in") << "DCV's limits hold";
    // The file must be byte for byte as before: the faulty OHM entry is reported, not corrected or
    // dropped.
    EXPECT_EQ(settings.Read(), text);
}

} // namespace
