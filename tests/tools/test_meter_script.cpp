/*
 * Checks the script language and its playback. ParseScript turns text into a list of steps or into
 * one error with a line number; the tests compare the steps with frames built by ComposeFrame, and
 * the errors with parts of their messages. The last test hands parsed steps to a Player and calls
 * Next until it reports the end, to see how the frame count, the loop option and the script's own
 * end work together.
 */
#include "meter_player.h"
#include "meter_script.h"
#include "meter_sim.h"

#include <gtest/gtest.h>

using namespace kelosim;

namespace {

using Kind = ScriptStep::Kind;

TEST(MeterScript, PlaysEveryKindOfLine) {
    // The text also mixes in a comment, a blank line, a line ending in CR LF and an indented
    // command; none of these may change the steps.
    const char* script = "# a bench session\n"
                         "frame B \" 1.234\" \" VDC\"\n"
                         "repeat 3\r\n"
                         "\n"
                         "frame A 230.1 \" VAC\" 50.00 \" Hz \" ac\n"
                         "text B  1,234 VDC\n"
                         "garbage \\x7f\\x13ab\\s\n"
                         "   junk 12\n"
                         "sleep 250\n"
                         "dump\n";
    ParsedScript parsed = ParseScript(script);
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    // In the script's " VDC" the first character is the prefix place, here blank, and the other
    // three are the unit.
    const std::string b = ComposeFrame('B', false, " 1.234", ' ', "VDC");
    const std::string a = ComposeFrame('A', true, "230.1", ' ', "VAC", "50.00", " Hz ");
    // text sends its characters unchecked, so the comma passes that frame would refuse. They are
    // padded to 24 between STX and CR: 12 given plus 12 blanks, 26 bytes in all.
    const std::string t = std::string("\x02") + "B  1,234 VDC" + std::string(12, ' ') + "\r";
    // The fields are kind, bytes, count, milliseconds and script line. repeat becomes a second
    // step with the bytes of the frame before it, so B is sent 1 + 3 times. Comment and blank
    // lines make no step but are counted, which is why the frame after the blank line has number
    // 5.
    const std::vector<ScriptStep> expected = {
        {Kind::Frame, b, 1, 0, 2},
        {Kind::Frame, b, 3, 0, 3},
        {Kind::Frame, a, 1, 0, 5},
        {Kind::Frame, t, 1, 0, 6},
        {Kind::Bytes,
         "\x7f\x13"
         "ab ",
         1, 0, 7},
        {Kind::Junk, "", 12, 0, 8},
        {Kind::Sleep, "", 1, 250, 9},
        {Kind::Dump, "", 1, 0, 10},
    };
    EXPECT_EQ(parsed.steps, expected);
    EXPECT_EQ(t.size(), kFrameLength);
}

TEST(MeterScript, BadLinesAreReportedWithTheirNumber) {
    struct Case {
        const char* script;
        int line;
        const char* words; // part of the message
    };
    const Case cases[] = {
        {"frame B 1.0 \" VDC\"\nbeep\n", 2, "unknown command"},
        {"frame Z 1.0 \" VDC\"\n", 1, "function letter"},
        {"frame B 1,0 \" VDC\"\n", 1, "not a meter value"},
        {"frame B 1.0 \"kVDC\"\n", 1, "prefix"},
        {"frame B 1.0 \" VDC\" 50.00\n", 1, "auxiliary value needs its unit"},
        {"repeat 2\n", 1, "repeat needs a frame"},
        {"frame B 1 \" VDC\"\nrepeat 0\n", 2, "count"},
        {"junk many\n", 1, "junk needs"},
        {"sleep -5\n", 1, "sleep needs"},
        {"text B 1.000 VDC and far too many characters\n", 1, "characters"},
        {"garbage \\q\n", 1, "unknown escape"},
        {"garbage \\x4\n", 1, "two hex digits"},
        {"dump now\n", 1, "dump takes nothing"},
        {"# only a comment\nsleep 10\n", 0, "sends nothing"},
        {"", 0, "sends nothing"},
    };
    for (const Case& c : cases) {
        ParsedScript parsed = ParseScript(c.script);
        // Has to be an ASSERT, since the lines below read through the optional error.
        ASSERT_TRUE(parsed.error) << c.script;
        EXPECT_EQ(parsed.error->line, c.line) << c.script;
        EXPECT_NE(parsed.error->message.find(c.words), std::string::npos)
            << c.script << " -> " << parsed.error->message;
        // A refused script yields no steps at all, even when lines before the bad one were valid,
        // as in the first row.
        EXPECT_TRUE(parsed.steps.empty());
    }
}

// Words are parted by spaces and tabs only: other control bytes go to the line as they are.
TEST(MeterScript, OnlySpacesAndTabsPartWords) {
    ParsedScript parsed = ParseScript("garbage \v\fx\tb\r\n");
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    ASSERT_EQ(parsed.steps.size(), 1u);
    // The tab between x and b is kept because garbage takes the rest of its line whole; the CR is
    // dropped as part of the line end.
    EXPECT_EQ(parsed.steps[0].bytes, "\v\fx\tb");
    // The vertical tab does not part words, so it stays in front of the 5 and the count is no
    // longer a number.
    parsed = ParseScript("junk \v5\n");
    ASSERT_TRUE(parsed.error);
    EXPECT_EQ(parsed.error->message, "junk needs a byte count from 1 to 100000");
    parsed = ParseScript("junk\t 5\n");
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    EXPECT_EQ(parsed.steps[0].count, 5);
}

TEST(MeterScript, Escapes) {
    std::string out, error;
    ASSERT_TRUE(Unescape("a\\x02\\r\\n\\t\\s\\\\\\\"", out, error));
    EXPECT_EQ(out, std::string("a\x02\r\n\t \\\""));
    // A backslash with nothing after it is an error, not a literal backslash.
    EXPECT_FALSE(Unescape("end\\", out, error));
}

} // namespace

// --count ends a script as it ends a live run; with --loop nothing else would.
TEST(MeterScript, CountEndsAScriptAtItsFrames) {
    // Three frames, then junk.
    ParsedScript parsed = ParseScript("frame B \" 1.234\" \" VDC\"\nrepeat 2\njunk 3\n");
    ASSERT_FALSE(parsed.error) << parsed.error->message;
    const std::string b = ComposeFrame('B', false, " 1.234", ' ', "VDC");
    struct Case {
        bool loop;
        long count;
        long frames; // sent before the end
    };
    // With the loop, 5 frames are one full pass of 3 and 2 of the next. Without it the script runs
    // out at 3. A count of 2 stops in the middle of the repeat step.
    for (const Case c :
         {Case{true, 5, 5}, Case{false, 5, 3}, Case{false, 1, 1}, Case{true, 2, 2}}) {
        Options o;
        o.loop = c.loop;
        o.count = c.count;
        Player player(o, parsed.steps, "");
        std::string out;
        double wait = 0;
        int calls = 0;
        // The clock stays at 0 and the returned wait is ignored. The cap of 1000 calls turns a
        // player that never ends into a failed test instead of a hang.
        while (player.Next(0, out, wait) && ++calls < 1000) {
        }
        EXPECT_LT(calls, 1000) << "loop " << c.loop << " count " << c.count;
        EXPECT_EQ(player.Frames(), c.frames) << "loop " << c.loop << " count " << c.count;
        // out is not cleared between calls, so its start is the first frame played even where junk
        // came last.
        EXPECT_EQ(out.substr(0, b.size()), b);
    }
}
