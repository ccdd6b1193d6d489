/*
 * Tests CReadingLog as a list of lines kept in fixed 68-byte records. Lines go in singly, in
 * blocks, by replacing everything or as ready-made slots, and come back through Line and Records.
 * Recorder listens to the log and writes down what it announces before and after a change, so the
 * order of events can be compared too. Further tests hold the memory figures: what a line costs,
 * and how little the buffer may grow while samples roll.
 */
#include "acquisition/reading_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// A 67-character line whose text tells its number.
std::string NumberedLine(std::size_t n) {
    std::string line = " line " + std::to_string(n);
    line.resize(67, '.');
    return line;
}

// Writes the calls down in the order they come, begin and end apart, so a missing or misplaced end
// shows. Ranges include both ends.
class Recorder : public CReadingLogListener {
public:
    void BeginInsertLines(std::size_t first, std::size_t last) override {
        events.push_back("insert " + std::to_string(first) + ".." + std::to_string(last));
    }
    void EndInsertLines() override { events.push_back("inserted"); }
    void BeginRemoveLines(std::size_t first, std::size_t last) override {
        events.push_back("remove " + std::to_string(first) + ".." + std::to_string(last));
    }
    void EndRemoveLines() override { events.push_back("removed"); }
    void BeginReset() override { events.push_back("reset"); }
    void EndReset() override { events.push_back("was reset"); }

    std::vector<std::string> events;
};

// Copies the lines, as Line gives views into the log's buffer, which a later change may move.
std::vector<std::string> Lines(const CReadingLog& log) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < log.Count(); ++i)
        out.emplace_back(log.Line(i));
    return out;
}

TEST(ReadingLog, KeepsLinesInOrder) {
    CReadingLog log;
    EXPECT_TRUE(log.Empty());
    log.Append(NumberedLine(0));
    log.Append("short");
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(log.Line(0), NumberedLine(0));
    EXPECT_EQ(log.Line(1), "short");
    EXPECT_EQ(log.Line(2), "") << "beyond the end there is no line";
    // The largest index: a bounds check that added 1 to it would wrap to 0 and let it through.
    EXPECT_EQ(log.Line(static_cast<std::size_t>(-1)), "");
}

struct StoredCase {
    const char* name;
    std::string text;
    std::string kept;
};

// The NUL case passes its length, 7, since a plain literal would end at the NUL and the log would
// get only abc.
const StoredCase kStoredCases[] = {
    {"Empty", "", ""},
    {"Whole", std::string(67, 'x'), std::string(67, 'x')},
    {"CutAt67", std::string(67, 'x') + "\n", std::string(67, 'x')},
    {"CutAtTheFirstNul", std::string("abc\0def", 7), "abc"},
    {"EightBitBytes", "\xB5\xB0\xFF", "\xB5\xB0\xFF"},
};

class StoredText : public testing::TestWithParam<StoredCase> {};

TEST_P(StoredText, IsWhatALineKeeps) {
    CReadingLog log;
    log.Append(GetParam().text);
    // The insert at 0 pushes the appended line to index 1, so both ways in are checked on the same
    // text.
    log.Insert(0, std::vector<std::string_view>{GetParam().text});
    EXPECT_EQ(log.Line(0), GetParam().kept);
    EXPECT_EQ(log.Line(1), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(Table, StoredText, testing::ValuesIn(kStoredCases),
                         [](const testing::TestParamInfo<StoredCase>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, so a case name can't hold blanks.
                             return info.param.name;
                         });

TEST(ReadingLog, SamplesRollAt499Lines) {
    CReadingLog log;
    for (std::size_t n = 0; n < 1000; ++n) {
        log.AppendSample(NumberedLine(n));
        ASSERT_LE(log.Count(), 499u);
    }
    ASSERT_EQ(log.Count(), 499u);
    for (std::size_t i = 0; i < log.Count(); ++i)
        ASSERT_EQ(log.Line(i), NumberedLine(501 + i)) << i;
    // The rolling log reuses its buffer rather than growing with every dropped line.
    EXPECT_LE(log.CapacityBytes(), 2 * 500 * kLogRecordSize);
}

TEST(ReadingLog, ListenerHearsEveryChange) {
    CReadingLog log;
    Recorder rec;
    log.SetListener(&rec);
    for (std::size_t n = 0; n < 499; ++n)
        log.AppendSample(NumberedLine(n));
    rec.events.clear();
    log.AppendSample(NumberedLine(499));
    log.Insert(1, std::vector<std::string_view>{"a", "b", "c"});
    log.Insert(9999, std::vector<std::string_view>{"end"});
    log.RemoveFirst();
    log.ReplaceAll(std::vector<std::string_view>{"x"});
    log.Clear();
    const std::vector<std::string> expected = {
        "insert 499..499", "inserted",        "remove 0..0", "removed",     "insert 1..3",
        "inserted",        "insert 502..502", "inserted",    "remove 0..0", "removed",
        "reset",           "was reset",       "reset",       "was reset"};
    EXPECT_EQ(rec.events, expected);
    log.SetListener(nullptr);
    log.Append("quiet");
    EXPECT_EQ(rec.events.size(), expected.size());
}

TEST(ReadingLog, InsertAndReplaceAll) {
    CReadingLog log;
    log.Append("one");
    log.Append("four");
    log.Insert(1, std::vector<std::string_view>{"two", "three"});
    EXPECT_EQ(Lines(log), (std::vector<std::string>{"one", "two", "three", "four"}));
    log.ReplaceAll(std::vector<std::string_view>{"five", "six"});
    EXPECT_EQ(Lines(log), (std::vector<std::string>{"five", "six"}));
    log.ReplaceAll({});
    EXPECT_TRUE(log.Empty());
}

TEST(ReadingLog, LinesOfTheLogItselfCanBeAddedAgain) {
    CReadingLog log;
    log.Append(NumberedLine(0));
    log.Append(NumberedLine(1));
    // Each of these grows the buffer while its text lies in it.
    for (int i = 0; i < 200; ++i)
        log.Append(log.Line(0));
    log.Insert(0, std::vector<std::string_view>{log.Line(1), log.Line(0)});
    log.ReplaceAll(std::vector<std::string_view>{log.Line(3), log.Line(0)});
    EXPECT_EQ(Lines(log), (std::vector<std::string>{NumberedLine(1), NumberedLine(1)}));
}

TEST(ReadingLog, RemoveFirstAndClearOnAnEmptyLog) {
    CReadingLog log;
    Recorder rec;
    log.SetListener(&rec);
    log.RemoveFirst();
    EXPECT_TRUE(rec.events.empty()) << "nothing to remove, nothing to tell";
    log.Clear();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"reset", "was reset"}));
    EXPECT_TRUE(log.Empty());
}

// The log holds each line as the record a LogFile keeps of it, whatever its length, and gives
// its lines back from them.
TEST(ReadingLog, RecordsAreTheLogFile) {
    const std::string full = NumberedLine(1);
    const std::vector<std::string> lines = {
        full, "", "x", std::string(66, 'a'), std::string(80, 'b'), "with\nfeed", "\n"};
    CReadingLog log;
    // Removed again below, so Records must begin at the first line still held.
    log.Append("dropped");
    for (const std::string& line : lines)
        log.AppendSample(line);
    log.RemoveFirst();
    std::string expected;
    for (const std::string& line : lines) {
        // A record is up to 67 bytes of text, a feed, and NULs up to 68 bytes: "x" gives x, the
        // feed and 66 NULs.
        const std::string kept = line.substr(0, 67);
        std::string record = kept + '\n';
        record.resize(68, '\0');
        expected += record;
    }
    EXPECT_EQ(log.Records(), expected);
    std::vector<std::string> back = lines;
    // Only the 80-byte line comes back shorter. Feeds inside a line survive, so its end can't be
    // taken from the first feed in the record.
    back[4].resize(67);
    EXPECT_EQ(Lines(log), back);
    log.Clear();
    EXPECT_EQ(log.Records(), "");
}

// Slots written where the file's records were read become the log, told as a reset.
TEST(ReadingLog, AdoptsSlotsWrittenInPlace) {
    CReadingLog::Slots slots(4 * kLogRecordSize);
    const std::string texts[] = {NumberedLine(5), "short", "", std::string(66, 'c')};
    for (std::size_t i = 0; i < 4; ++i) {
        char* slot = slots.data() + i * kLogRecordSize;
        // Stale bytes that EncodeSlot must overwrite behind the text; one left over would spoil
        // the record.
        std::memset(slot, '#', kLogRecordSize);
        std::copy(texts[i].begin(), texts[i].end(), slot);
        // The line is the slot's own first bytes, as when a record is mended where it lies.
        CReadingLog::EncodeSlot(slot, {slot, texts[i].size()});
    }
    CReadingLog log;
    log.Append("old");
    Recorder rec;
    log.SetListener(&rec);
    log.AdoptSlots(std::move(slots));
    EXPECT_EQ(Lines(log), (std::vector<std::string>(std::begin(texts), std::end(texts))));
    EXPECT_EQ(rec.events, (std::vector<std::string>{"reset", "was reset"}));
    log.Append("more");
    EXPECT_EQ(log.Line(4), "more");
    log.SetListener(nullptr);
}

constexpr std::size_t kMillion = 1000000;

TEST(ReadingLog, AMillionLinesCost68BytesEach) {
    std::vector<std::string> texts;
    texts.reserve(1000);
    for (std::size_t n = 0; n < 1000; ++n)
        texts.push_back(NumberedLine(n));
    std::vector<std::string_view> lines(kMillion);
    for (std::size_t i = 0; i < kMillion; ++i)
        lines[i] = texts[i % 1000];

    CReadingLog log;
    log.ReplaceAll(lines);
    ASSERT_EQ(log.Count(), kMillion);
    EXPECT_EQ(log.CapacityBytes(), kMillion * 68);
    EXPECT_EQ(log.Line(0), NumberedLine(0));
    EXPECT_EQ(log.Line(999999), NumberedLine(999));

    // A run resumed on an opened file drops one line per sample; the buffer grows by an
    // eighth at most instead of doubling.
    for (std::size_t n = 0; n < 2000; ++n)
        log.AppendSample(NumberedLine(n));
    // A log already longer than 499 lines isn't cut down to that: it keeps its length and drops
    // one line per sample.
    EXPECT_EQ(log.Count(), kMillion);
    EXPECT_EQ(log.Line(kMillion - 1), NumberedLine(1999));
    EXPECT_EQ(log.Line(0), NumberedLine(0 + 2000 % 1000));
    EXPECT_LE(log.CapacityBytes(), kMillion * 68 * 9 / 8 + 64 * 68);

    log.Clear();
    EXPECT_EQ(log.CapacityBytes(), 0u) << "a big buffer is given back";
}

TEST(ReadingLog, ReservedAppendsDoNotReallocate) {
    CReadingLog log;
    // Reserve counts lines, not bytes, and adds no slack, so the millionth append below fills the
    // last slot.
    log.Reserve(kMillion);
    const std::size_t reserved = log.CapacityBytes();
    EXPECT_EQ(reserved, kMillion * 68);
    const std::string line = NumberedLine(7);
    for (std::size_t n = 0; n < kMillion; ++n)
        log.Append(line);
    EXPECT_EQ(log.CapacityBytes(), reserved);
    EXPECT_EQ(log.Count(), kMillion);
}

} // namespace
