// The .kvd formats against their byte layouts.
#include "datafiles/data_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace datafiles;

namespace {

// A fixed pattern, so separate calls can be compared. As 37 is odd, any 256 neighbouring positions
// hold every byte value once, including those above 127 that are negative where char is signed.
std::array<char, kDumpValues> SampleDump() {
    std::array<char, kDumpValues> dump{};
    dump[0] = 0x02;
    dump[1] = 'Z';
    for (std::size_t k = 2; k < dump.size(); ++k)
        dump[k] = static_cast<char>((k * 37) & 0xFF);
    return dump;
}

// A log line told apart by n in its seconds and its value. Starting the seconds at 10 keeps the
// clock at eight characters, so the columns behind it do not shift. The literal is broken after
// \xB5 because the A would be read into the escape.
std::string Line(int n) {
    // A LogLine's shape: a blank first, 67 bytes, the micro sign in the unit.
    std::string line = " 12:00:" + std::to_string(10 + n) + "       " + std::to_string(n) +
                       ".000 \xB5"
                       "Adc";
    line.resize(67, ' ');
    return line;
}

TEST(DumpFile, IsTheSignatureAndAFourByteFieldForEachByte) {
    const std::string file = ComposeDumpFile(SampleDump());
    // 16 bytes of signature and 1024 fields of four bytes each.
    ASSERT_EQ(file.size(), 4112u);
    EXPECT_EQ(file.substr(0, 16), "GRAPH*1KRAV340.0");
    // Fields are decimal and right-aligned: 0x02 is "   2" and 'Z' is "  90".
    EXPECT_EQ(file.substr(16, 8), "   2  90");
    EXPECT_EQ(file.substr(16 + 4 * 7, 4), "   3"); // 7 * 37 = 259, low byte 3
    EXPECT_TRUE(IsDumpFile(file));
    const DumpFileValues back = ParseDumpFile(file);
    EXPECT_EQ(back.unreadable, 0u);
    const auto dump = SampleDump();
    for (std::size_t k = 0; k < kDumpValues; ++k)
        ASSERT_EQ(back.bytes[k], static_cast<std::uint8_t>(dump[k])) << k;
}

TEST(DumpFile, FieldsKeepTheirLowEightBitsAndDamageReadsAsZero) {
    struct Case {
        const char* field;
        int value;
        bool readable;
    };
    // 300 is 256 + 44 and keeps 44; -1 keeps 255. "-256" gives 0 yet is readable, so a zero alone
    // does not mean damage; the unreadable count tells the two apart. A plus sign, or a blank
    // between digits, makes the field unreadable.
    const Case cases[] = {
        {"   2", 2, true},  {" 255", 255, true}, {"  -1", 255, true}, {" 300", 44, true},
        {"0007", 7, true},  {"abcd", 0, false},  {"    ", 0, false},  {" 1 2", 0, false},
        {"  +5", 0, false}, {"-256", 0, true},
    };
    for (const Case& c : cases) {
        // Only the first field varies. The second must still read as 1, which shows that a bad
        // field does not shift those behind it.
        std::string file(kDumpSignature);
        file += c.field;
        for (std::size_t k = 1; k < kDumpValues; ++k)
            file += "   1";
        const DumpFileValues values = ParseDumpFile(file);
        EXPECT_EQ(values.bytes[0], c.value) << c.field;
        EXPECT_EQ(values.unreadable, c.readable ? 0u : 1u) << c.field;
        EXPECT_EQ(values.bytes[1], 1) << c.field;
    }
}

TEST(DumpFile, AShortFileGivesWhatItHoldsAndCountsTheRest) {
    const std::string whole = ComposeDumpFile(SampleDump());
    const std::string cut = whole.substr(0, 16 + 4 * 100 + 2); // half a field at the end
    const DumpFileValues values = ParseDumpFile(cut);
    // The two bytes left of field 100 are no field, so it counts with the missing ones: 924 in
    // all.
    EXPECT_EQ(values.unreadable, 1024u - 100u);
    EXPECT_EQ(values.bytes[99], static_cast<std::uint8_t>(SampleDump()[99]));
    EXPECT_EQ(values.bytes[100], 0);
    // Too short even for the signature, so all values count as unreadable.
    EXPECT_EQ(ParseDumpFile("GRA").unreadable, 1024u);
}

TEST(DumpFile, OnlyTheFirstThreeBytesTellTheKind) {
    EXPECT_TRUE(IsDumpFile("GRAPH*1KRAV340.0"));
    EXPECT_TRUE(IsDumpFile("GRAnything"));
    EXPECT_FALSE(IsDumpFile(" GRAPH"));
    EXPECT_FALSE(IsDumpFile("GR"));
    EXPECT_FALSE(IsDumpFile(""));
}

TEST(LogFile, TwelveLinesAre816BytesAndReadBackTheSame) {
    CReadingLog log;
    for (int n = 0; n < 12; ++n)
        log.Append(Line(n));
    const std::string file = ComposeLogFile(log);
    ASSERT_EQ(file.size(), 816u);
    for (int r = 0; r < 12; ++r) {
        // Record r starts at 68 * r: 67 bytes of text, then the line feed as its last byte.
        EXPECT_EQ(file.substr(68 * r, 67), Line(r));
        EXPECT_EQ(file[68 * r + 67], '\n');
    }
    EXPECT_FALSE(IsDumpFile(file));
    // The lines are views and not copies, so file has to stay alive and unchanged while they are
    // used.
    const std::vector<std::string_view> lines = SplitLogFile(file);
    ASSERT_EQ(lines.size(), 12u);
    for (int r = 0; r < 12; ++r)
        EXPECT_EQ(lines[r], Line(r));
    EXPECT_TRUE(ComposeLogFile(CReadingLog()).empty());
    EXPECT_TRUE(SplitLogFile("").empty());
}

TEST(LogFile, DamagedRecordsGiveLinesAndShortLinesStayShort) {
    // A record cut by a NUL, then a last record cut short by the file's end.
    std::string file = Line(1) + "\n";
    std::string damaged = Line(2);
    // The line ends at the NUL: 30 bytes remain and the rest of the record is dropped, yet the
    // next record still starts at its own place.
    damaged[30] = '\0';
    file += damaged + "\n";
    file += Line(3).substr(0, 40);
    const std::vector<std::string_view> lines = SplitLogFile(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], Line(1));
    EXPECT_EQ(lines[1], Line(2).substr(0, 30));
    EXPECT_EQ(lines[2], Line(3).substr(0, 40));

    // A short line is saved as its text, a line feed, a NUL and filling, and reads back as
    // itself, save after save.
    CReadingLog log;
    log.ReplaceAll(lines);
    std::string saved = ComposeLogFile(log);
    // Short lines are filled up, so each takes a whole record of 68 bytes.
    ASSERT_EQ(saved.size(), 3u * 68);
    // The length 2 is given because the NUL would otherwise end the literal after the line feed.
    EXPECT_EQ(saved.substr(68 + 30, 2), std::string("\n\0", 2));
    for (int round = 0; round < 3; ++round) {
        const std::vector<std::string_view> again = SplitLogFile(saved);
        ASSERT_EQ(again.size(), 3u);
        EXPECT_EQ(again[1], Line(2).substr(0, 30)) << round;
        log.ReplaceAll(again);
        saved = ComposeLogFile(log);
    }
}

TEST(LogFile, AFileHoldsALogLineOrIsNoLog) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    png += std::string(200, '\x7f');
    // What counts is a blank and a whole clock at the start of some record. The clock fills bytes
    // 1 to 8, so twelve bytes of a line are enough and eight lose its last digit. One good record
    // makes a log even behind a damaged one, while a clock without its leading blank does not
    // count.
    const struct {
        std::string file;
        bool log;
    } cases[] = {
        {Line(0) + "\n" + Line(1) + "\n", true},
        {std::string(67, '#') + "\n" + Line(4) + "\n", true}, // damaged, with one good record
        {Line(2).substr(0, 12), true},                        // cut after its clock
        {Line(2).substr(0, 8), false},                        // cut inside it
        {png, false},
        {std::string(300, 'x'), false},
        {"12:00:00 no leading blank" + std::string(60, ' '), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HoldsLogLine(c.file), c.log) << c.file.substr(0, 20);
}

std::string Bytes(std::string_view text) {
    return std::string(text);
}

// A blank and a clock, filled up to n bytes. It holds no line feed and no NUL of its own, so only
// what a case appends decides where its line ends.
std::string Text(std::size_t n, char fill = 'x') {
    std::string line = " 12:00:00";
    line.resize(n, fill);
    return line.substr(0, n);
}

struct DamagedRecordCase {
    // Becomes part of the test's name, so it must be unique and consist of letters, digits or
    // underscores.
    const char* name;
    std::string file;
    std::string line;  // what Open makes of the one record
    bool savedAsItWas; // Save gives back the very bytes
};

// Records as damaged files hold them, each on its own and then behind a good record.
std::vector<DamagedRecordCase> DamagedRecords() {
    using namespace std::string_literals;
    // A line stops at the first NUL, at the file's end or after 67 bytes, and loses one line feed
    // standing there. So "abc" with two line feeds keeps one, and a 68th byte that is no line feed
    // is dropped. Save writes the text, a line feed and NULs up to 68 bytes; a record comes back
    // byte for byte only if it already had that form, which is why 68 NULs do not.
    return {
        {"SixtySixBytesLineFeedNul", Text(66) + "\n\0"s, Text(66), true},
        {"SixtySixBytesLineFeedAtTheEnd", Text(66) + "\n", Text(66), false},
        {"SixtySixBytesLineFeedLineFeed", Text(66) + "\n\n", Text(66) + "\n", true},
        {"SixtySevenBytesLineFeed", Text(67) + "\n", Text(67), true},
        {"SixtySevenBytesNoLineFeed", Text(67) + "X", Text(67), false},
        {"SixtySevenBytesCutAtTheEnd", Text(67), Text(67), false},
        {"SixtyFiveBytesLineFeedNulNul", Text(65) + "\n\0\0"s, Text(65), true},
        {"LineFeedAndNuls", "\n" + std::string(67, '\0'), "", true},
        {"AllNuls", std::string(68, '\0'), "", false},
        {"NulInside", Text(30) + "\0"s + std::string(37, 'j'), Text(30), false},
        {"TwoLineFeeds", "abc\n\n" + std::string(63, '\0'), "abc\n", true},
        {"ShortAtTheEnd", Text(40), Text(40), false},
        {"LineFeedOnly", "\n", "", false},
        {"EightBitBytes", "\xB5\xB0\xFF\x01" + std::string(64, '\x7F'),
         "\xB5\xB0\xFF\x01" + std::string(63, '\x7F'), false},
    };
}

// GoogleTest finds this through the type's namespace and prints the name for a parameter instead
// of its raw bytes.
void PrintTo(const DamagedRecordCase& c, std::ostream* os) {
    *os << c.name;
}

class DamagedRecord : public testing::TestWithParam<DamagedRecordCase> {};

TEST_P(DamagedRecord, OpensAsItsLineAndSavesToWhatOpenRead) {
    const DamagedRecordCase& c = GetParam();
    // Behind a good record the damaged one starts at byte 68, so the same result must come from a
    // later record too.
    for (const std::string& file : {c.file, Bytes(Line(1)) + "\n" + c.file}) {
        const bool behind = file.size() != c.file.size();
        const std::vector<std::string_view> lines = SplitLogFile(file);
        ASSERT_EQ(lines.size(), behind ? 2u : 1u);
        EXPECT_EQ(lines.back(), c.line);

        CReadingLog log;
        log.ReplaceAll(lines);
        const std::string saved = ComposeLogFile(log);
        // Holds even for a record cut short by the file's end: 40 bytes are saved as 68.
        EXPECT_EQ(saved.size(), lines.size() * kLogRecordSize);
        if (c.savedAsItWas) {
            EXPECT_EQ(saved, file);
        }
        // Open again: the same lines, and saving them gives the same bytes.
        const std::vector<std::string_view> again = SplitLogFile(saved);
        // The first save may change the bytes, but from then on opening and saving must change
        // nothing.
        ASSERT_EQ(again.size(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(again[i], lines[i]) << i;
        log.ReplaceAll(again);
        EXPECT_EQ(ComposeLogFile(log), saved);

        // Read in place, as Open does: the same lines, and the same bytes to save.
        CReadingLog::Slots slots(file.begin(), file.end());
        // One record of extra room lets a last record that was cut short be filled up in place: 40
        // bytes grow to 108, and the next line trims them to the one record of 68 that was
        // counted.
        slots.resize(file.size() + kLogRecordSize);
        slots.resize(RecordsToSlots(slots.data(), file.size()) * kLogRecordSize);
        CReadingLog inPlace;
        // The buffer is moved into the log, so slots must not be used after this.
        inPlace.AdoptSlots(std::move(slots));
        ASSERT_EQ(inPlace.Count(), lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(inPlace.Line(i), lines[i]) << i;
        EXPECT_EQ(inPlace.Records(), saved);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedRecord, testing::ValuesIn(DamagedRecords()),
                         [](const testing::TestParamInfo<DamagedRecordCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
