/*
 * Checks how the two text fields of a sample range become numbers or an error message.
 * ParseUnsigned reads one field, ExchangeFields takes both and names the first field that fails,
 * and RangeMessage and UnsignedText produce the texts. The inputs and expected results are literal
 * tables, so a changed limit, wording or order of checks shows up as a failing row.
 */
#include "charts/sample_range.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

using samplerange::Field;

TEST(SampleRange, UnsignedNumbersBetweenBlanks) {
    // Digits too large for 32 bits give the largest value instead of no value, so 4294967296 comes
    // back as 4294967295. Blanks are accepted around the digits but not between them, and the byte
    // A0 does not count as a blank. That byte and the 3 are separate literals because the hex
    // escape would otherwise take the 3 as one more digit.
    const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
        {"0", 0u},
        {"500", 500u},
        {"  42 ", 42u},
        {"\t7\t", 7u},
        {"\r12\n", 12u},
        {"\xA0"
         "3",
         std::nullopt},
        {"007", 7u},
        {"4294967295", 4294967295u},
        {"4294967296", std::numeric_limits<std::uint32_t>::max()},
        {"99999999999999999999", std::numeric_limits<std::uint32_t>::max()},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-1", std::nullopt},
        {"+5", std::nullopt},
        {"5x", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"0x10", std::nullopt},
        {"\xB5", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(samplerange::ParseUnsigned(text), value) << "'" << text << "'";
}

TEST(SampleRange, ExchangeChecksEndFirstThenStart) {
    const std::string endRange = "Please enter an integer between 1 and 500.";
    const std::string startRange = "Please enter an integer between 0 and 500.";
    const std::string notNumber = "Please enter a positive integer.";
    struct Case {
        const char* start;
        const char* end;
        Field failed;
        std::string message;
        std::uint32_t nStart, nEnd;
    };
    // "abc" with "0" fails at End because the end is settled before the start is looked at. 500
    // with 1 passes both ranges and fails only at the last check, which wants START strictly less.
    // 99999999999 gets the range message, since parsing caps it and still yields a number.
    const Case cases[] = {
        {"0", "500", Field::None, "", 0, 500},
        {"100", "200", Field::None, "", 100, 200},
        {"500", "1", Field::Start, "START must be less than END.", 500, 1},
        {"200", "200", Field::Start, "START must be less than END.", 200, 200},
        {"199", "200", Field::None, "", 199, 200},
        {" 3 ", " 4 ", Field::None, "", 3, 4},
        {"0", "0", Field::End, endRange, 0, 0},
        {"0", "501", Field::End, endRange, 0, 0},
        {"501", "500", Field::Start, startRange, 0, 500},
        {"", "500", Field::Start, notNumber, 0, 500},
        {"abc", "0", Field::End, endRange, 0, 0},
        {"abc", "xyz", Field::End, notNumber, 0, 0},
        {"-1", "10", Field::Start, notNumber, 0, 10},
        {"99999999999", "10", Field::Start, startRange, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " / " + c.end);
        const samplerange::Exchange x = samplerange::ExchangeFields(c.start, c.end);
        EXPECT_EQ(x.failed, c.failed);
        EXPECT_EQ(x.message, c.message);
        // A failure at Start comes after the end was taken, so "501" with "500" must still give an
        // end of 500. After a failure at End neither number is compared.
        if (c.failed != Field::End) {
            EXPECT_EQ(x.nEnd, c.nEnd);
        }
        if (c.failed == Field::None) {
            EXPECT_EQ(x.nStart, c.nStart);
        }
    }
}

TEST(SampleRange, MessagesAndTexts) {
    EXPECT_EQ(samplerange::RangeMessage(1, 500), "Please enter an integer between 1 and 500.");
    EXPECT_EQ(samplerange::UnsignedText(0), "0");
    EXPECT_EQ(samplerange::UnsignedText(500), "500");
    // Formatting through a signed 32-bit int would print this value as -1.
    EXPECT_EQ(samplerange::UnsignedText(4294967295u), "4294967295");
}

} // namespace
