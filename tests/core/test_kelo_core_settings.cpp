// Settings values from a hand-edited file at the ends of their range: used as they stand,
// computed without overflow, and a sampling interval that would never end is told.
#include "tests/core/recording_core.h"

#include "platform/message_box.h"
#include "resources/ids.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

// A message's first line; the lines below it say why and what to do.
std::vector<std::string> FirstLines(const std::vector<std::string>& messages) {
    std::vector<std::string> lines;
    for (const std::string& m : messages)
        lines.push_back(m.substr(0, m.find('\n')));
    return lines;
}

// Collects every text the core sends to the message sink while a test runs, so a test can check
// which messages appear, in what order and how often.
class KeloCoreRange : public testing::Test {
protected:
    void SetUp() override {
        // The sink captures this fixture. TearDown must put the previous one back, or a later
        // message would be pushed into a vector that no longer exists.
        m_previous = SetMessageSink([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override { SetMessageSink(m_previous); }

    std::vector<std::string> messages;

private:
    MessageSink m_previous;
};

// The pane shows the index plus one. For INT_MAX that is 2147483648, which an int cannot hold, so
// the sum has to be made in a wider type; INT_MIN gives -2147483647 and -1 gives 0.
TEST_F(KeloCoreRange, PortIndexesAtTheEndsShowAndFailToOpen) {
    struct Case {
        const char* ini;
        int index;
        const char* pane;
    } cases[] = {
        {"[COMM]\nPort=2147483647\n", INT_MAX, "COM 2147483648"},
        {"[COMM]\nPort=-2147483648\n", INT_MIN, "COM -2147483647"},
        {"[COMM]\nPort=-1\n", -1, "COM 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        TempSettings settings(c.ini);
        // The sink outlives each case, and the comparison below takes the whole list, so messages
        // of the case before must go first.
        messages.clear();
        RecordingCore core;
        core.OnCreateState();
        EXPECT_EQ(core.m_portParams.m_nPort, c.index);
        EXPECT_EQ(core.panes[ID_INDICATOR_PORT], c.pane);
        // An index outside the ports on offer gives port number 0, and this is the COM0 that the
        // failure text names below.
        EXPECT_EQ(core.PortNumber(), 0);
        core.OnRunStart();
        EXPECT_EQ(FirstLines(messages), std::vector<std::string>{"Failed to Open ComPort"});
        EXPECT_NE(messages.at(0).find("COM0 is not one of COM1 to COM4."), std::string::npos);
        EXPECT_EQ(core.m_bRunning, 0);
    }
}

TEST_F(KeloCoreRange, AnIntervalBeyondAnyWaitIsToldOnceAtStartAndCut) {
    const std::string ini =
        "[Sampling Time]\nCurrent=2147483647\n[COMM]\nDevice2=/nonexistent/tty\n";
    // The device path does not exist, so each start below ends in a failed open. That lets two
    // starts follow each other with no run in between.
    TempSettings settings(ini);
    RecordingCore core;
    core.OnCreateState();
    EXPECT_EQ(core.m_portParams.m_nSamplingTicks, kMaxSamplingTicks);
    EXPECT_EQ(core.m_com.m_nReloadTicks, kMaxSamplingTicks);
    EXPECT_TRUE(messages.empty()) << "told at Start, not at creation";
    core.OnRunStart();
    // The second start adds only its open failure. The message on the interval comes once, ahead
    // of the first failure.
    core.OnRunStart();
    EXPECT_EQ(FirstLines(messages),
              (std::vector<std::string>{
                  "The sampling interval in the settings file (Current=2147483647) is "
                  "more than 1000000 ticks of 50 ms; 1000000 is used.",
                  "Failed to Open ComPort", "Failed to Open ComPort"}));
    // The file keeps its value; nothing is written for it.
    EXPECT_EQ(settings.Read(), ini);
}

TEST_F(KeloCoreRange, AChosenIntervalReplacesTheOneToldAbout) {
    TempSettings settings("[Sampling Time]\nCurrent=5000000\n[COMM]\nDevice2=/nonexistent/tty\n");
    RecordingCore core;
    core.OnCreateState();
    // Choosing an interval between creation and start drops the message still waiting about
    // 5000000, so the failed open is the only one left.
    core.OnSampling(ID_SAMPLING_2SEC);
    core.OnRunStart();
    EXPECT_EQ(FirstLines(messages), std::vector<std::string>{"Failed to Open ComPort"});
    EXPECT_EQ(core.m_com.m_nReloadTicks, 38);
}

TEST_F(KeloCoreRange, TheLowestIntervalIsUsedAsItStandsWithoutOverflow) {
    TempSettings settings("[Sampling Time]\nCurrent=-2147483648\n[COMM]\nPort=1\n");
    RecordingCore core;
    core.OnCreateState();
    EXPECT_EQ(core.m_com.m_nReloadTicks, INT_MIN);
    // A sample was due and the countdown reloaded from it; the ticks go on below it.
    core.SetViewMode(1);
    core.m_com.m_nSampleCountdown = core.m_com.m_nReloadTicks;
    for (int tick = 0; tick < 3; ++tick)
        core.OnTimer();
    // Three ticks leave the countdown at INT_MIN. A plain decrement from there would overflow a
    // signed int, which is undefined behaviour.
    EXPECT_EQ(core.m_com.m_nSampleCountdown, INT_MIN);
    EXPECT_TRUE(messages.empty());
}

TEST_F(KeloCoreRange, ALongUseDisplayTextIsCutToWhatAPaneCanHold) {
    // Two limits apply to the 20000 characters: the core keeps the first kMaxSamplingDisplay of
    // them, and the pane gets the first 64.
    const std::string display(20000, 'S');
    TempSettings settings("[Sampling Time]\nUse display=" + display + "\n");
    RecordingCore core;
    core.OnCreateState();
    EXPECT_EQ(core.m_strSamplingDisplay, display.substr(0, kMaxSamplingDisplay));
    EXPECT_EQ(core.panes[ID_INDICATOR_SAMPLING], display.substr(0, 64));
}

} // namespace
