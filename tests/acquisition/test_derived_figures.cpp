/*
 * Drives DerivedFigures one sample at a time and checks the stored figures, the rewritten value
 * and unit texts, and the panel changes. Show takes a frame through decoding, labelling, the log
 * line and the average to ShowDerived, which works on the same reading in place. Tests toggle Rel,
 * peak hold, min/max and dB before or between samples, so the order of calls is part of what they
 * check. The level formulas and prefix factors at the end are tested without the fixture.
 */
#include "acquisition/derived_figures.h"
#include "acquisition/log_line.h"
#include "tests/acquisition/labelled_reading.h"
#include "tests/support/comma_locale.h"
#include "tests/support/frames.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <optional>

namespace {

constexpr int kOhms = 600;
// The reference in kiloohms, 0.6, so that volts squared divided by it is power in milliwatts.
const float kKOhms = static_cast<float>(600 * 0.001);

struct Shown {
    PanelChanges changes;
    MeterReading reading;
    FunctionResult function;

    // The last text the sample gave control id, if any.
    std::optional<std::string> Text(int id) const {
        // A later change to the same control replaces an earlier one; nullopt means the sample
        // left the text alone.
        std::optional<std::string> text;
        for (const PanelChange& c : changes)
            if (c.nId == id && c.text)
                text = c.text;
        return text;
    }
    std::string Value() const { return FieldText(reading.m_szValue); }
    std::string Unit() const { return FieldText(reading.m_szUnit); }
};

// One logged sample in the live text mode, from the frame to the derived figures.
class Derived : public testing::Test {
protected:
    Shown Show(const std::string& frame) {
        LabelledReading l = Labelled(frame);
        ComposeLogLine(l.reading, l.function, l.extras, "12:00:00");
        // The sample has to enter the average before ShowDerived builds the AVG text: after 1, 2
        // and 3 the third sample already shows 2.000. The value added is the measured one, without
        // Rel or dB.
        fig.AddToAverage(l.reading.m_fValue);
        Shown s;
        s.changes = fig.ShowDerived(l.reading, l.extras.dScaledValue, kOhms, kKOhms);
        s.reading = l.reading;
        s.function = l.function;
        return s;
    }
    Shown Dcv(const std::string& value) { return Show(MakeFrame('B', value)); }

    DerivedFigures fig;
};

TEST_F(Derived, RelTakesTheNextReadingAsReference) {
    EXPECT_EQ(fig.ToggleRel(0.0f),
              (PanelChanges{panel::Enable(1006, true), panel::Enable(1024, true)}));
    // The first reading becomes its own reference: 1.234 - 1.234 = 0.000. The text for 1024 joins
    // the three-character AC mark, the value and the unit with a blank between them, hence the
    // five leading blanks.
    const Shown first = Dcv(" 1.234");
    EXPECT_EQ(first.Text(1024), "     1.234  Vdc");
    EXPECT_EQ(first.Value(), "0.000");
    EXPECT_EQ(FieldText(fig.m_szRelValue), " 1.234");
    EXPECT_EQ(FieldText(fig.m_szRelUnit), " Vdc");
    EXPECT_EQ(fig.m_fRelRef, 1.234f);
    EXPECT_EQ(fig.m_bRelCapture, 0);

    const Shown later = Dcv(" 1.734");
    EXPECT_EQ(later.Value(), "0.500");
    EXPECT_EQ(later.Text(1024), std::nullopt) << "the reference text stays";
    EXPECT_EQ(Dcv(" 0.734").Value(), "-0.500");

    EXPECT_EQ(fig.ToggleRel(0.734f),
              (PanelChanges{panel::Enable(1006, false), panel::Enable(1024, false)}));
    // With Rel off the received text is back, leading blank included; a computed figure such as
    // 0.500 has none.
    EXPECT_EQ(Dcv(" 1.734").Value(), " 1.734");
}

TEST_F(Derived, RelLeavesTheDiodeAlone) {
    fig.ToggleRel(0.0f);
    const Shown diode = Show(MakeFrame('G', "      ", ' ', "   ", " 0.512"));
    EXPECT_EQ(diode.Value(), "  FORW");
    EXPECT_EQ(fig.m_bRelCapture, 1) << "the reference waits for a reading it can use";
}

TEST_F(Derived, PeakHoldKeepsTheHighestAndLowest) {
    EXPECT_EQ(fig.TogglePeakHold(),
              (PanelChanges{panel::Text(1019, ""), panel::Text(1020, ""), panel::Text(1021, ""),
                            panel::Text(1022, "PEAK HOLD"), panel::Enable(1022, true),
                            panel::Enable(1013, true), panel::Enable(1014, true)}));
    const Shown one = Dcv(" 1.000");
    EXPECT_EQ(one.Text(1013), "MAX:    1.000 Vdc");
    EXPECT_EQ(one.Text(1014), "MIN:    1.000 Vdc");
    const Shown three = Dcv(" 3.000");
    EXPECT_EQ(three.Text(1013), "MAX:    3.000 Vdc");
    EXPECT_EQ(three.Text(1014), std::nullopt);
    EXPECT_TRUE(Dcv(" 2.000").changes.empty());
    EXPECT_TRUE(Dcv(" 3.000").changes.empty()) << "an equal reading changes nothing";
    EXPECT_EQ(FieldText(fig.m_szPeakMax), " 3.000");
    EXPECT_EQ(FieldText(fig.m_szPeakMin), " 1.000");
    EXPECT_EQ(fig.m_fPeakMax, 3.0f);
    EXPECT_EQ(fig.m_fPeakMin, 1.0f);
}

TEST_F(Derived, MinMaxShowsTheAverage) {
    fig.ToggleMinMax();
    Dcv(" 1.000");
    Dcv(" 2.000");
    // The average is (1 + 2 + 3) / 3 = 2.000. MIN stays at 1.000, so its control gets no text from
    // this sample.
    const Shown three = Dcv(" 3.000");
    EXPECT_EQ(three.Text(1019), "MAX:    3.000 Vdc");
    EXPECT_EQ(three.Text(1020), "AVG:   2.000 Vdc");
    EXPECT_EQ(three.Text(1021), std::nullopt);
    EXPECT_EQ(FieldText(fig.m_szMinMaxMin), " 1.000");
}

TEST_F(Derived, AverageCoversTheLast500Readings) {
    fig.ToggleMinMax();
    Shown last;
    for (int i = 1; i <= 600; ++i) {
        std::string value = std::to_string(i);
        last = Dcv(std::string(6 - value.size(), ' ') + value);
    }
    EXPECT_EQ(last.Text(1020), "AVG:   350.500 Vdc"); // mean of 101..600
    EXPECT_EQ(fig.m_fAvgCount, 500.0f);
    // Readings 1 to 100 have dropped out at the front. (101 + 600) / 2 is 350.5, where a mean of
    // the whole run would be 300.5.
    EXPECT_EQ(fig.m_fAvgWindow.front(), 101.0f);
    EXPECT_EQ(fig.m_fAvgWindow.back(), 600.0f);
    EXPECT_DOUBLE_EQ(fig.Average(), 350.5);
}

TEST_F(Derived, StartEmptiesTheWindowButKeepsTheSwitches) {
    fig.ToggleMinMax();
    Dcv(" 1.000");
    fig.ResetAverage();
    EXPECT_EQ(fig.Average(), 0.0) << "an empty window averages to 0, not to a division by 0";
    EXPECT_EQ(fig.m_bMinMax, 1);
    EXPECT_EQ(Dcv(" 3.000").Text(1020), "AVG:   3.000 Vdc");
}

TEST_F(Derived, PeakHoldAndMinMaxExcludeEachOther) {
    fig.TogglePeakHold();
    // Switching min/max on while peak hold runs also empties the peak texts and switches peak hold
    // off in the same call.
    EXPECT_EQ(
        fig.ToggleMinMax(),
        (PanelChanges{panel::Text(1013, ""), panel::Text(1014, ""), panel::Text(1022, "MIN/MAX"),
                      panel::Text(1019, ""), panel::Text(1020, ""), panel::Text(1021, ""),
                      panel::Enable(1022, true), panel::Enable(1019, true),
                      panel::Enable(1020, true), panel::Enable(1021, true)}));
    EXPECT_EQ(fig.m_bPeakHold, 0);
    EXPECT_EQ(fig.m_bMinMax, 1);
    // Starting values far outside the readings used here, so that the first reading replaces both.
    EXPECT_EQ(fig.m_fMinMaxMax, -10000.0f);
    EXPECT_EQ(fig.m_fMinMaxMin, 10000.0f);
    EXPECT_EQ(fig.ToggleMinMax(),
              (PanelChanges{panel::Enable(1022, false), panel::Enable(1019, false),
                            panel::Enable(1020, false), panel::Enable(1021, false)}));
    fig.TogglePeakHold();
    EXPECT_EQ(fig.TogglePeakHold(),
              (PanelChanges{panel::Enable(1022, false), panel::Enable(1013, false),
                            panel::Enable(1014, false)}));
    EXPECT_TRUE(Dcv(" 1.000").changes.empty());
}

struct DbCase {
    const char* name;
    std::string frame;
    const char* value;
    const char* unit;
};

// A voltage level is 10 log10(V squared / 0.6): 1 V gives 2.22, and 100 mV, taken as 0.1 V, gives
// -17.78. A current level is 10 log10(A squared x 600 / 0.001), so 1 A gives 57.78. Zero gives
// 0.00 in place of minus infinity. 2 MOhm becomes 1 / 2000000 S = 500.0 nS, while 2 kOhm lies
// below the 1 MOhm limit and gives 0.0.
const DbCase kDbCases[] = {
    {"Volt", MakeFrame('B', " 1.000"), "2.22", "dB"},
    {"NegativeVolt", MakeFrame('A', "-1.000", ' ', "VAC"), "2.22", "dB"},
    {"MilliVolt", MakeFrame('C', " 100.0", 'm', "VAC"), "-17.78", "dB"},
    {"ZeroVolt", MakeFrame('B', " 0.000"), "0.00", "dB"},
    {"TwentyAmp", MakeFrame('L', " 1.000", ' ', "ADC"), "57.78", "dB"},
    {"TwoMegaOhm", MakeFrame('E', " 2.000", 'M', "OHM"), "500.0", "nS"},
    {"TwoKiloOhm", MakeFrame('E', " 2.000", 'K', "OHM"), "0.0", "nS"},
    {"DiodeUnchanged", MakeFrame('G', "      ", ' ', "   ", " 0.512"), "  FORW", "    "},
    {"LogicUnchanged", MakeFrame('M', " 2.500", ' ', "V  "), "    Hi", " V  "},
    {"CapacitanceUnchanged", MakeFrame('H', " 1.234", 'n', "F  "), " 1.234", "nF  "},
    {"MilliAmpUnchanged", MakeFrame('J', " 1.234", 'm', "ADC"), " 1.234", "mAdc"},
};

// Derived already brings testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add a second Test base.
class DbFigures : public Derived, public testing::WithParamInterface<DbCase> {};

TEST_P(DbFigures, LevelOrConductance) {
    const DbCase& c = GetParam();
    EXPECT_EQ(fig.ToggleDb(MeterReading{}, kOhms),
              (PanelChanges{panel::Enable(1007, true), panel::Enable(1000, true),
                            panel::Text(1000, "600 OHM")}));
    const Shown s = Show(c.frame);
    EXPECT_EQ(s.Value(), c.value);
    EXPECT_EQ(s.Unit(), c.unit);
    EXPECT_EQ(s.changes.back(), panel::Text(1000, "600 OHM"));
    // The over-range flag dates from the received value, so a level like 57.78 is not measured
    // against the range limits.
    EXPECT_EQ(ReadingDisplay(s.reading, s.function.bOverRange)[0].text, c.value)
        << "a sound figure is shown, whatever its size";
}

INSTANTIATE_TEST_SUITE_P(Table, DbFigures, testing::ValuesIn(kDbCases),
                         [](const testing::TestParamInfo<DbCase>& info) {
                             return info.param.name;
                         });

TEST_F(Derived, DbUnchangedFunctionsOnlyRewriteTheReferenceText) {
    fig.ToggleDb(MeterReading{}, kOhms);
    EXPECT_EQ(Show(MakeFrame('H', " 1.234", 'n', "F  ")).changes,
              (PanelChanges{panel::Text(1000, "600 OHM")}));
}

TEST_F(Derived, DbWithRelSubtractsTheReferenceLevel) {
    fig.ToggleRel(0.0f);
    fig.ToggleDb(MeterReading{}, kOhms);
    const Shown first = Dcv(" 1.000");
    EXPECT_EQ(first.Text(1024), "    2.22 dB");
    EXPECT_EQ(first.Value(), "0.00");
    const Shown second = Dcv(" 2.000");
    EXPECT_EQ(second.Text(1024), "    2.22 dB");
    EXPECT_EQ(second.Value(), "6.02"); // 10 log10(4 / 0.6) - 10 log10(1 / 0.6)
    // This field holds the level before the reference is taken off: 8.24, not the 6.02 shown.
    EXPECT_FLOAT_EQ(fig.m_fLastDb, static_cast<float>(10.0 * std::log10(4.0 / kKOhms)));
}

TEST_F(Derived, DbOffRelabelsTheExtremesAndTheReference) {
    fig.ToggleRel(0.0f);
    fig.TogglePeakHold();
    fig.ToggleDb(MeterReading{}, kOhms);
    Dcv(" 1.000");
    // 3 V is 10 log10(9 / 0.6) = 11.76. Both texts are written in dB, even MIN, whose reading did
    // not move, and Rel does not reduce them.
    const Shown inDb = Dcv(" 3.000");
    EXPECT_EQ(inDb.Text(1013), "MAX:    11.76 dB");
    EXPECT_EQ(inDb.Text(1014), "MIN:    2.22 dB") << "extremes are levels of their own";

    MeterReading lastDecoded;
    std::memcpy(lastDecoded.m_szAcMark.data(), "rms", 4);
    // Switching dB off rewrites the reference in volts. Its AC mark comes from the reading passed
    // in, which is why rms appears although the reference was taken from an unmarked frame.
    EXPECT_EQ(fig.ToggleDb(lastDecoded, kOhms),
              (PanelChanges{panel::Text(1024, "rms  1.000  Vdc"), panel::Enable(1007, false),
                            panel::Enable(1000, false)}));
    EXPECT_EQ(fig.m_bRelabelExtremes, 1);
    // 2.000 moves neither extreme, but the pending relabel sends both once in volts. Rel is still
    // on, so the value is 2 - 1.
    const Shown next = Dcv(" 2.000");
    ASSERT_GE(next.changes.size(), 2u);
    EXPECT_EQ(next.changes[0], panel::Text(1013, "MAX:    3.000 Vdc"));
    EXPECT_EQ(next.changes[1], panel::Text(1014, "MIN:    1.000 Vdc"));
    EXPECT_EQ(next.Value(), "1.000");
    EXPECT_EQ(next.Unit(), " Vdc");
    EXPECT_EQ(fig.m_bRelabelExtremes, 0);
}

TEST_F(Derived, ConductanceExtremesCarryTheirUnit) {
    fig.TogglePeakHold();
    fig.ToggleDb(MeterReading{}, kOhms);
    const Shown s = Show(MakeFrame('E', " 2.000", 'M', "OHM"));
    EXPECT_EQ(s.Text(1013), "MAX:    500.0 nS");
    EXPECT_EQ(s.Text(1014), "MIN:    500.0 nS");
}

TEST_F(Derived, DbReferenceTextOnlyWhileDbIsOn) {
    EXPECT_TRUE(fig.DbReferenceText(300).empty());
    fig.ToggleDb(MeterReading{}, kOhms);
    // The ohms come from the argument and not from the toggle: 300 is shown after switching on
    // with 600.
    EXPECT_EQ(fig.DbReferenceText(300), (PanelChanges{panel::Text(1000, "300 OHM")}));
}

TEST_F(Derived, OverRangeReadingStaysOverWithRel) {
    fig.ToggleRel(0.0f);
    Dcv(" 1.000");
    // The flag is set from the received 3.999; the difference, 2.999, would be within range by
    // itself.
    const Shown over = Dcv(" 3.999");
    EXPECT_EQ(over.Value(), "2.999");
    EXPECT_EQ(ReadingDisplay(over.reading, over.function.bOverRange)[0].text, "OVER");
}

TEST_F(Derived, FiguresIgnoreADecimalCommaLocale) {
    ASSERT_TRUE(UseDecimalCommaLocale());
    fig.ToggleDb(MeterReading{}, kOhms);
    fig.ToggleMinMax();
    const Shown s = Dcv(" 1.000");
    // Restored before the checks, since the locale is shared by the whole process.
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(s.Value(), "2.22");
    EXPECT_EQ(s.Text(1020), "AVG:    2.22 dB");
}

struct LevelCase {
    const char* name;
    double (*level)(double, double);
    double x;
    double refKOhms;
    double expected;
};

// Fits the one-argument Conductance to the two-argument pointer of the table; the reference is
// ignored.
double Siemens(double x, double) {
    return Conductance(x);
}

// Conductance is in nanosiemens and starts at exactly 1 MOhm: 1e6 ohms gives 1000, 999999 gives 0.
// A reference of zero or less gives a level of 0, not an infinity or NaN, and so does a zero
// input.
const LevelCase kLevelCases[] = {
    {"Volt", VoltageLevel, 1.0, 0.6, 2.2184874961635637},
    {"NegativeVolt", VoltageLevel, -1.0, 0.6, 2.2184874961635637},
    {"ZeroVolt", VoltageLevel, 0.0, 0.6, 0.0},
    {"Amp", CurrentLevel, 1.0, 0.6, 57.781512503836439},
    {"ZeroAmp", CurrentLevel, 0.0, 0.6, 0.0},
    {"ZeroReference", VoltageLevel, 1.0, 0.0, 0.0},
    {"NegativeReference", CurrentLevel, 1.0, -0.6, 0.0},
    {"OneMegaOhm", Siemens, 1e6, 0, 1000.0},
    {"JustBelowOneMegaOhm", Siemens, 999999.0, 0, 0.0},
    {"NegativeOhm", Siemens, -2e6, 0, 0.0},
};

class Levels : public testing::TestWithParam<LevelCase> {};

TEST_P(Levels, FollowTheirFormula) {
    const LevelCase& c = GetParam();
    EXPECT_NEAR(c.level(c.x, c.refKOhms), c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Table, Levels, testing::ValuesIn(kLevelCases),
                         [](const testing::TestParamInfo<LevelCase>& info) {
                             return info.param.name;
                         });

// Here k counts as kilo just as K does, although the decoder leaves a value received with k
// unscaled. Characters that are no prefix, such as a blank or the degree sign, give 1.
TEST(UnitPrefixFactor, KnowsTheDisplayedPrefixes) {
    const std::pair<char, double> cases[] = {{'K', 1e3},     {'k', 1e3},  {'M', 1e6},
                                             {'m', 1e-3},    {'n', 1e-9}, {'u', 1e-6},
                                             {'\xB5', 1e-6}, {' ', 1.0},  {'\xB0', 1.0}};
    for (const auto& [prefix, factor] : cases)
        EXPECT_EQ(UnitPrefixFactor(prefix), factor) << int(static_cast<unsigned char>(prefix));
}

} // namespace
