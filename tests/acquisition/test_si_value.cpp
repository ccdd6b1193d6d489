/*
 * Checks how a log line is read back as a number in base units. A case starts as a meter frame
 * from MakeFrame, which Labelled takes apart and ComposeLogLine writes as a log line;
 * SiReadingOfLogLine then gets nothing but that text and must recover value, unit and coupling.
 * Some tests overwrite one field of a composed line to reach other input. ShiftedDecimal,
 * PrefixFactor and ParseSiNumber get tables of their own, with malformed input they must refuse.
 */
#include "acquisition/log_line.h"
#include "acquisition/si_value.h"
#include "tests/acquisition/labelled_reading.h"
#include "tests/support/frames.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// valueText is compared as text as well as by value, so trailing zeros matter: 12.00 with prefix n
// must read 0.00000001200, keeping the four digits shown. unit is the base unit without its
// prefix.
struct SiCase {
    const char* name;
    std::string frame;
    const char* valueText; // empty: no value
    const char* unit;
    const char* coupling;
};

// Frames as the meter and the simulator send them, one or more for every function letter.
const SiCase kCases[] = {
    {"AcVolts", MakeFrame('A', " 230.1", ' ', "VAC", " 50.00", " Hz ", 'A'), "230.1", "V", "AC"},
    {"DcVolts", MakeFrame('B', " 1.234", ' ', "VDC"), "1.234", "V", "DC"},
    {"DcvInMillivolts", MakeFrame('B', " 12.34", 'm', "VDC"), "0.01234", "V", "DC"},
    {"AcMillivolts", MakeFrame('C', " 120.5", 'm', "VAC", " 1.000", "KHz ", 'A'), "0.1205", "V",
     "AC"},
    {"MillivoltsWithoutFloatNoise", MakeFrame('D', " 1.234", 'm', "VDC"), "0.001234", "V", "DC"},
    {"DcMillivolts", MakeFrame('D', "-25.03", 'm', "VDC"), "-0.02503", "V", "DC"},
    {"Ohms", MakeFrame('E', " 330.0", ' ', "OHM"), "330.0", "\u03A9", ""},
    {"KiloOhms", MakeFrame('E', " 3.300", 'K', "OHM"), "3300", "\u03A9", ""},
    {"MegaOhms", MakeFrame('E', " 1.234", 'M', "OHM"), "1234000", "\u03A9", ""},
    {"NanoSiemens", MakeFrame('F', " 12.00", 'n', "S  "), "0.00000001200", "S", ""},
    {"DiodeStateWord", MakeFrame('G', "      ", ' ', "   ", " 0.512"), "", "", ""},
    {"NanoFarads", MakeFrame('H', " 100.4", 'n', "F  "), "0.0000001004", "F", ""},
    {"MicroFarads", MakeFrame('H', " 2.200", 'u', "F  "), "0.000002200", "F", ""},
    {"MicroAmpsAc", MakeFrame('I', " 123.4", 'u', "AAC", " 50.00", " Hz ", 'A'), "0.0001234", "A",
     "AC"},
    {"MilliAmpsDc", MakeFrame('J', " 12.50", 'm', "ADC"), "0.01250", "A", "DC"},
    {"AmpsAc", MakeFrame('K', " 3.300", ' ', "AAC", " 50.00", " Hz ", 'A'), "3.300", "A", "AC"},
    {"AmpsDcNegative", MakeFrame('L', "-2.400", ' ', "ADC"), "-2.400", "A", "DC"},
    {"LogicState", MakeFrame('M', " 2.500", ' ', "VDC"), "", "", ""},
    {"SignalOutKilohertz", MakeFrame('N', " 1.000", 'K', "Hz "), "1000", "Hz", ""},
    {"Celsius", MakeFrame('O', "  23.4", ' ', "C  ", "  74.1"), "23.4", "\u00B0C", ""},
    {"Fahrenheit", MakeFrame('O', "  74.1", ' ', "F  ", "  23.4"), "74.1", "\u00B0F", ""},
    {"Humidity", MakeFrame('P', "  45.0", ' ', "%RH"), "45.0", "%", ""},
    {"KiloPascals", MakeFrame('Q', " 101.3", 'K', "Pa ", " 1013.", "hPa "), "101300", "Pa", ""},
    {"CurrentAux", MakeFrame('R', " 1.250", ' ', "ADC"), "1.250", "A", "DC"},
    {"SetupHasNoUnit", MakeFrame('S', "    60", ' ', "   "), "60", "", ""},
    {"SelfTest", MakeFrame('T', " 1.888", ' ', "   "), "1.888", "", ""},
    {"OverRangeKeepsItsUnit", MakeFrame('B', " 3.999", ' ', "VDC"), "", "V", "DC"},
    {"OverRangeMegaOhms", MakeFrame('E', " 3.999", 'M', "OHM"), "", "\u03A9", ""},
    {"LeadingPoint", MakeFrame('B', "-.5   ", ' ', "VDC"), "-0.5", "V", "DC"},
    {"UnknownUnitPassesAsWritten", MakeFrame('S', "  12.5", ' ', "xyz"), "12.5", "xyz", ""},
};

class SiOfLogLine : public testing::TestWithParam<SiCase> {};

TEST_P(SiOfLogLine, TakesUnitPrefixAndCoupling) {
    const SiCase& c = GetParam();
    LabelledReading l = Labelled(c.frame);
    const std::string line = ComposeLogLine(l.reading, l.function, l.extras, "14:05:09");
    const SiReading si = SiReadingOfLogLine(line);
    EXPECT_EQ(SiValueText(si), c.valueText) << line;
    EXPECT_EQ(si.unit, c.unit) << line;
    EXPECT_EQ(si.coupling, c.coupling) << line;
    if (*c.valueText) {
        ASSERT_TRUE(si.value.has_value()) << line;
        // Exact equality holds only if the value is the very double that the shifted decimal text
        // parses to; scaling 1.234 by 1e-3 in floating point could differ in the last bit and fail
        // here.
        EXPECT_EQ(*si.value, std::strtod(c.valueText, nullptr)) << line;
    } else {
        EXPECT_FALSE(si.value.has_value()) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFunction, SiOfLogLine, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SiCase>& info) {
                             // gtest appends this to the test's name, so each name in the table
                             // must be unique and made of letters, digits and underscores.
                             return info.param.name;
                         });

TEST(SiOfLogLine, EveryFunctionLetterIsCovered) {
    std::string letters;
    for (const SiCase& c : kCases)
        if (letters.find(c.frame[1]) == std::string::npos)
            letters += c.frame[1];
    for (char letter = 'A'; letter <= 'T'; ++letter)
        EXPECT_NE(letters.find(letter), std::string::npos) << letter;
}

TEST(SiOfLogLine, ReadsDecibelsAndTheWindowsGreekOmega) {
    LabelledReading l = Labelled(MakeFrame('B', " 23.45", ' ', "VDC"));
    std::string line = ComposeLogLine(l.reading, l.function, l.extras, "14:05:09");
    line.replace(logline::kUnit, 4, "dB  ");
    SiReading si = SiReadingOfLogLine(line);
    EXPECT_EQ(SiValueText(si), "23.45");
    EXPECT_EQ(si.unit, "dB");
    // Byte 0xD9 is the capital omega of code page 1253. The k before it scales by 1000, so 23.45
    // becomes 23450, and the unit comes back as U+03A9.
    line.replace(logline::kUnit, 4, "k\xD9  ");
    si = SiReadingOfLogLine(line);
    EXPECT_EQ(SiValueText(si), "23450");
    EXPECT_EQ(si.unit, "\u03A9");
}

TEST(SiOfLogLine, DamagedLinesGiveNothingRatherThanGarbage) {
    // The longest of these is 13 bytes, so each ends before the value at column 15 and the reader
    // must cope with missing fields.
    for (const std::string& line :
         {std::string(), std::string(" 14:05:09"), std::string(" 14:05:09  ") + "\xFF\xFE"}) {
        const SiReading si = SiReadingOfLogLine(line);
        EXPECT_FALSE(si.value.has_value());
        EXPECT_EQ(SiValueText(si), "");
        EXPECT_EQ(si.coupling, "");
    }
    LabelledReading l = Labelled(MakeFrame('B', " 1.234", ' ', "VDC"));
    std::string line = ComposeLogLine(l.reading, l.function, l.extras, "14:05:09");
    // Here the line keeps its full length and only the number is bad. Two points must give no
    // value at all, not the 1.2 that a lenient parser would stop at.
    line.replace(logline::kValueField, 6, " 1.2.3");
    EXPECT_FALSE(SiReadingOfLogLine(line).value.has_value());
}

// A shift to the right uses up the decimals and then adds zeros: 12.00 by 3 gives 12000. A shift
// to the left pads in front and keeps the trailing zeros: 4700 by -9 gives 0.000004700. Surplus
// leading zeros go, and text that is not a plain decimal gives an empty string.
TEST(ShiftedDecimal, MovesThePointAndKeepsEveryShownDigit) {
    const struct {
        const char* plain;
        int exponent;
        const char* expected;
    } kCases[] = {
        {"1.234", -3, "0.001234"},
        {"1.234", 0, "1.234"},
        {"1.234", 3, "1234"},
        {"1.234", 6, "1234000"},
        {"12.00", 3, "12000"},
        {"-12.34", -3, "-0.01234"},
        {"0.000", -3, "0.000000"},
        {"0.5", -12, "0.0000000000005"},
        {"4700", -9, "0.000004700"},
        {"60", 0, "60"},
        {"0012.3", 0, "12.3"},
        {"100.4", -9, "0.0000001004"},
        {"", 3, ""},
        {"1.2.3", 0, ""},
        {"12a", 0, ""},
        {"-", 0, ""},
        {".", 0, ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(ShiftedDecimal(c.plain, c.exponent), c.expected) << c.plain << " e" << c.exponent;
}

// Case matters for m and M, but not for k. A space stands for no prefix and gives 1, while an
// unknown character gives nullopt, so a caller can tell the two apart.
TEST(PrefixFactor, KnowsTheMeterAndTheCommonPrefixes) {
    const struct {
        char prefix;
        std::optional<double> factor;
    } kCases[] = {
        {'p', 1e-12},        {'n', 1e-9},
        {'u', 1e-6},         {'\xB5', 1e-6},
        {'m', 1e-3},         {' ', 1.0},
        {'k', 1e3},          {'K', 1e3},
        {'M', 1e6},          {'G', 1e9},
        {'x', std::nullopt}, {'\0', std::nullopt},
        {'d', std::nullopt}, {'\xB0', std::nullopt},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(PrefixFactor(c.prefix), c.factor) << static_cast<int>(c.prefix);
}

// Spaces may surround the whole text but not split number and prefix, so " 12 " passes and "1 k"
// does not. The micro sign counts as the single byte 0xB5 or as its UTF-8 pair. The words inf and
// nan, which strtod would accept, are refused, as is 1e400, which overflows a double.
TEST(ParseSiNumber, TakesAPrefixRightAfterTheNumber) {
    const struct {
        const char* text;
        std::optional<double> value;
    } kCases[] = {
        {"4.75", 4.75},
        {"990", 990.0},
        {"1k", 1e3},
        {"1K", 1e3},
        {"10m", 10e-3},
        {"4.7u", 4.7e-6},
        {"4.7\xC2\xB5", 4.7e-6},
        {"-2.5m", -2.5e-3},
        {"+3", 3.0},
        {" 12 ", 12.0},
        {".5", 0.5},
        {"2.2M", 2.2e6},
        {"1G", 1e9},
        {"15p", 15e-12},
        {"3n", 3e-9},
        {"1e3", 1e3},
        {"", std::nullopt},
        {"k", std::nullopt},
        {"m", std::nullopt},
        {"1 k", std::nullopt},
        {"1kk", std::nullopt},
        {"1x", std::nullopt},
        {"1,5", std::nullopt},
        {"abc", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"1e400", std::nullopt},
        {"+-1", std::nullopt},
        {"4.7\xB5", 4.7e-6},
        {"\xC2\xB5", std::nullopt},
    };
    for (const auto& c : kCases) {
        const std::optional<double> got = ParseSiNumber(c.text);
        ASSERT_EQ(got.has_value(), c.value.has_value()) << c.text;
        if (got) {
            // Allows a few units in the last place, as number times factor may round differently
            // from the literal: 4.7 * 1e-6 against 4.7e-6.
            EXPECT_DOUBLE_EQ(*got, *c.value) << c.text;
        }
    }
}

} // namespace
