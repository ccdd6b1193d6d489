/*
 * Pins down reading and writing of decimal numbers independently of the C locale. ParseDecimal is
 * held against a hand-made table, then bit for bit against std::from_chars over exhaustive short
 * texts and pseudo-random long ones, and last at its limits of length and magnitude. FormatFixed
 * is compared with fixed texts.
 */
#include "platform/decimal.h"
#include "tests/support/comma_locale.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

TEST(Decimal, ParsesLikeTheUsualDecimalRule) {
    struct Case {
        const char* text;
        double expected;
    } cases[] = {
        {" 1.234", 1.234},   {"-12.34", -12.34}, {"  0.00", 0.0}, {"  1234", 1234.0}, {"+.5", 0.5},
        {"12345.", 12345.0}, {"      ", 0.0},    {"  OL  ", 0.0}, {"1.5e3x", 1500.0}, {"1e", 1.0},
        {"-", 0.0},          {"+-1", 0.0},       {"\t\n 7", 7.0}, {"1.2.3", 1.2},     {"inf", 0.0},
        {"0x1A", 0.0},       {"", 0.0},          {"1,5", 1.0},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ParseDecimal(c.text, std::strlen(c.text)), c.expected) << c.text;
}

// Every text of up to six digits and points (the meter's fields, and their damaged kin), and
// longer ones around the 15 digits a double holds exactly, read to the same bits as from_chars
// reads them, with either sign.
TEST(Decimal, ReadsTheSameBitsAsFromChars) {
    const auto fromChars = [](const std::string& text) {
        double value = 0.0;
        // Texts that hold no number, such as "." alone, come back from from_chars as an error and
        // count as 0.0 here.
        const auto [stop, ec] = std::from_chars(text.data(), text.data() + text.size(), value,
                                                std::chars_format::general);
        return ec == std::errc() ? value : 0.0;
    };
    const auto check = [&](const std::string& text) {
        const double expected = fromChars(text);
        // Bits are compared because == takes -0.0 and 0.0 for equal; "-0" has to give the negative
        // zero that -expected holds.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ParseDecimal(text.data(), text.size())),
                  std::bit_cast<std::uint64_t>(expected))
            << text;
        const std::string negative = "-" + text;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(ParseDecimal(negative.data(), negative.size())),
                  std::bit_cast<std::uint64_t>(-expected))
            << negative;
    };
    constexpr char kAlphabet[] = "0123456789.";
    for (int length = 1; length <= 6; ++length) {
        std::string text(static_cast<std::size_t>(length), '0');
        // Counts through all 11^length texts by reading n as a base 11 number, 1,771,561 of them
        // at length 6. lround guards against a pow result just under the whole number.
        for (long n = 0, end = std::lround(std::pow(11, length)); n < end; ++n) {
            for (long k = n, i = 0; i < length; ++i, k /= 11)
                text[static_cast<std::size_t>(i)] = kAlphabet[k % 11];
            // One bad text ends the test, or a broken parser would print millions of failures.
            if (::testing::Test::HasFailure())
                return;
            check(text);
        }
    }
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    unsigned lcg = 2026;
    for (int n = 0; n < 100000; ++n) {
        std::string text;
        // Lengths run from 14 to 19. The shift drops the generator's low bits, which repeat after
        // short periods.
        const int length = 14 + static_cast<int>((lcg = lcg * 1103515245u + 12345u) >> 16) % 6;
        // Only index 3 may draw the point, so a text has at most one.
        for (int i = 0; i < length; ++i)
            text += kAlphabet[((lcg = lcg * 1103515245u + 12345u) >> 16) % (i == 3 ? 11 : 10)];
        check(text);
        check(text + "e-3");
        check(text + " V");
    }
}

TEST(Decimal, StopsAtTheLengthAndAtANul) {
    EXPECT_DOUBLE_EQ(ParseDecimal("12345", 3), 123.0);
    const char withNul[] = {'4', '\0', '5'};
    EXPECT_DOUBLE_EQ(ParseDecimal(withNul, 3), 4.0);
}

TEST(Decimal, OutOfRangeMagnitudes) {
    EXPECT_TRUE(std::isinf(ParseDecimal("9e9999", 6)));
    EXPECT_LT(ParseDecimal("-9e999", 6), 0.0);
    EXPECT_EQ(ParseDecimal("1e-999", 6), 0.0);
}

TEST(Decimal, FormatsLikePrintfFixed) {
    EXPECT_EQ(FormatFixed(0.0, 3, 4), "0.000");
    EXPECT_EQ(FormatFixed(0.5, 3, 4), "0.500");
    EXPECT_EQ(FormatFixed(2.2184874, 2), "2.22");
    // -1.25 is exact in binary, so this is a true tie and goes to the even digit, -1.2; width 7
    // then puts three blanks in front.
    EXPECT_EQ(FormatFixed(-1.25, 1, 7), "   -1.2");
    EXPECT_EQ(FormatFixed(57.7815125, 2), "57.78");
}

TEST(Decimal, IgnoresTheUsersLocale) {
    ASSERT_TRUE(UseDecimalCommaLocale()) << "no locale with a decimal comma on this machine";
    EXPECT_DOUBLE_EQ(ParseDecimal(" 1.234", 6), 1.234);
    EXPECT_DOUBLE_EQ(ParseDecimal("-12.34", 6), -12.34);
    EXPECT_EQ(FormatFixed(1.5, 3), "1.500");
    std::setlocale(LC_ALL, "C");
}
