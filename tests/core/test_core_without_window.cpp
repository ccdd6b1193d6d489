// A plain core, as the window owns it, run on a real line, charted and saved with no widget.
#include "core/kelo_core.h"
#include "platform/message_box.h"
#include "resources/ids.h"
#include "tests/support/frames.h"
#include "tests/support/link_wait.h"
#include "tests/support/pty.h"
#include "tests/support/temp_settings.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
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

} // namespace
