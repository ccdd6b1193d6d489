/*
 * Checks the simulator's frames from both ends: given fields must compose to exact bytes or be
 * refused, and generated or damaged frames go through the program's own DecodeFrame, which must
 * accept or reject them. Ranger and Rng carry state from call to call, so the order of calls
 * inside a test is part of what it expects. The tests share no state with each other.
 */
#include "acquisition/decode_frame.h"
#include "meter_sim.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using namespace kelosim;

namespace {

TEST(MeterFrames, ComposedFramesHaveTheMeterLayout) {
    struct Case {
        FrameFields fields;
        std::string frame;
    };
    // A value is padded on the left to 6 characters, a unit on the right to 3, or 4 for the
    // auxiliary unit. In the second row 230.1 becomes " 230.1" and " Hz" becomes " Hz ", so the 24
    // characters between STX and the end byte keep their columns.
    const Case cases[] = {
        {{'B', false, " 1.234", ' ', "VDC", false, "", "", '\r'},
         std::string("\x02") + "B  1.234 VDC            \r"},
        {{'A', true, "230.1", ' ', "VAC", false, "50.00", " Hz", '\r'},
         std::string("\x02") + "AA 230.1 VAC   50.00 Hz \r"},
        {{'E', false, "-12.34", 'K', "OH", true, "", "kHz ", 'x'},
         std::string("\x02") + "E -12.34KOH  A      kHz x"},
    };
    for (const Case& c : cases) {
        std::string f = ComposeFrame(c.fields);
        EXPECT_EQ(f.size(), kFrameLength);
        EXPECT_EQ(f, c.frame);
    }
    EXPECT_EQ(ComposeFrame('B', false, " 1.234", ' ', "VDC"), cases[0].frame);
}

TEST(MeterFrames, RefusesWhatTheMeterCannotSend) {
    EXPECT_THROW(ComposeFrame('Z', false, "1", ' ', "VDC"), std::invalid_argument);
    EXPECT_THROW(ComposeFrame('B', false, "1,234", ' ', "VDC"), std::invalid_argument);
    EXPECT_THROW(ComposeFrame('B', false, "1.2.3", ' ', "VDC"), std::invalid_argument);
    EXPECT_THROW(ComposeFrame('B', false, "1234567", ' ', "VDC"), std::invalid_argument);
    EXPECT_THROW(ComposeFrame('B', false, "1", 'k', "VDC"), std::invalid_argument);
    EXPECT_THROW(ComposeFrame('B', false, "1", ' ', "VOLT"), std::invalid_argument);
    EXPECT_THROW(ComposeDumpFrame(std::vector<std::uint8_t>(1021)), std::invalid_argument);
    // The 1022 image bytes plus STX and 'Z' make 1024; the image refused above is one byte short.
    EXPECT_EQ(ComposeDumpFrame(std::vector<std::uint8_t>(kDumpImageLength, 7)).size(), 1024u);
}

TEST(MeterFrames, DisplayFormatFollowsTheFourThousandCountDisplay) {
    struct Case {
        double value;
        int decimals;
        const char* text;
        bool over;
    };
    // A value is rounded to counts of its last decimal and held to 3999. 3.9984 gives 3998 and is
    // in range; 3.9994 gives 3999, which already counts as over range; 3.9996 would give 4000 and
    // is shown as 3.999.
    const Case cases[] = {
        {1.2344, 3, " 1.234", false}, {-12.345, 2, "-12.35", false}, {0, 2, "  0.00", false},
        {1234, 0, "  1234", false},   {3.9984, 3, " 3.998", false},  {3.9994, 3, " 3.999", true},
        {3.9996, 3, " 3.999", true},  {4.5, 3, " 3.999", true},      {-41, 2, "-39.99", true},
        {399.84, 1, " 399.8", false}, {399.94, 1, " 399.9", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatValue(c.value, c.decimals), c.text) << c.value;
        EXPECT_EQ(IsOverRange(c.value, c.decimals), c.over) << c.value;
    }
    EXPECT_THROW(FormatValue(1, 4), std::invalid_argument);
}

TEST(MeterFrames, AutorangeMovesUpAtOnceAndDownWithMargin) {
    Ranger ranger({{' ', 3}, {' ', 2}, {' ', 1}});
    EXPECT_EQ(ranger.Pick(1.0), (Range{' ', 3}));
    EXPECT_EQ(ranger.Pick(5.0), (Range{' ', 2}));
    // Just under the lower range's full scale: stays up, so the point does not flicker.
    EXPECT_EQ(ranger.Pick(3.99), (Range{' ', 2}));
    EXPECT_EQ(ranger.Pick(1.0), (Range{' ', 3}));
    // Two decimals end at 39.99 and one decimal at 399.9, so no range holds 1000; the last one is
    // taken.
    EXPECT_EQ(ranger.Pick(1000.0), (Range{' ', 1}));
}

// What the simulator sends for each function decodes without being rejected: the program must
// be able to show every function the meter can stream.
TEST(MeterFrames, EveryFunctionsDefaultReadingDecodes) {
    for (char f = 'A'; f <= 'T'; ++f) {
        ReadingSource source(DefaultSetup(f), 7);
        for (int step = 0; step < 43; ++step) {
            std::string frame = source.FrameAt(0.7 * step);
            MeterReading reading;
            DecodedExtras extras;
            // Set to 1 again for each frame, so that nothing a call leaves in it decides the next
            // result.
            std::int32_t due = 1;
            ASSERT_EQ(DecodeFrame(frame, reading, due, extras), DecodeResult::Due)
                << "function " << f << " frame [" << frame << "]";
            EXPECT_EQ(reading.m_chFunction, f);
        }
    }
    EXPECT_THROW(DefaultSetup('U'), std::invalid_argument);
}

TEST(MeterFrames, FunctionsAreNamedByTheirLetter) {
    const struct {
        char function;
        std::string_view name;
    } cases[] = {
        {'A', "ACV"},       {'B', "DCV"}, {'E', "OHM"}, {'G', "diode"}, {'N', "signal out"},
        {'T', "self test"}, {'U', ""},    {'@', ""},    {'Z', ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FunctionName(c.function), c.name) << c.function;
}

TEST(MeterFrames, DamagedFramesAreRejectedOrUnlisted) {
    Rng rng(3);
    std::string good = ComposeFrame('B', false, " 1.234", ' ', "VDC");
    std::set<std::size_t> lengths;
    for (int i = 0; i < 200; ++i) {
        std::string bad = DamageFrame(good, Damage::BadValueChar, rng);
        MeterReading reading;
        DecodedExtras extras;
        std::int32_t due = 1;
        EXPECT_EQ(DecodeFrame(bad, reading, due, extras), DecodeResult::Rejected) << bad;
        // A cut frame keeps STX and at least one more byte, but loses two or more of its 26.
        std::string cut = DamageFrame(good, Damage::Truncated, rng);
        EXPECT_GE(cut.size(), 2u);
        EXPECT_LE(cut.size(), 24u);
        lengths.insert(cut.size());
        std::string unknown = DamageFrame(good, Damage::UnknownFunction, rng);
        // 'Z' would announce a dump and STX a new frame, so neither may stand in for an unknown
        // letter.
        EXPECT_TRUE(unknown[1] < 'A' || unknown[1] > 'T') << unknown;
        EXPECT_NE(unknown[1], 'Z');
        EXPECT_NE(unknown[1], '\x02');
    }
    EXPECT_GT(lengths.size(), 10u);
    std::string junk = JunkBytes(rng, 5000);
    EXPECT_EQ(junk.size(), 5000u);
    // Without an STX in it, junk cannot be taken for the start of a frame.
    EXPECT_EQ(junk.find(kStx), std::string::npos);
}

TEST(MeterFrames, DumpImageIsFixedAndVaried) {
    auto a = DefaultDumpImage();
    EXPECT_EQ(a, DefaultDumpImage());
    std::set<std::uint8_t> values(a.begin(), a.end());
    // More than 50 different values rule out a plain fill, in which lost or shifted bytes would
    // not show.
    EXPECT_GT(values.size(), 50u);
}

} // namespace
