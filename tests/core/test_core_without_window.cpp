// A plain core, as the window owns it, run on a real line, charted and saved with no widget.
#include "core/kelo_core.h"
#include "datafiles/csv_rows.h"
#include "platform/message_box.h"
#include "resources/ids.h"
#include "tests/support/frames.h"
#include "tests/support/link_wait.h"
#include "tests/support/pty.h"
#include "tests/support/temp_settings.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a window would have been told, kept apart from the core as the window is.
class ScreenTrail : public CKeloScreen {
public:
    std::map<int, std::string> texts;
    std::map<int, std::string> panes;
    std::vector<DrawList> paintings;
    void SetItemText(int id, std::string_view bytes) override { texts[id] = std::string(bytes); }
    void SetStatusPaneText(int id, std::string_view text) override {
        panes[id] = std::string(text);
    }
    void PaintGraphArea(const DrawList& list) override { paintings.push_back(list); }
};

// A terminal's screen: no reading controls, only what it was asked to show all the same.
class TerminalTrail : public ScreenTrail {
public:
    bool ShowsReadings() const override { return false; }
};

// The time of every sample the core logged.
class SampleTimes : public CSampleListener {
public:
    std::vector<std::chrono::system_clock::time_point> times;
    void OnSampleLogged(const LoggedSample& sample) override { times.push_back(sample.time); }
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The meter repeats its frame, as it does, and the core ticks until the frame is a logged line
// (the sampling clock decides which tick takes it); false after two seconds.
bool StreamUntilLogged(TestPty& meter, CKeloCore& core, const std::string& frame) {
    const int logged = core.LogLineCount();
    QElapsedTimer clock;
    clock.start();
    while (core.LogLineCount() == logged) {
        if (clock.elapsed() > 2000)
            return false;
        const std::size_t before = core.m_com.BytesQueued();
        meter.Write(frame);
        if (!WaitForQueued(core.m_com, before + frame.size()))
            return false;
        core.OnTimer();
    }
    return core.LogLineCount() == logged + 1;
}

// The same for a log that is full: until the listener heard one more sample.
bool StreamUntilHeard(TestPty& meter, CKeloCore& core, const std::string& frame,
                      const SampleTimes& heard) {
    const std::size_t count = heard.times.size();
    QElapsedTimer clock;
    clock.start();
    while (heard.times.size() == count) {
        const std::size_t before = core.m_com.BytesQueued();
        meter.Write(frame);
        if (clock.elapsed() > 2000 || !WaitForQueued(core.m_com, before + frame.size()))
            return false;
        core.OnTimer();
    }
    return heard.times.size() == count + 1;
}

TEST(CoreWithoutWindow, RunsChartsAndSavesOnARealLine) {
    TempSettings settings;
    std::vector<std::string> messages;
    const MessageSink previous =
        SetMessageSink([&messages](const std::string& t) { messages.push_back(t); });
    TestPty meter;
    ScreenTrail screen;
    CKeloCore core;
    core.SetScreen(&screen);
    core.OnCreateState();
    core.SetDeviceOverride(meter.SlavePath());

    ASSERT_TRUE(core.OnCommand(ID_RUN_START));
    ASSERT_EQ(core.m_bRunning, 1);
    core.m_com.m_nReloadTicks = 1;
    const std::vector<std::string> values = {" 1.250", " 2.500", " 3.750"};
    for (const std::string& v : values)
        ASSERT_TRUE(StreamUntilLogged(meter, core, MakeFrame('B', v))) << v;
    EXPECT_EQ(screen.texts[IDC_VALUE], values.back());
    ASSERT_TRUE(core.OnCommand(ID_RUN_STOP));
    EXPECT_EQ(core.m_bRunning, 0);
    ASSERT_EQ(core.m_nLogCount, 3);
    ASSERT_EQ(core.LogLineCount(), 3);
    EXPECT_TRUE(core.HasUnsavedData());

    // The chart: every logged value, drawn into the graph area.
    screen.paintings.clear();
    ASSERT_TRUE(core.OnCommand(ID_VIEW_LINE));
    EXPECT_EQ(core.m_nViewMode, 3);
    ASSERT_FALSE(screen.paintings.empty());
    EXPECT_FALSE(screen.paintings.back().empty());
    EXPECT_FLOAT_EQ(core.m_fChartValues[0], 1.25f);
    EXPECT_FLOAT_EQ(core.m_fChartValues[1], 2.5f);
    EXPECT_FLOAT_EQ(core.m_fChartValues[2], 3.75f);

    // The save: a real file holding each line with its line feed, read back by another core.
    const std::string ini = settings.Path();
    const std::string path = ini.substr(0, ini.find_last_of('/')) + "/run.kvd";
    ASSERT_TRUE(core.SaveDataFile(path));
    EXPECT_FALSE(core.HasUnsavedData());
    const std::string saved = ReadFile(path);
    ASSERT_GE(saved.size(), 3u * 68u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(saved.substr(static_cast<std::size_t>(i) * 68, 68), core.LogLineText(i) + "\n");
    EXPECT_EQ(screen.panes[ID_INDICATOR_FILE], "run.kvd");

    CKeloCore reader;
    reader.OnCreateState();
    ASSERT_TRUE(reader.OpenDataFile(path));
    ASSERT_EQ(reader.LogLineCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(reader.LogLineText(i), core.LogLineText(i)) << i;
    EXPECT_EQ(messages, std::vector<std::string>{});
    SetMessageSink(previous);
}

TEST(CoreWithoutWindow, AScreenWithoutReadingControlsIsToldNoReading) {
    TempSettings settings;
    TestPty meter;
    TerminalTrail screen;
    SampleTimes heard;
    CKeloCore core;
    core.SetScreen(&screen);
    core.AddSampleListener(&heard);
    core.OnCreateState();
    core.SetDeviceOverride(meter.SlavePath());
    ASSERT_TRUE(core.OnCommand(ID_RUN_START));
    core.m_com.m_nReloadTicks = 1;
    ASSERT_TRUE(core.OnCommand(IDC_PEAK_HOLD));
    for (const char* v : {" 1.250", " 2.500", " 0.750"})
        ASSERT_TRUE(StreamUntilLogged(meter, core, MakeFrame('B', v))) << v;
    EXPECT_EQ(screen.texts[IDC_VALUE], "WAIT") << "the value went to a control nobody has";
    EXPECT_EQ(screen.texts.count(IDC_UNIT), 1u);
    EXPECT_EQ(screen.texts[IDC_UNIT], " ") << "as Start left it";
    EXPECT_EQ(screen.texts.count(IDC_PEAK_TEXT1), 0u);
    // The log, its listeners and the derived figures went on all the same.
    ASSERT_EQ(core.LogLineCount(), 3);
    EXPECT_EQ(core.LogLineText(2).substr(15, 6), " 0.750");
    EXPECT_EQ(heard.times.size(), 3u);
    EXPECT_FLOAT_EQ(core.m_fPeakMax, 2.5f);
    EXPECT_FLOAT_EQ(core.m_fPeakMin, 0.75f);
    ASSERT_TRUE(core.OnCommand(ID_RUN_STOP));
}

// A listener that takes itself off the list when it hears its first sample.
class LeavingListener : public CSampleListener {
public:
    explicit LeavingListener(CKeloCore& core) : m_core(core) {}
    int heard = 0;
    void OnSampleLogged(const LoggedSample&) override {
        ++heard;
        m_core.RemoveSampleListener(this);
    }

private:
    CKeloCore& m_core;
};

// However many listeners there are, each leaving while it is told: every one hears the sample
// it left on, once, and none the next.
TEST(CoreWithoutWindow, ListenersMayLeaveWhileTheyAreTold) {
    for (int count : {1, 3, 8, 9, 20}) {
        SCOPED_TRACE(count);
        TempSettings settings;
        TestPty meter;
        SampleTimes heard;
        CKeloCore core;
        std::vector<std::unique_ptr<LeavingListener>> leaving;
        for (int i = 0; i < count; ++i) {
            leaving.push_back(std::make_unique<LeavingListener>(core));
            core.AddSampleListener(leaving.back().get());
        }
        core.AddSampleListener(&heard);
        core.OnCreateState();
        core.SetDeviceOverride(meter.SlavePath());
        ASSERT_TRUE(core.OnCommand(ID_RUN_START));
        core.m_com.m_nReloadTicks = 1;
        for (const char* v : {" 1.250", " 2.500"})
            ASSERT_TRUE(StreamUntilHeard(meter, core, MakeFrame('B', v), heard)) << v;
        for (const auto& l : leaving)
            EXPECT_EQ(l->heard, 1);
        EXPECT_EQ(heard.times.size(), 2u) << "the one that stayed heard both";
        ASSERT_TRUE(core.OnCommand(ID_RUN_STOP));
    }
}

// A run longer than the log: the log keeps its newest lines and its export each line's own
// time, however many lines went before.
TEST(CoreWithoutWindow, ARollingLogExportsEachLineWithTheTimeItWasTaken) {
    TempSettings settings;
    TestPty meter;
    SampleTimes heard;
    CKeloCore core;
    core.AddSampleListener(&heard);
    core.OnCreateState();
    core.SetDeviceOverride(meter.SlavePath());
    ASSERT_TRUE(core.OnCommand(ID_RUN_START));
    core.m_com.m_nReloadTicks = 1;
    const int samples = 2 * static_cast<int>(CReadingLog::kSampleLimit) + 123;
    const auto digits = [](std::size_t n) { return std::to_string(1000 + n % 1000).substr(1); };
    for (int n = 0; n < samples; ++n)
        ASSERT_TRUE(StreamUntilHeard(meter, core, MakeFrame('B', " 1." + digits(n)), heard)) << n;
    ASSERT_TRUE(core.OnCommand(ID_RUN_STOP));
    ASSERT_EQ(heard.times.size(), static_cast<std::size_t>(samples));
    const std::size_t kept = CReadingLog::kSampleLimit - 1;
    ASSERT_EQ(core.LogLineCount(), static_cast<int>(kept));
    ASSERT_EQ(core.LineTimes().size(), kept);

    const std::string ini = settings.Path();
    const std::string path = ini.substr(0, ini.find_last_of('/')) + "/rolling.csv";
    ASSERT_TRUE(core.ExportCsvFile(path));
    const std::string csv = ReadFile(path);
    std::vector<std::string> rows;
    for (std::size_t at = csv.find('\n') + 1; at < csv.size(); at = csv.find('\n', at) + 1)
        rows.push_back(csv.substr(at, csv.find('\n', at) - at));
    ASSERT_EQ(rows.size(), kept);
    for (std::size_t i = 0; i < kept; ++i) {
        const std::size_t sample = heard.times.size() - kept + i;
        EXPECT_EQ(rows[i].substr(0, rows[i].find(',')), datafiles::CsvTimeText(heard.times[sample]))
            << "row " << i;
        EXPECT_EQ(core.LogLineText(static_cast<int>(i)).substr(18, 3), digits(sample))
            << "row " << i;
    }
}

} // namespace
