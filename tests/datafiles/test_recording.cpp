// The recording of a run on real files: every logged sample a row on disk the moment it is
// logged, one file per run, and a recording that cannot be written told once.
#include "datafiles/recording.h"

#include "datafiles/csv_rows.h"
#include "platform/iso_time.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

// Drives a recording object by hand through run starts, logged samples, switching off and run
// ends, then reads the CSV files back from disk and compares them with what was logged. Small
// helpers split a file into rows, list a folder and build log lines in fixed columns. The fixture
// holds a recorder on a temporary settings folder and collects its failure reports in a list. The
// later tests make writing fail through a blocked folder, a file-size limit and a full small disk,
// and check the reports and what stays on disk.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The newline ending the last row adds no empty row, so a header and one sample count as 2.
std::vector<std::string> Rows(const std::string& text) {
    std::vector<std::string> rows;
    std::istringstream in(text);
    for (std::string row; std::getline(in, row);)
        rows.push_back(row);
    return rows;
}

// With the error_code overload a folder that does not exist gives an empty list instead of an
// exception. The names are sorted because directory order is unspecified.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A log line of the given value text and function label, at a clock time.
std::string Line(const std::string& value, const std::string& unit, const std::string& label) {
    // The columns are fixed: the value starts at offset 15, the function label at 41 and the
    // repeated value at 61. The clock text is the same for any sample, so the times expected in
    // the files come from the sample's own time.
    std::string line = " 09:05:07      " + value + unit;
    line.resize(41, ' ');
    line += label;
    line.resize(61, ' ');
    line += value;
    return line;
}

// Member order matters: the settings are built before the recorder, whose constructor takes their
// folder, and the report list outlives the recorder whose callback fills it.
class Recording : public testing::Test {
protected:
    Recording()
        : m_recorder(m_settings.RecordingsFolder(),
                     [this](const std::string& text) { m_reports.push_back(text); }) {}

    void StartRun(Clock::time_point at) {
        RunStart run;
        run.time = at;
        run.device = "/dev/ttyUSB0";
        m_recorder.OnRunStarted(run);
    }
    void Log(const std::string& line, const std::string& value, Clock::time_point at,
             bool over = false) {
        // The sample only points at the line text, so a string built in the call to Log lasts just
        // long enough: until that call returns.
        LoggedSample sample;
        sample.line = line;
        sample.valueAsReceived = value;
        sample.bOverRange = over;
        sample.time = at;
        m_recorder.OnSampleLogged(sample);
    }

    TempSettings m_settings;
    std::vector<std::string> m_reports;
    CRecordingFile m_recorder;
    const Clock::time_point m_start = Clock::from_time_t(1797930307); // 2026-12-22 09:05:07 UTC
};

TEST_F(Recording, EveryLineOfARunInOrderAcrossFunctionChangesWithMilliseconds) {
    StartRun(m_start);
    EXPECT_FALSE(fs::exists(m_settings.RecordingsFolder())) << "made at the first sample";
    std::vector<std::string> expected = {
        "time,value,unit,aux_value,aux_unit,function,over_range,si_value,si_unit,coupling,limit"};
    int n = 0;
    // Each call moves on by 250 ms, giving 257, 507, 757, 1007 and 1257 ms after the start. The
    // fourth falls on .007, which shows that milliseconds keep their leading zeros.
    auto at = [&] { return m_start + std::chrono::milliseconds(250 * ++n + 7); };
    for (const char* v : {" 1.234", " 1.235", " 3.999"}) {
        const auto t = at();
        // An over-range sample leaves both value and si_value empty and sets over_range to 1. So "
        // 1.234" ends as ",1.234,Vdc,,,DCV,0,1.234,V,DC," and " 3.999" as ",,Vdc,,,DCV,1,,V,DC,".
        // The v + 1 drops the leading space of the received text.
        const bool over = std::string(v) == " 3.999";
        Log(Line(v, " Vdc", "DCV"), v, t, over);
        expected.push_back(IsoLocalTimeMs(t) + (over ? ",," : "," + std::string(v + 1) + ",") +
                           "Vdc,,,DCV," + (over ? "1,," : "0," + std::string(v + 1) + ",") +
                           "V,DC,");
    }
    // Emptying the log must not end the recording: the ACV rows are expected below the DCV rows,
    // under the same single header.
    m_recorder.OnLogEmptied("function or range change");
    for (const char* v : {" 230.1", " 229.9"}) {
        const auto t = at();
        Log(Line(v, " Vac", "ACV"), v, t);
        expected.push_back(IsoLocalTimeMs(t) + "," + std::string(v + 1) + ",Vac,,,ACV,0," +
                           std::string(v + 1) + ",V,AC,");
    }
    const std::string path = m_recorder.Path();
    EXPECT_EQ(path, m_settings.RecordingsFolder() + "/" + RecordingFileName(m_start));
    // Each row is in the file before the run ends: nothing waits in a buffer of ours.
    EXPECT_EQ(Rows(ReadFile(path)), expected);
    m_recorder.OnRunEnded();
    EXPECT_EQ(Rows(ReadFile(path)), expected);
    EXPECT_EQ(m_recorder.RowsWritten(), 5);
    EXPECT_TRUE(m_reports.empty());
    // Starts at 1 to pass over the header. Date and time to the second take 19 characters, so the
    // point sits at index 19.
    for (std::size_t i = 1; i < expected.size(); ++i)
        EXPECT_EQ(expected[i][19], '.') << "milliseconds: " << expected[i];
}

TEST_F(Recording, EachRunHasAFileNamedByItsStartAndAnOffRecorderWritesNone) {
    StartRun(m_start);
    Log(Line(" 1.000", " Vdc", "DCV"), " 1.000", m_start);
    m_recorder.OnRunEnded();
    const std::string first = m_recorder.Path();

    // 61 seconds changes both the minute and the second, so the two start times give different
    // names.
    StartRun(m_start + std::chrono::seconds(61));
    Log(Line(" 2.000", " Vdc", "DCV"), " 2.000", m_start + std::chrono::seconds(62));
    m_recorder.OnRunEnded();
    EXPECT_NE(m_recorder.Path(), first);
    EXPECT_EQ(Rows(ReadFile(first)).size(), 2u);
    EXPECT_EQ(Rows(ReadFile(m_recorder.Path())).size(), 2u);

    // A run with nothing logged leaves no file behind.
    StartRun(m_start + std::chrono::seconds(200));
    m_recorder.OnRunEnded();
    m_recorder.SetEnabled(false);
    StartRun(m_start + std::chrono::seconds(300));
    Log(Line(" 3.000", " Vdc", "DCV"), " 3.000", m_start + std::chrono::seconds(301));
    m_recorder.OnRunEnded();
    // Still two files: the third run logged nothing, and the fourth started with the recorder off.
    EXPECT_EQ(FilesIn(m_settings.RecordingsFolder()).size(), 2u);
    // Only the length is compared, so the check holds in any time zone.
    EXPECT_EQ(RecordingFileName(Clock::from_time_t(0)).size(),
              std::string("1970-01-01_00-00-00.csv").size());
}

// No new run is started after switching on again, so the second file belongs to the same run. The
// sample 1.001, logged while off, is in neither file: each has its header and one row.
TEST_F(Recording, OffDuringARunClosesTheFileAndOnAgainStartsAnother) {
    StartRun(m_start);
    Log(Line(" 1.000", " Vdc", "DCV"), " 1.000", m_start);
    const std::string first = m_recorder.Path();
    m_recorder.SetEnabled(false);
    Log(Line(" 1.001", " Vdc", "DCV"), " 1.001", m_start + std::chrono::seconds(1));
    m_recorder.SetEnabled(true);
    Log(Line(" 1.002", " Vdc", "DCV"), " 1.002", m_start + std::chrono::seconds(2));
    m_recorder.OnRunEnded();
    EXPECT_EQ(Rows(ReadFile(first)).size(), 2u);
    ASSERT_NE(m_recorder.Path(), first);
    const std::vector<std::string> rows = Rows(ReadFile(m_recorder.Path()));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NE(rows[1].find(",1.002,"), std::string::npos) << rows[1];
}

TEST_F(Recording, TwoMetersStartedInTheSameSecondKeepTheirOwnFiles) {
    // The second recorder gets an empty report callback and has to record without one. The
    // fixture's helpers drive only m_recorder, so its run and sample are built by hand.
    CRecordingFile other(m_settings.RecordingsFolder(), {});
    RunStart run;
    run.time = m_start;
    other.OnRunStarted(run);
    StartRun(m_start);
    // This sample goes first, so the file named for that second already exists when the other
    // recorder makes its own.
    Log(Line(" 1.000", " Vdc", "DCV"), " 1.000", m_start);
    LoggedSample sample;
    const std::string line = Line(" 5.000", " Vdc", "DCV");
    sample.line = line;
    sample.valueAsReceived = " 5.000";
    sample.time = m_start;
    other.OnSampleLogged(sample);
    EXPECT_NE(other.Path(), m_recorder.Path());
    EXPECT_NE(ReadFile(other.Path()).find(",5.000,"), std::string::npos);
    EXPECT_NE(ReadFile(m_recorder.Path()).find(",1.000,"), std::string::npos);
}

TEST_F(Recording, AFolderThatCannotBeMadeIsToldOnceAndTheRunGoesOn) {
    // A file where the folder should be: no folder can be made, whoever runs the test.
    fs::create_directories(m_settings.DataHome());
    std::ofstream(m_settings.DataHome() + "/kelo") << "not a folder";
    StartRun(m_start);
    for (int i = 0; i < 5; ++i)
        Log(Line(" 1.000", " Vdc", "DCV"), " 1.000", m_start);
    // Five failed samples give one report. ASSERT stops the test here if the list is empty, before
    // its first element is read.
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_NE(m_reports[0].find(m_settings.RecordingsFolder()), std::string::npos) << m_reports[0];
    EXPECT_NE(m_reports[0].find("The run goes on"), std::string::npos) << m_reports[0];
    EXPECT_EQ(m_recorder.RowsWritten(), 0);
    m_recorder.OnRunEnded();
    // The next run tries again, and says so again.
    StartRun(m_start + std::chrono::seconds(10));
    // The blocking file is still there, so this fails too; starting a run is what allows a second
    // report.
    Log(Line(" 1.000", " Vdc", "DCV"), " 1.000", m_start);
    EXPECT_EQ(m_reports.size(), 2u);
}

TEST_F(Recording, AFullDiskIsToldOnceAndTheFileKeepsItsWholeRows) {
    StartRun(m_start);
    Log(Line(" 1.000", " Vdc", "DCV"), " 1.000", m_start);
    const std::string path = m_recorder.Path();
    // The run is still open, yet the size already covers the header and the first row, because
    // rows reach the file as they are logged.
    const auto written = static_cast<rlim_t>(fs::file_size(path));
    // A file-size limit fails the writes beyond it as a full disk does, even for root.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered, so it can be raised again without privileges. The limit
    // holds for the whole process and is put back before the file is checked.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    // With a 23-character time a row here takes 54 bytes including its newline: one fits in 100,
    // two need 108.
    tight.rlim_cur = written + 100; // room for one more row and part of the next
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    for (int i = 0; i < 6; ++i)
        Log(Line(" 1.001", " Vdc", "DCV"), " 1.001", m_start + std::chrono::seconds(i));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    ASSERT_EQ(m_reports.size(), 1u);
    EXPECT_NE(m_reports[0].find(path), std::string::npos) << m_reports[0];
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.back(), '\n') << "no row cut short";
    // The 1 is the header. RowsWritten must count only rows that are whole in the file, not the
    // one that failed halfway.
    EXPECT_EQ(Rows(text).size(), 1u + static_cast<std::size_t>(m_recorder.RowsWritten()));
    // The row logged before the limit and at least one after it.
    EXPECT_GE(m_recorder.RowsWritten(), 2);
    m_recorder.OnRunEnded();
}

// A disk full from the start: nothing is left behind, the reason is said as Save says it, and
// the next run records again once there is room.
TEST_F(Recording, AFullDiskLeavesNoEmptyFileAndSaysSoAsSaveDoes) {
    SmallDisk disk;
    if (!disk.Ready())
        GTEST_SKIP() << disk.Why();
    const std::string folder = disk.Folder() + "/recordings";
    // The folder is made before the disk is filled, so it is the recording file that fails, not
    // the making of its folder.
    fs::create_directories(folder);
    CRecordingFile recorder(folder, [this](const std::string& text) { m_reports.push_back(text); });
    disk.Fill();
    RunStart run;
    run.time = m_start;
    recorder.OnRunStarted(run);
    const std::string line = Line(" 1.000", " Vdc", "DCV"); // the sample only points at it
    LoggedSample sample;
    sample.line = line;
    sample.valueAsReceived = " 1.000";
    sample.time = m_start;
    for (int i = 0; i < 3; ++i)
        recorder.OnSampleLogged(sample);
    EXPECT_EQ(m_reports, std::vector<std::string>{"The recording of this run stopped: cannot "
                                                  "write a recording in " +
                                                  folder +
                                                  ". The disk is full. The run goes on, and the "
                                                  "log keeps its lines."});
    EXPECT_TRUE(FilesIn(folder).empty()) << "no empty recording left";
    EXPECT_EQ(recorder.Path(), "");
    recorder.OnRunEnded();

    disk.FreeOnePage();
    // The later start gives the new run another file name, while the reused sample keeps its old
    // time.
    run.time = m_start + std::chrono::seconds(5);
    recorder.OnRunStarted(run);
    recorder.OnSampleLogged(sample);
    EXPECT_EQ(recorder.RowsWritten(), 1);
    EXPECT_EQ(FilesIn(folder).size(), 1u);
    recorder.OnRunEnded();
}

} // namespace
