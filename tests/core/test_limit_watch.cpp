// The run's watch on its limits: counts, the moment a reading goes out, kelo-log's run band, and
// Setup > Limits... on the core.
#include "core/limit_watch.h"

#include "acquisition/decode_frame.h"
#include "acquisition/log_line.h"
#include "platform/kelo_settings.h"
#include "resources/ids.h"
#include "tests/core/recording_core.h"
#include "tests/support/frames.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Takes a raw frame through decoding, HandleFunction and ComposeLogLine, so the watch is judged on
// log lines composed from real frames. The clock is fixed because no verdict here depends on it. A
// frame that does not decode fails the test but still returns a line, since a function with a
// return value cannot use ASSERT.
std::string LineOf(const std::string& frame) {
    MeterReading reading;
    DecodedExtras extras;
    // DecodeFrame takes this count by reference; at 1 the very first frame is expected to come
    // back as Due.
    std::int32_t due = 1;
    EXPECT_EQ(DecodeFrame(frame, reading, due, extras), DecodeResult::Due) << frame;
    const FunctionResult f = HandleFunction(reading, extras);
    return ComposeLogLine(reading, f, extras, "10:00:00");
}

// Finds a row by its key, so the tests do not depend on the order of the table. An unknown key
// fails the test and gives 0, which keeps the caller's index in range.
std::size_t IndexOf(std::string_view key) {
    for (std::size_t i = 0; i < kLimitRowCount; ++i)
        if (LimitRows()[i].key == key)
            return i;
    ADD_FAILURE() << key;
    return 0;
}

TEST(LimitWatch, CountsEachSampleAndTellsTheMomentAReadingGoesOut) {
    CLimitWatch watch;
    Limits limits;
    limits.bEnabled = true;
    limits.bands[IndexOf("DCV")] = LimitBand{4.75, 5.25};
    watch.SetLimits(limits);
    struct Step {
        const char* value;
        bool over;
        LimitState state;
        bool wentOut;
    };
    // With the band 4.75 to 5.25, going out means leaving an in reading: 4.50 goes out, 4.40 stays
    // out, and 5.50 changes sides without being a new going out. After 5.10 is in again, 39.99
    // with the over-range flag goes out as High.
    const Step steps[] = {
        {"  5.00", false, LimitState::In, false},  {"  4.50", false, LimitState::Low, true},
        {"  4.40", false, LimitState::Low, false}, {"  5.50", false, LimitState::High, false},
        {"  5.10", false, LimitState::In, false},  {" 39.99", true, LimitState::High, true},
        {"  5.00", false, LimitState::In, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.value);
        EXPECT_EQ(watch.Judge(LineOf(MakeFrame('B', s.value)), s.over), s.state);
        EXPECT_EQ(watch.Last(), s.state);
        EXPECT_EQ(watch.WentOut(), s.wentOut);
    }
    // Low are 4.50 and 4.40, high are 5.50 and 39.99, and Out is their sum.
    EXPECT_EQ(watch.Samples(), 7);
    EXPECT_EQ(watch.OutLow(), 2);
    EXPECT_EQ(watch.OutHigh(), 2);
    EXPECT_EQ(watch.Out(), 4);
    // A reading of another function has no limits and breaks the run of outs.
    EXPECT_EQ(watch.Judge(LineOf(MakeFrame('A', " 230.0", ' ', "VAC")), false), LimitState::None);
    // 6.00 is above 5.25, so the peek says High. The eight samples are the seven steps and the VAC
    // reading, which counts although it has no verdict.
    EXPECT_EQ(watch.Peek(LineOf(MakeFrame('B', "  6.00")), false), LimitState::High);
    EXPECT_EQ(watch.Samples(), 8) << "a peek is not counted";
    watch.OnRunStart();
    EXPECT_EQ(watch.Samples(), 0);
    EXPECT_EQ(watch.Out(), 0);
    EXPECT_EQ(watch.Last(), LimitState::None);
    EXPECT_EQ(watch.InForce(), limits) << "a new run keeps the limits";
}

TEST(LimitWatch, TheBeepIsOnceForEachGoingOutAndOnlyWhenAskedFor) {
    const char* values[] = {"  5.00", "  4.50", "  4.40", "  5.50", "  5.00", "  5.60", "  5.70"};
    for (bool beep : {false, true}) {
        CLimitWatch watch;
        Limits limits;
        limits.bEnabled = true;
        limits.bBeep = beep;
        limits.bands[IndexOf("DCV")] = LimitBand{4.75, 5.25};
        watch.SetLimits(limits);
        std::vector<int> beeps;
        for (int i = 0; i < 7; ++i) {
            watch.Judge(LineOf(MakeFrame('B', values[i])), false);
            if (watch.ShouldBeep())
                beeps.push_back(i);
        }
        // Index 1 (4.50) and index 5 (5.60) each follow an in reading. Indexes 2, 3 and 6 are out
        // as well but only continue, so they stay silent.
        const std::vector<int> expected = beep ? std::vector<int>{1, 5} : std::vector<int>{};
        EXPECT_EQ(beeps, expected) << beep;
    }
}

TEST(LimitWatch, TheRunBandGoesToTheFirstFunctionThatCanHaveLimits) {
    CLimitWatch watch;
    Limits file;
    file.bEnabled = true;
    file.bands[IndexOf("OHM")] = LimitBand{1.0, 2.0};
    watch.SetLimits(file);
    // The run band names no function, so it has no row until a reading that can have limits is
    // judged. From then on it belongs to that row alone.
    watch.SetRunBand(LimitBand{0.020, 0.030});
    EXPECT_EQ(watch.RunBandRow(), nullptr);
    const std::string diode = LineOf(MakeFrame('G', " 0.512", ' ', "VDC", " 0.512", "VDC "));
    EXPECT_EQ(watch.Judge(diode, false), LimitState::None);
    EXPECT_EQ(watch.RunBandRow(), nullptr) << "a diode cannot take it";
    // The band is in volts while the reading is in millivolts: 25.00 mV is 0.025 V, inside 0.020
    // to 0.030. Below, 31.00 mV is 0.031 V and therefore High.
    EXPECT_EQ(watch.Judge(LineOf(MakeFrame('D', " 25.00", 'm')), false), LimitState::In);
    ASSERT_NE(watch.RunBandRow(), nullptr);
    EXPECT_EQ(watch.RunBandRow()->key, "mVDC");
    EXPECT_EQ(watch.Judge(LineOf(MakeFrame('D', " 31.00", 'm')), false), LimitState::High);
    // Another function has none, not even the settings file's.
    EXPECT_EQ(watch.Judge(LineOf(MakeFrame('E', " 1.500", ' ', "OHM")), false), LimitState::None);
    EXPECT_EQ(watch.OutHigh(), 1);
}

// A core whose Limits dialog types what the test says.
class LimitsCore : public RecordingCore {
public:
    // False plays Cancel: the dialog then leaves the settings it was given untouched.
    bool answer = true;
    LimitSettings typed;
    LimitSettings offered;
    std::vector<std::pair<LimitState, long>> shownLimits;
    bool RunLimitsDialog(LimitSettings& s) override {
        // Kept before the answer overwrites s, so a test can see what the dialog opened with.
        offered = s;
        if (answer)
            s = typed;
        return answer;
    }
    void ShowLimit(LimitState state, long out) override { shownLimits.emplace_back(state, out); }
};

TEST(LimitsCommand, OkWritesTheChangedKeysAndPutsTheLimitsInForce) {
    TempSettings settings("[Limits]\nEnabled=0\nDCV Low=4.75\nDCV High=5.25\nOHM Low=abc\n");
    LimitsCore core;
    core.OnCreateState();
    EXPECT_FALSE(core.m_limitWatch.InForce().bEnabled);
    EXPECT_NE(core.m_strLimitsProblem.find("OHM, low limit: \"abc\" is not a number"),
              std::string::npos)
        << core.m_strLimitsProblem;
    // Starting from the loaded settings leaves the DCV texts as they were, so only the keys edited
    // below differ from the file.
    core.typed = core.m_limitSettings;
    core.typed.bEnabled = true;
    core.typed.texts[IndexOf("OHM")] = {"990", "1.01k"};
    // 5.30 V lies above 5.25. It gives the core a last line to judge again when OK puts new limits
    // in force.
    core.AppendLogLine(LineOf(MakeFrame('B', "  5.30")));
    ASSERT_TRUE(core.OnCommand(ID_SETUP_LIMITS));
    EXPECT_EQ(core.offered.texts[IndexOf("OHM")].low, "abc") << "the dialog shows the file's text";
    // Enabled and OHM Low change in place, OHM High is added, and the untouched DCV lines keep
    // their text.
    EXPECT_EQ(settings.Read(), "[Limits]\nEnabled=1\nDCV Low=4.75\nDCV High=5.25\nOHM Low=990\n"
                               "OHM High=1.01k\n");
    EXPECT_TRUE(core.m_limitWatch.InForce().bEnabled);
    EXPECT_EQ(core.m_limitWatch.InForce().bands[IndexOf("OHM")], (LimitBand{990.0, 1010.0}));
    EXPECT_TRUE(core.m_strLimitsProblem.empty());
    ASSERT_FALSE(core.shownLimits.empty());
    EXPECT_EQ(core.shownLimits.back().first, LimitState::High) << "the last line is shown again";

    // Off keeps every value; Cancel changes nothing.
    core.typed.bEnabled = false;
    ASSERT_TRUE(core.OnCommand(ID_SETUP_LIMITS));
    EXPECT_EQ(Profile::GetString("Limits", "OHM High", ""), "1.01k");
    EXPECT_EQ(core.shownLimits.back().first, LimitState::None);
    const std::string before = settings.Read();
    core.answer = false;
    // The typed settings differ from those in force, so taking them in spite of Cancel would show
    // in both checks below.
    core.typed.bEnabled = true;
    ASSERT_TRUE(core.OnCommand(ID_SETUP_LIMITS));
    EXPECT_EQ(settings.Read(), before);
    EXPECT_FALSE(core.m_limitWatch.InForce().bEnabled);
}

} // namespace
