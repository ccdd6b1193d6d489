// Limits: what a typed limit means, the verdict on logged lines, the band a chart draws, and
// the [Limits] section of the settings file.
#include "acquisition/limit_settings.h"
#include "acquisition/limits.h"

#include "acquisition/log_line.h"
#include "tests/acquisition/labelled_reading.h"
#include "tests/support/frames.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Looks a row up by its key. An unknown key fails the test, yet the first row is still returned so
// that the reference is valid and the test can go on.
const LimitRow& Row(std::string_view key) {
    for (const LimitRow& row : LimitRows())
        if (row.key == key)
            return row;
    ADD_FAILURE() << "no row " << key;
    return LimitRows()[0];
}

std::size_t IndexOf(std::string_view key) {
    // Row returns a reference into the table itself, so the pointer difference is the row's index.
    // The same index picks the function's entry in Limits::bands and LimitSettings::texts.
    return static_cast<std::size_t>(&Row(key) - LimitRows().data());
}

struct Line {
    std::string text;
    bool over = false;
};

// Runs a frame through decoding, labelling and composing, so the limits are judged on a composed
// log line. The same fixed time goes into every line.
Line LineOf(const std::string& frame) {
    LabelledReading l = Labelled(frame);
    return {ComposeLogLine(l.reading, l.function, l.extras, "09:00:00"), l.function.bOverRange};
}

Limits On(std::string_view key, std::optional<double> low, std::optional<double> high) {
    Limits limits;
    limits.bEnabled = true;
    limits.bands[IndexOf(key)] = LimitBand{low, high};
    return limits;
}

TEST(LimitText, NumbersWithPrefixesAndTheFieldsOwnUnit) {
    struct Case {
        const char* key;
        const char* text;
        std::optional<double> value;
    };
    // A prefix scales to the base unit, so 4.7u in a field of amps is 4.7e-6. Blanks may stand
    // around the number, the prefix and the unit. Blank text is accepted and gives no value, which
    // leaves that end without a limit.
    const Case cases[] = {
        {"DCV", "4.75", 4.75},          {"DCV", "  5.25  ", 5.25}, {"OHM", "990", 990.0},
        {"OHM", "1k", 1000.0},          {"OHM", "1 k", 1000.0},    {"OHM", "4.7kohm", 4700.0},
        {"OHM", "1 k\u03a9", 1000.0},   {"DCV", "10m", 0.01},      {"DCV", "10mV", 0.01},
        {"DCV", "10 m V", 0.01},        {"DCV", "-2.5", -2.5},     {"mADC", "4.7u", 4.7e-6},
        {"mADC", "4.7\u00b5A", 4.7e-6}, {"CAP", "100n", 100e-9},   {"SIGNAL", "1k Hz", 1000.0},
        {"TEMP", "25 \u00b0C", 25.0},   {"DCV", "", std::nullopt}, {"DCV", "   ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " [" + c.text + "]");
        const ParsedLimit p = ParseLimitText(c.text, Row(c.key), "low");
        ASSERT_TRUE(p.ok) << p.error;
        ASSERT_EQ(p.value.has_value(), c.value.has_value());
        if (c.value) {
            // The tolerance is relative, since one fixed figure can't suit both 4700 and 4.7e-6. A
            // case with the value 0 would demand an exact match.
            EXPECT_NEAR(*p.value, *c.value, std::abs(*c.value) * 1e-12);
        }
        EXPECT_TRUE(p.error.empty());
    }
}

TEST(LimitText, RefusedWithASentenceThatNamesTheFieldAndTheFault) {
    struct Case {
        const char* key;
        const char* text;
        const char* sentence;
    };
    // The sentence opens with the row's label rather than its key, as mADC shows, then names the
    // end passed as the third argument. A known unit of the wrong kind is named without its
    // prefix, so 3mA is reported as A, and a decimal comma gets a sentence of its own.
    const Case cases[] = {
        {"DCV", "abc",
         "DCV, high limit: \"abc\" is not a number. Write it as 4.75, 990, 1k or 10m."},
        {"DCV", "-", "DCV, high limit: \"-\" is not a number. Write it as 4.75, 990, 1k or 10m."},
        {"DCV", "1.2.3",
         "DCV, high limit: \"1.2.3\" is not a number. Write it as 4.75, 990, 1k or "
         "10m."},
        {"DCV", "5q",
         "DCV, high limit: \"5q\" has an unknown prefix or unit \"q\". The prefixes are n, u (or "
         "\u00b5), m, k and M."},
        {"OHM", "5 V", "OHM, high limit: \"5 V\" is in V, but this field takes \u03a9."},
        {"DCV", "4,75",
         "DCV, high limit: \"4,75\" is not a number: write the decimal point as a point, as in "
         "4.75."},
        {"DCV", "3mA", "DCV, high limit: \"3mA\" is in A, but this field takes V."},
        {"mADC", "2 ohm", "mA / uA [DC], high limit: \"2 ohm\" is in ohm, but this field takes A."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ParsedLimit p = ParseLimitText(c.text, Row(c.key), "high");
        EXPECT_FALSE(p.ok);
        EXPECT_FALSE(p.value);
        EXPECT_EQ(p.error, c.sentence);
    }
}

TEST(LimitText, ARowChecksBothEndsAndTheirOrder) {
    LimitBand band{1.0, 2.0};
    EXPECT_EQ(CheckLimitTexts(Row("DCV"), {"5.25", "4.75"}, band),
              "DCV: the low limit \"5.25\" is above the high limit \"4.75\".");
    EXPECT_EQ(band, (LimitBand{1.0, 2.0})) << "a refused row leaves the band alone";
    // The ends are compared as parsed numbers: 1.01k is 1010 and so lies above 990.
    EXPECT_EQ(CheckLimitTexts(Row("OHM"), {"990", "1.01k"}, band), "");
    EXPECT_EQ(band, (LimitBand{990.0, 1010.0}));
    // An empty text clears its end: the low limit of 990 set by the call before is gone.
    EXPECT_EQ(CheckLimitTexts(Row("OHM"), {"", "1k"}, band), "");
    EXPECT_EQ(band, (LimitBand{std::nullopt, 1000.0}));
    EXPECT_EQ(CheckLimitTexts(Row("OHM"), {"1k", "1000"}, band), "") << "equal ends are a band";
    EXPECT_NE(CheckLimitTexts(Row("OHM"), {"1x", "2k"}, band).find("OHM, low limit"),
              std::string::npos);
    EXPECT_NE(CheckLimitTexts(Row("OHM"), {"1k", "2x"}, band).find("OHM, high limit"),
              std::string::npos);
}

TEST(LimitRows, EveryMeasuringFunctionHasOneAndTheStateWordsHaveNone) {
    EXPECT_EQ(LimitRowOfLabel("DCV                 ")->key, "DCV");
    EXPECT_EQ(LimitRowOfLabel("OHM")->unit, "\u03a9");
    EXPECT_EQ(LimitRowOfLabel("mV [DC]/HI-Z        ")->unit, "V");
    for (const char* none : {" V DIODE            ", "LOGIC               ", "SETUP / INSTALL     ",
                             "SELF TEST / INSTALL ", "", "NOT A LABEL"})
        EXPECT_EQ(LimitRowOfLabel(none), nullptr) << none;
    // Compares addresses, so each row's label must lead back to that very row; two rows sharing a
    // label would fail here.
    for (const LimitRow& row : LimitRows())
        EXPECT_EQ(LimitRowOfLabel(LimitRowLabel(row)), &row) << row.key;
}

TEST(LimitVerdict, LogLinesAgainstTheirFunctionsBand) {
    const Limits dcv = On("DCV", 4.75, 5.25);
    struct Case {
        const char* name;
        Limits limits;
        std::string frame;
        LimitState state;
    };
    // The verdict rests on the value in base units: .9800 K is 980 ohm and below 990, and 80.0 F
    // is about 26.7 C and above 25. Both ends count as inside. An over-range reading goes by its
    // sign and not by its digits, so 3.999 is High against 4.75 to 5.25, and -3.999 is Low though
    // the number lies within -5 to 5.
    const Case cases[] = {
        {"inside", dcv, MakeFrame('B', "  5.00"), LimitState::In},
        {"at the low end", dcv, MakeFrame('B', "  4.75"), LimitState::In},
        {"at the high end", dcv, MakeFrame('B', "  5.25"), LimitState::In},
        {"below", dcv, MakeFrame('B', "  4.74"), LimitState::Low},
        {"above", dcv, MakeFrame('B', "  5.26"), LimitState::High},
        {"over range is high", dcv, MakeFrame('B', " 3.999"), LimitState::High},
        {"negative full scale is a negative over-range", On("DCV", -5.0, 5.0),
         MakeFrame('B', "-3.999"), LimitState::Low},
        {"negative and inside", On("DCV", -5.0, 5.0), MakeFrame('B', "-2.000"), LimitState::In},
        {"limits off",
         [&] {
             // Copies the DCV band and clears only the switch, so None comes from bEnabled; 9.000
             // would otherwise be High.
             Limits l = dcv;
             l.bEnabled = false;
             return l;
         }(),
         MakeFrame('B', " 9.000"), LimitState::None},
        {"another function has none", dcv, MakeFrame('A', " 230.0", ' ', "VAC"), LimitState::None},
        {"a low end only", On("DCV", 1.0, std::nullopt), MakeFrame('B', " 3.000"), LimitState::In},
        {"a high end only", On("DCV", std::nullopt, 1.0), MakeFrame('B', " 3.000"),
         LimitState::High},
        {"milli-volts in volts", On("mVDC", 0.020, 0.030), MakeFrame('D', " 25.00", 'm'),
         LimitState::In},
        {"milli-volts above", On("mVDC", 0.020, 0.030), MakeFrame('D', " 35.00", 'm'),
         LimitState::High},
        {"kilo-ohms in ohms", On("OHM", 990, 1010), MakeFrame('E', " 1.005", 'K', "OHM"),
         LimitState::In},
        {"kilo-ohms below", On("OHM", 990, 1010), MakeFrame('E', " .9800", 'K', "OHM"),
         LimitState::Low},
        {"micro-amps", On("mADC", 10e-6, 20e-6), MakeFrame('J', " 12.34", 'u', "ADC"),
         LimitState::In},
        {"celsius", On("TEMP", 20, 25), MakeFrame('O', "  23.5", ' ', "C"), LimitState::In},
        {"fahrenheit against a band in celsius", On("TEMP", 20, 25),
         MakeFrame('O', "  80.0", ' ', "F"), LimitState::High},
        {"fahrenheit inside", On("TEMP", 20, 25), MakeFrame('O', "  74.3", ' ', "F"),
         LimitState::In},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Line line = LineOf(c.frame);
        // Judging gets only the line's text and the over-range flag, not the reading, so function,
        // prefix and scale must be readable from the text.
        EXPECT_EQ(JudgeLogLine(c.limits, line.text, line.over), c.state) << "[" << line.text << "]";
    }
}

TEST(LimitVerdict, DiodesAndLogicHaveNoLimitsWhateverIsSet) {
    Limits all;
    all.bEnabled = true;
    // Every row gets a band, so None can't come from an unset one. By number alone 0.512 would be
    // Low and 4.500 High.
    for (LimitBand& band : all.bands)
        band = LimitBand{1.0, 2.0};
    const Line diode = LineOf(MakeFrame('G', " 0.512", ' ', "VDC", " 0.512", "VDC "));
    const Line logic = LineOf(MakeFrame('M', " 4.500"));
    EXPECT_EQ(JudgeLogLine(all, diode.text, diode.over), LimitState::None);
    EXPECT_EQ(JudgeLogLine(all, logic.text, logic.over), LimitState::None);
    EXPECT_EQ(JudgeLogLine(all, "", false), LimitState::None) << "a damaged line";
}

TEST(LimitVerdict, WordsAndPaneTexts) {
    EXPECT_EQ(LimitWord(LimitState::In), "in");
    EXPECT_EQ(LimitWord(LimitState::Low), "low");
    EXPECT_EQ(LimitWord(LimitState::High), "high");
    EXPECT_EQ(LimitWord(LimitState::None), "");
    EXPECT_EQ(LimitPaneText(LimitState::In), "IN");
    EXPECT_EQ(LimitPaneText(LimitState::Low), "LOW");
    EXPECT_EQ(LimitPaneText(LimitState::High), "HIGH");
    EXPECT_EQ(LimitPaneText(LimitState::None), "");
}

TEST(LimitBandAsShown, InTheNumbersOfTheLinesPrefixAndScale) {
    const Line kilo = LineOf(MakeFrame('E', " 1.005", 'K', "OHM"));
    // The line shows kilo-ohms, so the band in ohms is divided by 1000: 990 becomes 0.99 and 1010
    // becomes 1.01.
    const std::optional<LimitBand> k = BandAsShown(On("OHM", 990, 1010), kilo.text);
    ASSERT_TRUE(k);
    EXPECT_NEAR(*k->low, 0.99, 1e-12);
    EXPECT_NEAR(*k->high, 1.01, 1e-12);
    const Line f = LineOf(MakeFrame('O', "  74.3", ' ', "F"));
    // 20 C becomes 20 * 9 / 5 + 32 = 68 F, while the open high end stays open.
    const std::optional<LimitBand> t = BandAsShown(On("TEMP", 20, std::nullopt), f.text);
    ASSERT_TRUE(t);
    EXPECT_NEAR(*t->low, 68.0, 1e-9);
    EXPECT_FALSE(t->high);
    EXPECT_FALSE(BandAsShown(On("DCV", 1, 2), kilo.text)) << "no band for OHM";
}

TEST(LimitSettingsFile, ReadsWritesOnlyWhatChangedAndIgnoresBadRowsAlone) {
    // DCV and CAP are good rows; ACV has an unknown unit, mADC a unit of the wrong kind, and OHM
    // its ends the wrong way round. Beep is absent and must read as off.
    const std::string text = "[COMM]\nPort=2\n\n[Limits]\nEnabled=1\nDCV Low=4.75\n"
                             "DCV High=5.25\nOHM Low=1.1k\nOHM High=990\nACV Low=12x\n"
                             "mADC High=5 V\nCAP Low=100n\n";
    TempSettings settings(text);
    const LimitSettings read = ReadLimitSettings();
    EXPECT_TRUE(read.bEnabled);
    EXPECT_FALSE(read.bBeep);
    EXPECT_EQ(read.texts[IndexOf("DCV")], (LimitTexts{"4.75", "5.25"}));
    // Reading keeps the typed text even when it can't be parsed; it is LimitsOfSettings that finds
    // the fault.
    EXPECT_EQ(read.texts[IndexOf("ACV")], (LimitTexts{"12x", ""}));

    std::vector<std::string> problems;
    const Limits limits = LimitsOfSettings(read, problems);
    // One bad row gives one problem and doesn't stop the others. The file lists OHM before ACV,
    // but the problems come as ACV, OHM, mADC, so their order isn't that of the file. The test
    // stops here on a wrong count because the next lines index into problems.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0], "ACV, low limit: \"12x\" has an unknown prefix or unit \"x\". The "
                           "prefixes are n, u (or \u00b5), m, k and M.");
    EXPECT_EQ(problems[1], "OHM: the low limit \"1.1k\" is above the high limit \"990\".");
    EXPECT_EQ(problems[2], "mA / uA [DC], high limit: \"5 V\" is in V, but this field takes A.");
    EXPECT_EQ(limits.bands[IndexOf("DCV")], (LimitBand{4.75, 5.25}));
    EXPECT_NEAR(*limits.bands[IndexOf("CAP")].low, 100e-9, 1e-20);
    EXPECT_FALSE(limits.bands[IndexOf("OHM")].IsSet());
    EXPECT_FALSE(limits.bands[IndexOf("ACV")].IsSet());
    const std::string told = LimitProblemsText(problems);
    EXPECT_NE(told.find(problems[1]), std::string::npos);
    EXPECT_EQ(LimitProblemsText({}), "");
    EXPECT_EQ(settings.Read(), text) << "reading changes nothing";

    LimitSettings changed = read;
    changed.bBeep = true;
    changed.texts[IndexOf("DCV")].high = "5.5";
    // The old settings go in with the new ones, and the difference between them decides which keys
    // are written.
    ASSERT_TRUE(WriteLimitSettings(read, changed));
    std::string expected = text;
    // 13 is the length of "DCV High=5.25". The changed key is replaced where it stands, while
    // Beep, new to the file, goes to the end of [Limits], which here is also the end of the file.
    expected.replace(expected.find("DCV High=5.25"), 13, "DCV High=5.5");
    expected += "Beep=1\n";
    EXPECT_EQ(settings.Read(), expected) << "only the changed keys";
    EXPECT_EQ(ReadLimitSettings(), changed);
    EXPECT_EQ(ReadLimits().bands[IndexOf("DCV")], (LimitBand{4.75, 5.5}));
}

TEST(LimitSettingsFile, NoSectionMeansOffWithNoLimits) {
    TempSettings settings("[COMM]\nPort=1\n");
    const LimitSettings read = ReadLimitSettings();
    EXPECT_EQ(read, LimitSettings{});
    std::vector<std::string> problems;
    EXPECT_EQ(LimitsOfSettings(read, problems), Limits{});
    EXPECT_TRUE(problems.empty());
    // Reading must not create the missing section.
    EXPECT_EQ(settings.Read(), "[COMM]\nPort=1\n");
}

} // namespace
