/*
 * Checks how DecodeFrame splits a frame into a reading and its extras, and what it returns. With
 * due at 1 a good frame returns Due and sets due to 0; a further call then returns NotDue and
 * leaves the numeric value alone. Most tests go through Decode, which starts from a fresh reading,
 * while two keep one reading over several calls because they examine what earlier frames left in
 * it.
 */
#include "acquisition/decode_frame.h"
#include "tests/support/comma_locale.h"
#include "tests/support/frames.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

namespace {

struct Decoded {
    DecodeResult result;
    MeterReading reading;
    DecodedExtras extras;
    std::int32_t due;
};

Decoded Decode(const std::string& frame, std::int32_t due = 1) {
    Decoded d{};
    d.due = due;
    d.result = DecodeFrame(frame, d.reading, d.due, d.extras);
    return d;
}

// The prefix scales dScaledValue but not the plain value: " 123.4" with K gives 123.4f and about
// 123400, and is shown with k. A lower-case k is shown as it came and leaves the value unscaled.
struct ValueCase {
    const char* value;
    char prefix;
    float fValue;
    double scaled;
    char shownPrefix;
    // The number of digits after the decimal point: 3 for " 1.234", 0 for "12345." or for blanks.
    int rangeCode;
};

// The scaled value is the 32-bit value widened, then multiplied.
constexpr ValueCase kValueCases[] = {
    {" 1.234", ' ', 1.234f, double(1.234f), ' ', 3},
    {"-12.34", 'm', -12.34f, double(-12.34f) * 0.001, 'm', 2},
    {"  1234", ' ', 1234.0f, 1234.0, ' ', 0},
    {" 123.4", 'K', 123.4f, double(123.4f) * 1000.0, 'k', 1},
    {"-.1234", ' ', -0.1234f, double(-0.1234f), ' ', 4},
    {" .1234", 'M', 0.1234f, double(0.1234f) * 1e6, 'M', 4},
    {".12345", 'n', 0.12345f, double(0.12345f) * 1e-9, 'n', 5},
    {"12345.", ' ', 12345.0f, 12345.0, ' ', 0},
    {" 2.000", 'u', 2.0f, 2.0 * 0.000001, '\xB5', 3},
    {" 2.000", 'k', 2.0f, 2.0, 'k', 3},
    {"      ", ' ', 0.0f, 0.0, ' ', 0},
    {"+1.000", ' ', 1.0f, 1.0, ' ', 3},
};

class DecodeValue : public testing::TestWithParam<ValueCase> {};

TEST_P(DecodeValue, ValuePrefixAndRangeCode) {
    const ValueCase& c = GetParam();
    const Decoded d = Decode(MakeFrame('B', c.value, c.prefix, "VDC"));
    ASSERT_EQ(d.result, DecodeResult::Due);
    EXPECT_EQ(d.reading.m_fValue, c.fValue);
    EXPECT_DOUBLE_EQ(d.extras.dScaledValue, c.scaled);
    EXPECT_EQ(d.reading.m_szUnit[0], c.shownPrefix);
    EXPECT_EQ(FieldText(d.reading.m_szUnit).substr(1), "VDC");
    EXPECT_EQ(RangeCode(d.reading.m_szValue), c.rangeCode);
    EXPECT_EQ(FieldText(d.reading.m_szValue), c.value);
    EXPECT_STREQ(d.extras.szValueAsReceived.data(), c.value);
    EXPECT_EQ(d.due, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, DecodeValue, testing::ValuesIn(kValueCases),
                         [](const testing::TestParamInfo<ValueCase>& info) {
                             // Names use the index, because the values contain blanks and points,
                             // which gtest does not accept in test names.
                             return "case" + std::to_string(info.index);
                         });

TEST(DecodeFrame, SplitsTheFieldsAtTheirPositions) {
    const Decoded d = Decode(MakeFrame('A', " 1.234", 'm', "VAC", " 50.00", "KHz ", 'A'));
    ASSERT_EQ(d.result, DecodeResult::Due);
    EXPECT_EQ(d.reading.m_chFunction, 'A');
    EXPECT_EQ(FieldText(d.reading.m_szAcMark), "rms");
    EXPECT_EQ(FieldText(d.reading.m_szAuxAcMark), "   ");
    EXPECT_EQ(FieldText(d.reading.m_szUnit), "mVAC");
    EXPECT_EQ(FieldText(d.reading.m_szAuxValue), " 50.00");
    EXPECT_EQ(FieldText(d.reading.m_szAuxUnit), "KHz ");
    EXPECT_EQ(d.extras.fAuxValue, 50.0f);
    EXPECT_EQ(d.reading.m_szFrame[26], '\0');
    EXPECT_EQ(Decode(MakeFrame('A', " 1.234", ' ', "VAC", "", "", 'a')).reading.m_szAcMark[0], 'r');
    EXPECT_EQ(FieldText(Decode(MakeFrame('B', " 1.234")).reading.m_szAcMark), "   ");
}

TEST(DecodeFrame, RejectsABadValueCharacterAndKeepsTheSampleDue) {
    for (const char* bad : {"  1,23", " 1.2a4", "\x01 1.23", " OL   "}) {
        const Decoded d = Decode(MakeFrame('B', bad));
        EXPECT_EQ(d.result, DecodeResult::Rejected) << bad;
        EXPECT_EQ(d.due, 1) << "a rejected frame must leave the sample due";
    }
}

// An unreadable auxiliary text such as OL counts as 0.0 and does not cost the sample, unlike the
// same letters in the main value.
TEST(DecodeFrame, AuxiliaryValueIsNotValidated) {
    const Decoded d = Decode(MakeFrame('G', "      ", ' ', "   ", "  OL  ", "    "));
    ASSERT_EQ(d.result, DecodeResult::Due);
    EXPECT_EQ(d.extras.fAuxValue, 0.0f);
}

TEST(DecodeFrame, NotDueUpdatesTheFieldsButNotTheValue) {
    MeterReading r;
    DecodedExtras x;
    std::int32_t due = 1;
    // The first frame uses up due, so the second call finds it at 0; both share r to show what
    // survives.
    ASSERT_EQ(DecodeFrame(MakeFrame('B', " 1.000"), r, due, x), DecodeResult::Due);
    ASSERT_EQ(DecodeFrame(MakeFrame('E', " 2.500", 'K', "OHM", " 1.000", " Hz "), r, due, x),
              DecodeResult::NotDue);
    EXPECT_EQ(FieldText(r.m_szValue), " 2.500");
    EXPECT_EQ(FieldText(r.m_szUnit), "KOHM") << "the prefix is rewritten only for a due sample";
    EXPECT_EQ(FieldText(r.m_szAuxValue), " 1.000");
    EXPECT_EQ(FieldText(r.m_szAuxUnit), " Hz ");
    EXPECT_EQ(r.m_fValue, 1.0f);
    EXPECT_EQ(r.m_chFunction, 'B');
}

TEST(DecodeFrame, ShortFrameTakesWhatEarlierFramesLeft) {
    MeterReading r;
    std::memset(r.m_szFrame.data(), ' ', r.m_szFrame.size()); // as Start leaves it
    DecodedExtras x;
    std::int32_t due = 1;
    // Ten characters: the unit field runs into the NUL that ended the text.
    ASSERT_EQ(DecodeFrame(std::string("\x02"
                                      "B  1.234V"),
                          r, due, x),
              DecodeResult::Due);
    // The value sits at index 3 to 8 and the unit starts at 9, so the V is kept and the NUL comes
    // right after it.
    EXPECT_EQ(FieldText(r.m_szValue), " 1.234");
    EXPECT_EQ(FieldText(r.m_szUnit), "V");
    EXPECT_EQ(FieldText(r.m_szAuxValue), "      ") << "blanks from the Start fill";
    // A text too short to hold the value puts its NUL into the value field: rejected.
    due = 1;
    EXPECT_EQ(DecodeFrame(std::string("\x02"
                                      "B 1"),
                          r, due, x),
              DecodeResult::Rejected);
    // And an empty text still decodes without reading outside the frame copy.
    due = 0;
    // Rejected although due is 0: the value characters are checked for a frame that is not due as
    // well. The reading still carries the NUL of the previous short text in its value field.
    EXPECT_EQ(DecodeFrame(std::string(), r, due, x), DecodeResult::Rejected);
}

// Two frames are joined into one text. Had the fields come from the second one, the function would
// be E.
TEST(DecodeFrame, LongerTextUsesOnlyTwentySixCharacters) {
    const Decoded d = Decode(MakeFrame('B', " 1.234") + MakeFrame('E', " 9.999"));
    ASSERT_EQ(d.result, DecodeResult::Due);
    EXPECT_EQ(d.reading.m_chFunction, 'B');
    EXPECT_EQ(d.reading.m_szFrame[26], '\0');
}

TEST(DecodeFrame, SameResultsUnderADecimalCommaLocale) {
    ASSERT_TRUE(UseDecimalCommaLocale()) << "no locale with a decimal comma on this machine";
    for (const ValueCase& c : kValueCases) {
        const Decoded d = Decode(MakeFrame('B', c.value, c.prefix));
        EXPECT_EQ(d.reading.m_fValue, c.fValue) << c.value;
        EXPECT_DOUBLE_EQ(d.extras.dScaledValue, c.scaled) << c.value;
    }
    EXPECT_EQ(Decode(MakeFrame('B', "  1,23")).result, DecodeResult::Rejected);
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks in and after the loop are EXPECTs, which do not return before this line.
    std::setlocale(LC_ALL, "C");
}

} // namespace
