/*
 * Labels decoded frames and checks how HandleFunction rewrites the reading in place and what
 * ReadingDisplay makes of it. Labelled decodes a frame as a due sample and passes the reading on
 * to HandleFunction, which goes by the function letter, sets the label, units and auxiliary fields
 * and may change the letter itself. For diode and logic a state word replaces the value text. The
 * over-range flag found on the way goes to ReadingDisplay, which then puts OVER in place of the
 * value.
 */
#include "acquisition/function_table.h"
#include "tests/acquisition/labelled_reading.h"
#include "tests/support/frames.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct FunctionCase {
    const char* name;
    std::string frame;
    const char* label;
    // The letter after handling, which can differ from the one sent: B with the prefix m ends as
    // C.
    char function;
    const char* value;
    // The prefix comes first, then three characters. Some functions turn AC or DC into lower case:
    // VAC becomes Vac for A but stays VAC for N.
    const char* unit;
    const char* auxValue;
    // A frequency, or for Q a pressure, is kept where the function shows one; otherwise most rows
    // end with a zero and a default unit, or with blanks. "KHz " turns into "kHz ", while "KPa "
    // keeps its capital. S and T leave the pair as received.
    const char* auxUnit;
};

// Frames in, fields out: labels, auxiliary defaults and prefix, AC/DC marks, special rows.
const FunctionCase kFunctionCases[] = {
    {"AcvKeepsItsFrequency", MakeFrame('A', " 1.234", ' ', "VAC", " 1.234", "KHz "),
     "ACV                 ", 'A', " 1.234", " Vac", " 1.234", "kHz "},
    {"AcvDefaultsToZeroHz", MakeFrame('A', " 1.234", ' ', "VAC"), "ACV                 ", 'A',
     " 1.234", " Vac", "     0", " Hz "},
    {"DcvKeepsAFrequency", MakeFrame('B', " 1.234", ' ', "VDC", " 50.00", " Hz "),
     "DCV                 ", 'B', " 1.234", " Vdc", " 50.00", " Hz "},
    {"DcvBlanksAnythingElse", MakeFrame('B', " 1.234", ' ', "VDC", "  12.3", "kPa "),
     "DCV                 ", 'B', " 1.234", " Vdc", "      ", "    "},
    {"DcvWithMilliIsMilliVoltAc", MakeFrame('B', " 123.4", 'm', "VDC", "  12.3", "kPa "),
     "mV [AC]/HI-Z        ", 'C', " 123.4", "mVdc", "     0", " Hz "},
    {"MilliVoltAc", MakeFrame('C', " 123.4", 'm', "VAC"), "mV [AC]/HI-Z        ", 'C', " 123.4",
     "mVac", "     0", " Hz "},
    {"MilliVoltDc", MakeFrame('D', " 123.4", 'm', "VDC", "  1.00", "KHz "), "mV [DC]/HI-Z        ",
     'D', " 123.4", "mVdc", "  1.00", "kHz "},
    {"OhmBlanksTheAuxiliary", MakeFrame('E', " 1.234", 'K', "OHM", " 50.00", " Hz "),
     "OHM                 ", 'E', " 1.234", "kOHM", "      ", "    "},
    {"Siemens", MakeFrame('F', " 12.34", 'n', "S  ", " 1.000", " Hz "), "nS                  ", 'F',
     " 12.34", "nS  ", "      ", "    "},
    {"Diode", MakeFrame('G', "      ", ' ', "   ", " 0.512", "    "), " V DIODE            ", 'G',
     "  FORW", "    ", " 0.512", "Vdc "},
    {"CapacitanceHasNoSuffix", MakeFrame('H', " 1.234", 'n', "FAD", " 1.000", " Hz "),
     "CAPACITANCE         ", 'H', " 1.234", "nFAD", "      ", "    "},
    {"MicroAmpAc", MakeFrame('I', " 123.4", 'u', "AAC"), "mA / uA [AC]        ", 'I', " 123.4",
     "\xB5"
     "Aac",
     "     0", " Hz "},
    {"MilliAmpDc", MakeFrame('J', " 12.34", 'm', "ADC"), "mA / uA [DC]        ", 'J', " 12.34",
     "mAdc", "      ", "    "},
    {"TwentyAmpAc", MakeFrame('K', " 1.234", ' ', "AAC", " 60.00", "KHz "), "20A [AC]            ",
     'K', " 1.234", " Aac", " 60.00", "kHz "},
    {"TwentyAmpDc", MakeFrame('L', " 1.234", ' ', "ADC"), "20A [DC]            ", 'L', " 1.234",
     " Adc", "      ", "    "},
    {"Logic", MakeFrame('M', " 2.500", ' ', "V  ", " 1.000", " Hz "), "LOGIC               ", 'M',
     "    Hi", " V  ", "      ", "    "},
    {"SignalOutHasNoSuffix", MakeFrame('N', " 1.000", ' ', "VAC", " 50.00", " Hz "),
     "SIGNAL OUT          ", 'N', " 1.000", " VAC", "      ", "    "},
    {"CelsiusWithFahrenheitBeside", MakeFrame('O', "  23.5", ' ', "C  ", "  74.3", "    "),
     "TEMPERATURE / AUX   ", 'O', "  23.5",
     "\xB0"
     "C  ",
     "  74.3",
     "\xB0"
     "F  "},
    {"FahrenheitWithCelsiusBeside", MakeFrame('O', "  74.3", ' ', "F  ", "  23.5", "xyzw"),
     "TEMPERATURE / AUX   ", 'O', "  74.3",
     "\xB0"
     "F  ",
     "  23.5",
     "\xB0"
     "C  "},
    {"OtherTemperatureLetter", MakeFrame('O', "  23.5", ' ', "K  ", "  23.5", "xyzw"),
     "TEMPERATURE / AUX   ", 'O', "  23.5",
     "\xB0"
     "   ",
     "  23.5",
     "\xB0"
     "y  "},
    {"Humidity", MakeFrame('P', "  45.0", ' ', "%  ", " 1.000", " Hz "), "HUMIDITY[REL]/ AUX  ",
     'P', "  45.0", " %  ", "      ", "    "},
    {"PressureKeepsItsUnitAndPrefix", MakeFrame('Q', " 1.013", ' ', "BAR", " 101.3", "KPa "),
     "PRESSURE / AUX      ", 'Q', " 1.013", " BAR", " 101.3", "KPa "},
    {"PressureDefaultsToZeroPa", MakeFrame('Q', " 1.013", ' ', "BAR", " 50.00", " Hz "),
     "PRESSURE / AUX      ", 'Q', " 1.013", " BAR", "     0", " Pa "},
    {"CurrentAuxHasNoSuffix", MakeFrame('R', " 1.234", ' ', "ADC", " 50.00", "KHz "),
     " A [CURRENT] / AUX  ", 'R', " 1.234", " ADC", " 50.00", "kHz "},
    {"SetupLeavesTheAuxiliary", MakeFrame('S', " 1.234", ' ', "VDC", "  12.3", "KPa "),
     "SETUP / INSTALL     ", 'S', " 1.234", " VDC", "  12.3", "KPa "},
    {"SelfTest", MakeFrame('T', " 1.234", ' ', "VDC", "  12.3", "KPa "), "SELF TEST / INSTALL ",
     'T', " 1.234", " VDC", "  12.3", "KPa "},
};

class FunctionTable : public testing::TestWithParam<FunctionCase> {};

// For O, a C in the unit puts F beside it and an F puts C. Another letter is blanked, and the
// auxiliary unit then keeps its second character: "xyzw" becomes a degree sign, y and two blanks.
TEST_P(FunctionTable, LabelsAndRewritesTheReading) {
    const FunctionCase& c = GetParam();
    const LabelledReading l = Labelled(c.frame);
    ASSERT_TRUE(l.function.bListed);
    EXPECT_EQ(l.function.label, c.label);
    EXPECT_EQ(l.function.label.size(), 20u);
    EXPECT_EQ(l.reading.m_chFunction, c.function);
    EXPECT_EQ(l.reading.m_szFrame[1], c.function) << "the frame's letter follows the handling";
    EXPECT_EQ(FieldText(l.reading.m_szValue), c.value);
    EXPECT_EQ(FieldText(l.reading.m_szUnit), c.unit);
    EXPECT_EQ(FieldText(l.reading.m_szAuxValue), c.auxValue);
    EXPECT_EQ(FieldText(l.reading.m_szAuxUnit), c.auxUnit);
    EXPECT_EQ(l.function.bLogic, c.function == 'M');
}

INSTANTIATE_TEST_SUITE_P(Table, FunctionTable, testing::ValuesIn(kFunctionCases),
                         [](const testing::TestParamInfo<FunctionCase>& info) {
                             return info.param.name;
                         });

TEST(FunctionTable, UnlistedLettersShowNothing) {
    // The table above lists A to T; @ and U are the neighbours on either side, and the lower-case
    // a shows that case counts.
    for (char letter : {'U', 'Y', 'a', ' ', '@'}) {
        const LabelledReading l = Labelled(MakeFrame(letter, " 1.234"));
        EXPECT_FALSE(l.function.bListed) << letter;
        EXPECT_EQ(l.reading.m_chFunction, 0) << letter;
        EXPECT_EQ(FindFunctionRow(letter), nullptr) << letter;
    }
    std::string nul = MakeFrame('B', " 1.234");
    nul[1] = '\0';
    MeterReading r;
    DecodedExtras x;
    std::int32_t due = 1;
    // The NUL ends the text: the value is what earlier frames left, blanks here.
    r.m_szFrame.fill(' ');
    ASSERT_EQ(DecodeFrame(nul, r, due, x), DecodeResult::Due);
    EXPECT_FALSE(HandleFunction(r, x).bListed);
}

struct StateCase {
    char function;
    const char* text; // the auxiliary value for the diode, the value for logic
    const char* state;
};

// At the edges: the 32-bit readings of 0.05 and 0.8 lie just above the limits.
const StateCase kStateCases[] = {
    {'G', " 0.049", " SHORT"}, {'G', " 0.050", "  FORW"}, {'G', " 1.500", "  FORW"},
    {'G', " 1.501", "   REV"}, {'G', " 3.000", "   REV"}, {'G', " 3.500", "   UNK"},
    {'G', " 4.000", "   UNK"}, {'G', " 4.010", "  OPEN"}, {'G', "-0.100", "   UNK"},
    {'G', " 0.000", " SHORT"}, {'G', "  OL  ", " SHORT"}, {'M', " 0.790", "    Lo"},
    {'M', " 0.800", "   Mid"}, {'M', " 1.990", "   Mid"}, {'M', " 2.000", "    Hi"},
    {'M', "-1.000", "    Lo"}, {'M', " 0.000", "    Lo"},
};

class StateWords : public testing::TestWithParam<StateCase> {};

TEST_P(StateWords, ReplaceTheValue) {
    const StateCase& c = GetParam();
    // The diode is judged by its auxiliary value, so its main value is left blank; logic is judged
    // by the main value.
    const std::string frame = c.function == 'G' ? MakeFrame('G', "      ", ' ', "   ", c.text)
                                                : MakeFrame('M', c.text, ' ', "V  ");
    const LabelledReading l = Labelled(frame);
    EXPECT_EQ(FieldText(l.reading.m_szValue), c.state);
    // The word has no decimal point, so the code is 0, although " 2.000" as a number would give 3.
    EXPECT_EQ(l.function.nRangeCode, 0);
    EXPECT_FALSE(l.function.bOverRange);
}

INSTANTIATE_TEST_SUITE_P(Table, StateWords, testing::ValuesIn(kStateCases));

struct OverRangeCase {
    const char* value;
    int rangeCode;
    bool over;
};

// The limit follows the digits after the point: 3999 for none, then 399.9, 39.99 and 3.999 for one
// to three; with five, .40000 is over and .39999 is not. Reaching the limit is enough: 3.999 is
// over, 3.998 is not. The sign counts, so -3.999 is not over, and with four digits even .4000 is
// not.
const OverRangeCase kOverRangeCases[] = {
    {" 3.999", 3, true},  {" 3.998", 3, false}, {"-3.999", 3, false}, {"  3999", 0, true},
    {"  3998", 0, false}, {"-39999", 0, false}, {" 399.9", 1, true},  {" 399.8", 1, false},
    {" 39.99", 2, true},  {" 39.98", 2, false}, {" 40.00", 2, true},  {"-.1234", 4, false},
    {" .4000", 4, false}, {".45678", 5, true},  {".40000", 5, true},  {".39999", 5, false},
    {"      ", 0, false},
};

class OverRange : public testing::TestWithParam<OverRangeCase> {};

TEST_P(OverRange, UsesTheLimitOfTheDecimalPosition) {
    const OverRangeCase& c = GetParam();
    const LabelledReading l = Labelled(MakeFrame('B', c.value));
    EXPECT_EQ(l.function.nRangeCode, c.rangeCode);
    EXPECT_EQ(l.function.bOverRange, c.over);
    const PanelChanges shown = ReadingDisplay(l.reading, l.function.bOverRange);
    EXPECT_EQ(shown[0].text, c.over ? std::string("OVER") : std::string(c.value));
}

INSTANTIATE_TEST_SUITE_P(Table, OverRange, testing::ValuesIn(kOverRangeCases));

TEST(OverRange, NeverForLogic) {
    std::array<char, 20> value{};
    std::memcpy(value.data(), "  9999", 7);
    // The text and range code are the same and the letter decides: over for B, not for M. In the
    // whole path below, a state word has also replaced the 9999.
    EXPECT_TRUE(IsOverRange(value, 0, 'B'));
    EXPECT_FALSE(IsOverRange(value, 0, 'M'));
    EXPECT_FALSE(Labelled(MakeFrame('M', "  9999", ' ', "V  ")).function.bOverRange);
}

TEST(ReadingDisplay, FontsAndTextsOfTheFiveControls) {
    const LabelledReading l = Labelled(MakeFrame('O', "  23.5", ' ', "C  ", "  74.3", "    "));
    const PanelChanges shown = ReadingDisplay(l.reading, false);
    // The changes come in a fixed order, on which other tests rely when they take the value at
    // index 0 and the unit at index 1. Both units use the LargeGreek font. The strings are split
    // after \xB0 because C and F are hexadecimal digits and would otherwise join the escape.
    const PanelChanges expected = {
        panel::FontAndText(1001, KeloFont::Value, "  23.5"),
        panel::FontAndText(1002, KeloFont::LargeGreek,
                           "\xB0"
                           "C  "),
        panel::FontAndText(1003, KeloFont::Large, "   "),
        panel::FontAndText(1004, KeloFont::Large, "  74.3"),
        panel::FontAndText(1005, KeloFont::LargeGreek,
                           "\xB0"
                           "F  "),
    };
    EXPECT_EQ(shown, expected);
}

TEST(ReadingDisplay, MicroSignInTheUnit) {
    MeterReading r;
    // The fields are filled in directly, because decoding already turns a u prefix into the micro
    // sign. The second u shows that the display converts beyond the prefix too. The copied byte
    // counts include the NUL.
    std::memcpy(r.m_szValue.data(), " 1.234", 7);
    std::memcpy(r.m_szUnit.data(), "uuA", 4);
    const PanelChanges shown = ReadingDisplay(r, false);
    EXPECT_EQ(shown[1].text, std::string("\xB5\xB5"
                                         "A"));
}

} // namespace
