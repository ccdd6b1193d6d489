/*
 * Checks the fixed-column text line made from a decoded reading, the clock and number texts that
 * go with it, and the rule by which a reading starts a new log. A frame from MakeFrame is decoded
 * and labelled into a LabelledReading, and ComposeLogLine turns its parts and a clock text into
 * the line that the tests compare. The RangeChange fixture takes this on into a CReadingLog. Its
 * current, last and log live across the Sample calls of one test, so the order of the frames
 * decides what each of them does.
 */
#include "acquisition/log_line.h"
#include "acquisition/reading_log.h"
#include "tests/acquisition/labelled_reading.h"
#include "tests/support/frames.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// These blanks must stand above kLineCases, whose initialiser reads them: objects at namespace
// scope in one source file are initialised in the order of their definitions.
const std::string kBlank6 = "      ";
const std::string kBlank4 = "    ";

// The line's fields in their order, so that each case states its columns.
std::string Line(const std::string& value, const std::string& unit, const std::string& auxValue,
                 const std::string& auxUnit, const std::string& label, const std::string& text) {
    // The parts before the value take 9 + 2 + 3 + 1 = 15 characters, so value stands at column 15,
    // unit at 21, auxValue at 30, auxUnit at 36, label at 41 and text at 61. With fields of 6, 4,
    // 6, 4, 20 and 6 characters the line is 67 long; a case with a shorter field would shift all
    // that follows it.
    return " 14:05:09" + std::string("  ") + "   " + " " + value + unit + " " + "   " + " " +
           auxValue + auxUnit + " " + label + text;
}

struct LineCase {
    const char* name;
    std::string frame;
    std::string expected;
};

// The value field and the text at the end can differ: " 3.999" VDC shows " OVER " in the first and
// keeps " 3.999" in the last, while "-3.999" stays a number in both. Literals with \xB5 or \xB0
// are split because a hex escape takes in each hex digit after it, and the A, C or F that follows
// would become part of the byte.
const LineCase kLineCases[] = {
    {"Dcv", MakeFrame('B', " 1.234", ' ', "VDC"),
     Line(" 1.234", " Vdc", kBlank6, kBlank4, "DCV                 ", " 1.234")},
    {"OverRange", MakeFrame('B', " 3.999", ' ', "VDC"),
     Line(" OVER ", " Vdc", kBlank6, kBlank4, "DCV                 ", " 3.999")},
    {"NegativeIsNeverOver", MakeFrame('B', "-3.999", ' ', "VDC"),
     Line("-3.999", " Vdc", kBlank6, kBlank4, "DCV                 ", "-3.999")},
    {"LogicKeepsTheReceivedText", MakeFrame('M', " 2.500", ' ', "V  "),
     Line("    Hi", " V  ", kBlank6, kBlank4, "LOGIC               ", " 2.500")},
    {"LogicIsNeverOver", MakeFrame('M', "  9999", ' ', "V  "),
     Line("    Hi", " V  ", kBlank6, kBlank4, "LOGIC               ", "  9999")},
    {"Diode", MakeFrame('G', "      ", ' ', "   ", " 0.512"),
     Line("  FORW", kBlank4, " 0.512", "Vdc ", " V DIODE            ", "  FORW")},
    {"AcWithFrequencyAndNoRmsMark", MakeFrame('A', " 1.234", 'm', "VAC", " 50.00", "KHz ", 'A'),
     Line(" 1.234", "mVac", " 50.00", "kHz ", "ACV                 ", " 1.234")},
    {"MicroSignOverTheWholeLine", MakeFrame('I', " 123.4", 'u', "AAC"),
     Line(" 123.4",
          "\xB5"
          "Aac",
          "     0", " Hz ",
          "mA / \xB5"
          "A [AC]        ",
          " 123.4")},
    {"DegreeSign", MakeFrame('O', "  23.5", ' ', "C  ", "  74.3"),
     Line("  23.5",
          "\xB0"
          "C  ",
          "  74.3",
          "\xB0"
          "F  ",
          "TEMPERATURE / AUX   ", "  23.5")},
};

class LogLineBytes : public testing::TestWithParam<LineCase> {};

// The size is checked apart from the text, so that a wrong length shows as such. The two mark
// fields must read as blanks even for the frame made with the mark 'A'.
TEST_P(LogLineBytes, AreExact) {
    LabelledReading l = Labelled(GetParam().frame);
    const std::string line = ComposeLogLine(l.reading, l.function, l.extras, "14:05:09");
    EXPECT_EQ(line.size(), kLogLineLength);
    EXPECT_EQ(line, GetParam().expected);
    EXPECT_EQ(FieldText(l.reading.m_szAcMark), "   ");
    EXPECT_EQ(FieldText(l.reading.m_szAuxAcMark), "   ");
}

INSTANTIATE_TEST_SUITE_P(Table, LogLineBytes, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LineCase>& info) {
                             // The name becomes part of the test's name, so it must be unique in
                             // the table and hold only letters, digits and underscores.
                             return info.param.name;
                         });

TEST(LogLine, FieldsStandAtTheirColumns) {
    LabelledReading l = Labelled(MakeFrame('G', "      ", ' ', "   ", " 0.512"));
    const std::string line = ComposeLogLine(l.reading, l.function, l.extras, "14:05:09");
    EXPECT_EQ(line.substr(logline::kTime, 8), "14:05:09");
    EXPECT_EQ(line.substr(logline::kValueField, 6), "  FORW");
    EXPECT_EQ(line.substr(logline::kAuxValue, 6), " 0.512");
    EXPECT_EQ(line.substr(logline::kAuxUnit, 4), "Vdc ");
    EXPECT_EQ(line.substr(logline::kLabel, 20), " V DIODE            ");
    EXPECT_EQ(line.substr(logline::kValueText, 6), "  FORW");
}

TEST(LogLine, ALineBeginsWithABlankAndItsClock) {
    LabelledReading l = Labelled(MakeFrame('B', " 1.234"));
    EXPECT_TRUE(IsLogLine(ComposeLogLine(l.reading, l.function, l.extras, "23:59:09")));
    // Only the shape counts: a blank, then digits and colons in nine characters. " 99:99:99"
    // passes because the digits are not checked as a time, and " 12:34:5" is one character short.
    // The PNG signature is filled up to nine bytes, so its length alone cannot rule it out.
    const std::pair<const char*, bool> cases[] = {
        {" 00:00:00", true},           {" 12:34:56 anything", true},
        {" 99:99:99", true},           {"12:34:56 ", false},
        {" 12:34:5", false},           {" 12-34-56", false},
        {" 1a:34:56", false},          {"", false},
        {"\x89PNG\r\n\x1a\n ", false},
    };
    for (const auto& [line, is] : cases)
        EXPECT_EQ(IsLogLine(line), is) << line;
}

// The value as CSV and publishing write it: the meter's text, only made a plain number.
TEST(LogLine, ValueTextsAsPlainNumbers) {
    // A plus sign and a trailing point go, a bare point gets a zero before it, and the digits stay
    // as received: "-.050" becomes "-0.050", not "-0.05". Text that is no plain decimal number,
    // such as "1e3" or an overload mark, gives an empty string rather than a partial number.
    const std::pair<const char*, const char*> cases[] = {
        {" 1.234", "1.234"},
        {"-1.234", "-1.234"},
        {"-.050", "-0.050"},
        {"+12", "12"},
        {"0.", "0"},
        {"  .5  ", "0.5"},
        {" 0L00", ""},
        {" OVER ", ""},
        {"", ""},
        {"------", ""},
        {"1.2.3", ""},
        {"1e3", ""},
        {"--1", ""},
        {".", ""},
        {"-", ""},
        {std::string_view("1.5\0\0", 5).data(), "1.5"},
    };
    for (const auto& [text, plain] : cases)
        EXPECT_EQ(PlainNumberText(text), plain) << "[" << text << "]";
    // The length 6 is given because a view made from the bare literal would end at its first NUL.
    // Blanks and NULs are trimmed in whatever order they are mixed.
    EXPECT_EQ(TrimmedField(std::string_view(" \0 A \0", 6)), "A");
}

TEST(LogLine, ShortFrameKeepsTheColumns) {
    LabelledReading l;
    l.reading.m_szFrame.fill(' ');
    // The text ends inside the unit: the fields behind it are empty or cut.
    DecodeAndLabel(l, std::string("\x02"
                                  "B  1.234 V"));
    // The frame stops after the V, so the unit is " V  " and not " Vdc", yet the label behind it
    // keeps its column.
    const std::string line = ComposeLogLine(l.reading, l.function, l.extras, "14:05:09");
    EXPECT_EQ(line, Line(" 1.234", " V  ", kBlank6, kBlank4, "DCV                 ", " 1.234"));
}

TEST(LogLine, ClockIsCutOrPaddedToEightCharacters) {
    LabelledReading l = Labelled(MakeFrame('B', " 1.234"));
    // One blank, "1:2" padded to eight characters and the two blanks behind the clock make the 11
    // compared here.
    EXPECT_EQ(ComposeLogLine(l.reading, l.function, l.extras, "1:2").substr(0, 11), " 1:2       ");
    EXPECT_EQ(ComposeLogLine(l.reading, l.function, l.extras, "14:05:09 PM").size(),
              kLogLineLength);
}

TEST(ClockText, TwentyFourHourDigits) {
    // Numbers are held within 0 to 99 so that each takes two digits: -1 gives "00" and 100 gives
    // "99". Second 60, a leap second, is kept.
    const std::tuple<int, int, int, const char*> cases[] = {{14, 5, 9, "14:05:09"},
                                                            {0, 0, 0, "00:00:00"},
                                                            {23, 59, 60, "23:59:60"},
                                                            {-1, 100, 7, "00:99:07"}};
    for (const auto& [h, m, s, text] : cases) {
        std::tm t{};
        t.tm_hour = h;
        t.tm_min = m;
        t.tm_sec = s;
        EXPECT_EQ(ClockText(t), text);
    }
}

TEST(ClockText, LocalTimeOfATimeValue) {
    const char* old = std::getenv("TZ");
    // Copied, because the setenv calls below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(LocalClockText(14 * 3600 + 5 * 60 + 9), "14:05:09");
    EXPECT_EQ(LocalClockText(86399), "23:59:59");
    // In a POSIX TZ string the offset is what is added to local time to get UTC, so "CET-1" is one
    // hour ahead and time 0 reads 01:00:00.
    setenv("TZ", "CET-1", 1);
    tzset();
    EXPECT_EQ(LocalClockText(0), "01:00:00");
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Steps 10 to 13 of the tick for one due sample, into the log.
class RangeChange : public testing::Test {
protected:
    void Sample(const std::string& frame) {
        DecodeAndLabel(current, frame);
        if (!current.function.bListed) {
            log.Clear();
            last.ForgetLastLogged();
            return;
        }
        const std::string line =
            ComposeLogLine(current.reading, current.function, current.extras, "14:05:09");
        // The call also remembers the reading it compares, so the next sample is measured against
        // this one. The reading that starts a log is itself not appended.
        if (last.StartsNewLog(current.reading, current.function.nRangeCode)) {
            log.Clear();
            return;
        }
        log.AppendSample(line);
    }
    std::string ValueTextOf(std::size_t i) const {
        return std::string(log.Line(i).substr(logline::kValueText, 6));
    }

    LabelledReading current;
    LastLogged last; // as Start leaves it
    CReadingLog log;
};

TEST_F(RangeChange, FirstReadingOfARunStartsTheLog) {
    Sample(MakeFrame('B', " 1.000"));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_EQ(last.m_chLastFunction, 'B');
    EXPECT_EQ(last.m_chLastPrefix, ' ');
    EXPECT_EQ(last.m_chLastUnit, 'V');
    EXPECT_EQ(last.m_nLastRangeCode, 3);
    Sample(MakeFrame('B', " 1.001"));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(ValueTextOf(0), " 1.001");
}

TEST_F(RangeChange, DcvToAcvEmptiesTheLog) {
    Sample(MakeFrame('B', " 1.000"));
    Sample(MakeFrame('B', " 1.001"));
    Sample(MakeFrame('B', " 1.002"));
    ASSERT_EQ(log.Count(), 2u);
    Sample(MakeFrame('A', " 1.003", ' ', "VAC"));
    EXPECT_EQ(log.Count(), 0u) << "the first ACV reading is dropped";
    Sample(MakeFrame('A', " 1.004", ' ', "VAC"));
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(ValueTextOf(0), " 1.004");
    EXPECT_EQ(log.Line(0).substr(logline::kLabel, 3), "ACV");
}

struct ChangeCase {
    const char* name;
    std::string before;
    std::string after;
    bool changes;
};

const ChangeCase kChangeCases[] = {
    {"DecimalPointMoves", MakeFrame('B', " 3.999"), MakeFrame('B', " 40.00"), true},
    {"PrefixChanges", MakeFrame('B', " 1.000", 'K'), MakeFrame('B', " 1.000", 'M'), true},
    {"UnitLetterChanges", MakeFrame('E', " 1.000", ' ', "OHM"),
     MakeFrame('E', " 1.000", ' ', "XHM"), true},
    {"SignAndDigitsDoNot", MakeFrame('B', " 1.000"), MakeFrame('B', "-2.345"), false},
    {"AcMarkDoesNot", MakeFrame('A', " 1.000", ' ', "VAC"),
     MakeFrame('A', " 1.000", ' ', "VAC", "", "", 'A'), false},
    {"DiodeStatesDoNot", MakeFrame('G', "      ", ' ', "   ", " 0.512"),
     MakeFrame('G', "      ", ' ', "   ", " 4.500"), false},
};

class RangeChangeCases : public RangeChange, public testing::WithParamInterface<ChangeCase> {};

TEST_P(RangeChangeCases, EmptyTheLogOrNot) {
    const ChangeCase& c = GetParam();
    // The first sample only starts the log and the second is its one line. The third then either
    // empties the log or makes it two lines.
    Sample(c.before);
    Sample(c.before);
    ASSERT_EQ(log.Count(), 1u);
    Sample(c.after);
    EXPECT_EQ(log.Count(), c.changes ? 0u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, RangeChangeCases, testing::ValuesIn(kChangeCases),
                         [](const testing::TestParamInfo<ChangeCase>& info) {
                             return info.param.name;
                         });

TEST_F(RangeChange, UnlistedLetterEmptiesTheLogAndForgets) {
    Sample(MakeFrame('B', " 1.000"));
    Sample(MakeFrame('B', " 1.001"));
    Sample(MakeFrame('U', " 1.002"));
    EXPECT_EQ(log.Count(), 0u);
    // With no function remembered, the 'B' that follows counts as a change although 'B' was also
    // the last letter logged.
    EXPECT_EQ(last.m_chLastFunction, 0);
    EXPECT_EQ(last.m_chLastPrefix, ' ');
    EXPECT_EQ(last.m_chLastUnit, ' ');
    EXPECT_EQ(last.m_nLastRangeCode, 0);
    Sample(MakeFrame('B', " 1.003"));
    EXPECT_EQ(log.Count(), 0u) << "after forgetting, the next reading starts a log again";
    Sample(MakeFrame('B', " 1.004"));
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(RangeChange, The500thAppendDropsTheFirstLine) {
    // Reading 1000 starts the log and is dropped, so 1001 to 1499 are the 499 lines. Reading 1500
    // is the 500th append and pushes out 1001.
    Sample(MakeFrame('B', "  1000"));
    for (int i = 1; i <= 499; ++i)
        Sample(MakeFrame('B', "  " + std::to_string(1000 + i)));
    ASSERT_EQ(log.Count(), 499u);
    EXPECT_EQ(ValueTextOf(0), "  1001");
    Sample(MakeFrame('B', "  1500"));
    ASSERT_EQ(log.Count(), 499u);
    EXPECT_EQ(ValueTextOf(0), "  1002");
    EXPECT_EQ(ValueTextOf(498), "  1500");
}

} // namespace
