/*
 * Tests the trend chart from the bottom up: first the scale chosen from a log line, then the
 * functions that turn line numbers and values into pixels, then whole drawings. Fixture lines from
 * ChartLine go into a reading log, LayoutTrendChart turns the log into primitives and fills the
 * caller's values array, and PixelGrid replays the primitives so that tests can look at columns of
 * black pixels and at the texts. Expected pixels depend on the grid leaving out a line's end point
 * and on later primitives covering earlier ones.
 */
#include "charts/trend_chart.h"
#include "tests/charts/chart_lines.h"
#include "tests/charts/pixel_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ostream>
#include <tuple>
#include <vector>

namespace {

using chart::Plot;
using chart::ScaleKind;
using Values = std::array<float, chart::kMaxSamples>;
using Placed = std::tuple<int, int, std::string>; // x, y, text

constexpr Rgb kGreen = kGraphGreen;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Sorting both sides lets a test compare texts by place and content without fixing the order in
// which they are drawn.
std::vector<Placed> Sorted(const std::vector<TextPrimitive>& texts) {
    std::vector<Placed> out;
    for (const TextPrimitive& t : texts)
        out.emplace_back(t.x, t.y, t.text);
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Placed> Sorted(std::vector<Placed> p) {
    std::sort(p.begin(), p.end());
    return p;
}

// Keeps the layout result beside its pixels, so one test can check the scale, the title and the
// picture of the same run.
struct Drawn {
    TrendChart chart;
    PixelGrid grid;
};

Drawn Draw(const CReadingLog& log, Plot plot, Values& values) {
    Drawn d;
    d.chart = LayoutTrendChart(log, plot, {}, values);
    d.grid.Replay(d.chart.primitives);
    return d;
}

// The black pixels of one column inside the plot, top to bottom.
std::vector<int> BlackRows(const PixelGrid& g, int x) {
    // Rows 0 and 171 are skipped because the black frame runs there and would show up in each
    // column.
    std::vector<int> rows;
    for (int y = 1; y < 171; ++y)
        if (g.At(x, y) == kBlack)
            rows.push_back(y);
    return rows;
}

// Both ends are included, so Rows(132, 137) is the six pixels of a tick.
std::vector<int> Rows(int from, int to) {
    std::vector<int> r;
    for (int y = from; y <= to; ++y)
        r.push_back(y);
    return r;
}

// --- Scale selection

struct ScaleCase {
    // Also becomes the test's name, so it must be unique and hold only characters that GoogleTest
    // accepts there.
    const char* name;
    std::string label;
    std::string valueText;
    ScaleKind kind;
    float max;
    float min;
    int baseline;
    std::vector<Placed> labels;
    std::string unit;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name. Without it a
// failing case would be shown as a dump of raw bytes.
void PrintTo(const ScaleCase& c, std::ostream* os) {
    *os << c.name;
}

// The logic scale has words at fixed places instead of numbers, whatever the value text says.
const std::vector<Placed> kLogicLabels = {{30, 32, "Hi"}, {20, 62, "Mid"}, {28, 95, "Lo"}};

// For most labels the place of the decimal point sets the full scale: " 1.234" gives 4, " 12.34"
// gives 40, " 123.4" gives 400, and no point gives 4000. The label then decides whether the scale
// starts at 0 with its baseline at 135 or runs from minus to plus with the baseline at 71. The
// diode, 20 A and logic rows have fixed ends. Labels move 5 pixels left per character, so "4000"
// stands at 12 and "-4.000" at 2. The micro sign is split from "A" because a hex escape would
// swallow that letter as another digit.
const ScaleCase kScaleCases[] = {
    {"AcvPointAt63",
     std::string(LabelOf('A')),
     " 1.234",
     ScaleKind::Unipolar,
     4,
     0,
     135,
     {{7, 2, "4.000"}, {35, 125, "0"}},
     " Vdc"},
    {"AcvPointAt64",
     std::string(LabelOf('A')),
     " 12.34",
     ScaleKind::Unipolar,
     40,
     0,
     135,
     {{7, 2, "40.00"}, {35, 125, "0"}},
     " Vdc"},
    {"DcvPointAt65",
     std::string(LabelOf('B')),
     " 123.4",
     ScaleKind::Bipolar,
     400,
     -400,
     71,
     {{7, 2, "400.0"}, {2, 125, "-400.0"}, {35, 62, "0"}},
     " Vdc"},
    {"DcvNoPoint",
     std::string(LabelOf('B')),
     "  1234",
     ScaleKind::Bipolar,
     4000,
     -4000,
     71,
     {{12, 2, "4000"}, {7, 125, "-4000"}, {35, 62, "0"}},
     " Vdc"},
    {"MilliVoltAc",
     std::string(LabelOf('C')),
     " 123.4",
     ScaleKind::Unipolar,
     400,
     0,
     135,
     {{7, 2, "400.0"}, {35, 125, "0"}},
     " Vdc"},
    {"MilliVoltDc",
     std::string(LabelOf('D')),
     "-12.34",
     ScaleKind::Bipolar,
     40,
     -40,
     71,
     {{7, 2, "40.00"}, {2, 125, "-40.00"}, {35, 62, "0"}},
     " Vdc"},
    {"OhmNoPoint",
     std::string(LabelOf('E')),
     "  1234",
     ScaleKind::Unipolar,
     4000,
     0,
     135,
     {{12, 2, "4000"}, {35, 125, "0"}},
     " Vdc"},
    {"Siemens",
     std::string(LabelOf('F')),
     " 1.234",
     ScaleKind::Unipolar,
     4,
     0,
     135,
     {{7, 2, "4.000"}, {35, 125, "0"}},
     " Vdc"},
    {"Diode",
     std::string(LabelOf('G')),
     "  OPEN",
     ScaleKind::Diode,
     4,
     -4,
     71,
     {{7, 2, "4.000"}, {35, 62, "0"}, {2, 125, "-4.000"}},
     "Vdc "},
    {"Capacitance",
     std::string(LabelOf('H')),
     " 12.34",
     ScaleKind::Unipolar,
     40,
     0,
     135,
     {{7, 2, "40.00"}, {35, 125, "0"}},
     " Vdc"},
    {"MilliAmpAc",
     std::string(LabelOf('I')),
     " 1.234",
     ScaleKind::Unipolar,
     4,
     0,
     135,
     {{7, 2, "4.000"}, {35, 125, "0"}},
     " Vdc"},
    {"MilliAmpDcWithMicroSign",
     "mA / \xB5"
     "A [DC]",
     " 1.234",
     ScaleKind::Bipolar,
     4,
     -4,
     71,
     {{7, 2, "4.000"}, {2, 125, "-4.000"}, {35, 62, "0"}},
     " Vdc"},
    {"TwentyAmpAc",
     std::string(LabelOf('K')),
     " 12.34",
     ScaleKind::Amp20Unipolar,
     20,
     0,
     135,
     {{7, 2, "20.00"}, {35, 125, "0"}},
     " Vdc"},
    {"TwentyAmpDc",
     std::string(LabelOf('L')),
     " 1.234",
     ScaleKind::Amp20Bipolar,
     20,
     -20,
     71,
     {{7, 2, "20.00"}, {35, 62, "0"}, {2, 125, "-20.00"}},
     " Vdc"},
    {"Logic", std::string(LabelOf('M')), " 2.000", ScaleKind::Logic, 5, 0, 71, kLogicLabels,
     "    "},
    {"SignalOut",
     std::string(LabelOf('N')),
     " 1.234",
     ScaleKind::Unipolar,
     4,
     0,
     135,
     {{7, 2, "4.000"}, {35, 125, "0"}},
     " Vdc"},
    {"Temperature",
     std::string(LabelOf('O')),
     " 123.4",
     ScaleKind::Bipolar,
     400,
     -400,
     71,
     {{7, 2, "400.0"}, {2, 125, "-400.0"}, {35, 62, "0"}},
     " Vdc"},
    {"Humidity",
     std::string(LabelOf('P')),
     " 12.34",
     ScaleKind::Bipolar,
     40,
     -40,
     71,
     {{7, 2, "40.00"}, {2, 125, "-40.00"}, {35, 62, "0"}},
     " Vdc"},
    {"Pressure",
     std::string(LabelOf('Q')),
     " 1.234",
     ScaleKind::Bipolar,
     4,
     -4,
     71,
     {{7, 2, "4.000"}, {2, 125, "-4.000"}, {35, 62, "0"}},
     " Vdc"},
    {"AuxCurrent",
     std::string(LabelOf('R')),
     " 1.234",
     ScaleKind::Bipolar,
     4,
     -4,
     71,
     {{7, 2, "4.000"}, {2, 125, "-4.000"}, {35, 62, "0"}},
     " Vdc"},
    {"Setup",
     std::string(LabelOf('S')),
     " 1.234",
     ScaleKind::Bipolar,
     4,
     -4,
     71,
     {{7, 2, "4.000"}, {2, 125, "-4.000"}, {35, 62, "0"}},
     " Vdc"},
    {"SelfTest",
     std::string(LabelOf('T')),
     "  1234",
     ScaleKind::Bipolar,
     4000,
     -4000,
     71,
     {{12, 2, "4000"}, {7, 125, "-4000"}, {35, 62, "0"}},
     " Vdc"},
    {"UnknownLabel",
     "XYZ",
     " 1.234",
     ScaleKind::Bipolar,
     4,
     -4,
     71,
     {{7, 2, "4.000"}, {2, 125, "-4.000"}, {35, 62, "0"}},
     " Vdc"},
    {"SiemensNeedsABlankAfterS",
     "nSX",
     " 1.234",
     ScaleKind::Bipolar,
     4,
     -4,
     71,
     {{7, 2, "4.000"}, {2, 125, "-4.000"}, {35, 62, "0"}},
     " Vdc"},
};

// The fixture has the same name as the function under test, so the test body must call it as
// chart::SelectScale.
class SelectScale : public testing::TestWithParam<ScaleCase> {};

TEST_P(SelectScale, KindEndsBaselineLabelsAndUnit) {
    const ScaleCase& c = GetParam();
    const chart::Scale s = chart::SelectScale(ChartLine(c.label, c.valueText));
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.fMax, c.max);
    EXPECT_EQ(s.fMin, c.min);
    EXPECT_EQ(s.nBaseline, c.baseline);
    EXPECT_EQ(Sorted(s.labels), Sorted(c.labels));
    // The unit is four characters without a terminator, hence the copy by iterators. The diode and
    // logic scales put their own unit in place of the line's " Vdc".
    EXPECT_EQ(std::string(s.unit.begin(), s.unit.end()), c.unit);
    for (const TextPrimitive& t : s.labels) {
        EXPECT_FALSE(t.font.has_value()) << "the surface's default font";
        EXPECT_FALSE(t.bOpaque);
        EXPECT_EQ(t.colour, kBlack);
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SelectScale, testing::ValuesIn(kScaleCases),
                         [](const testing::TestParamInfo<ScaleCase>& info) {
                             return info.param.name;
                         });

TEST(TrendScale, ADamagedShortLineReadsAsBlanks) {
    // Twenty characters end before the value text, the label and the unit. The label therefore
    // matches no function, which gives the bipolar scale, and no decimal point is found, which
    // gives 4000.
    const std::string cut = ChartLine(LabelOf('A'), " 1.234").substr(0, 20);
    const chart::Scale s = chart::SelectScale(cut);
    EXPECT_EQ(s.kind, ScaleKind::Bipolar);
    EXPECT_EQ(s.fMax, 4000.0f);
    EXPECT_EQ(std::string(s.unit.begin(), s.unit.end()), "    ");
    EXPECT_EQ(chart::CharAt(cut, 19), cut[19]);
    // The first index past the end already reads as a blank, so callers can use fixed columns on a
    // line of any length.
    EXPECT_EQ(chart::CharAt(cut, 20), ' ');
    EXPECT_EQ(chart::CharAt(cut, 1000), ' ');
}

// --- Positions

TEST(TrendPositions, SamplesStandFourFifthsOfAPixelApart) {
    const std::pair<int, int> cases[] = {{0, 45},    {1, 45},    {2, 46},   {4, 48},
                                         {5, 49},    {6, 49},    {7, 50},   {100, 125},
                                         {400, 365}, {498, 443}, {499, 444}};
    for (const auto& [i, x] : cases)
        EXPECT_EQ(chart::SampleX(i), x) << i;
}

TEST(TrendPositions, TheDefaultRangeSpreadsAsBeforeAndAnotherFillsTheAxis) {
    for (int i = 0; i <= 500; ++i)
        ASSERT_EQ(chart::SampleX(i, {}), chart::SampleX(i)) << i;
    const struct {
        chart::SampleRange range;
        int i, x;
    } cases[] = {
        {{100, 200}, 100, 45},  {{100, 200}, 150, 245}, {{100, 200}, 199, 441},
        {{100, 200}, 200, 445}, {{0, 3}, 1, 178},       {{0, 3}, 2, 311},
        {{499, 500}, 499, 45},  {{499, 500}, 500, 445}, {{10, 5}, 7, 45}, // empty: none
    };
    for (const auto& c : cases)
        EXPECT_EQ(chart::SampleX(c.i, c.range), c.x)
            << c.range.nStart << ".." << c.range.nEnd << " line " << c.i;
    EXPECT_EQ(chart::RangeOffset(99, {100, 200}, 400), -4) << "before START: left of the axis";
    // Of limits both ends to 0..500, so a range built this way cannot reach past the values array.
    EXPECT_EQ(chart::SampleRange::Of(-5, 900), (chart::SampleRange{0, 500}));
    EXPECT_EQ(chart::SampleRange::Of(100, 200), (chart::SampleRange{100, 200}));
}

TEST(TrendPositions, SampleAxisLabelsTheLinesOfTheRange) {
    using Tick = chart::SampleAxis::Tick;
    // Ticks stand on multiples of the step, not at the start of the range: 37..463 has its first
    // label at 100. No case gets more than six ticks, which is why 0..260 steps by 50. The whole
    // range counts hundreds as 0 to 5, whereas 0..400 already shows real line numbers. A step of
    // one line makes the caption singular.
    const struct {
        chart::SampleRange range;
        std::vector<Tick> ticks;
        const char* caption;
    } cases[] = {
        {{0, 500},
         {{0, "0"}, {100, "1"}, {200, "2"}, {300, "3"}, {400, "4"}, {500, "5"}},
         "100 Samples / Div"},
        {{400, 100}, // empty: the default axis
         {{0, "0"}, {100, "1"}, {200, "2"}, {300, "3"}, {400, "4"}, {500, "5"}},
         "100 Samples / Div"},
        {{100, 200},
         {{100, "100"}, {120, "120"}, {140, "140"}, {160, "160"}, {180, "180"}, {200, "200"}},
         "20 Samples / Div"},
        {{37, 463}, {{100, "100"}, {200, "200"}, {300, "300"}, {400, "400"}}, "100 Samples / Div"},
        {{0, 260},
         {{0, "0"}, {50, "50"}, {100, "100"}, {150, "150"}, {200, "200"}, {250, "250"}},
         "50 Samples / Div"},
        {{0, 7}, {{0, "0"}, {2, "2"}, {4, "4"}, {6, "6"}}, "2 Samples / Div"},
        {{10, 14}, {{10, "10"}, {11, "11"}, {12, "12"}, {13, "13"}, {14, "14"}}, "1 Sample / Div"},
        {{0, 400},
         {{0, "0"}, {100, "100"}, {200, "200"}, {300, "300"}, {400, "400"}},
         "100 Samples / Div"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.nStart) + ".." + std::to_string(c.range.nEnd));
        const chart::SampleAxis axis = chart::SampleAxisOf(c.range);
        EXPECT_EQ(axis.ticks, c.ticks);
        EXPECT_EQ(axis.caption, c.caption);
    }
}

TEST(TrendPositions, ValuesOnTheScaleAndBeyondIt) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float max, min, v;
        int y;
    };
    // The scale spans 129 steps above y 135, fractions dropped: 2 on -4..4 is 6 / 8 * 129 = 96.75,
    // so 135 - 96 = 39. Values beyond the scale, infinities included, stick to 6 or 135, and NaN
    // goes to 135. The last three cases cover a scale of no height and one with an infinite end,
    // where the division would otherwise give no usable number.
    const Case cases[] = {
        {4, -4, 0, 71},      {4, -4, 4, 6},     {4, -4, -4, 135}, {4, -4, 4.5f, 6},
        {4, -4, -9, 135},    {40, 0, 20, 71},   {40, 0, 0, 135},  {40, 0, 41, 6},
        {4000, 0, 9999, 6},  {20, 0, 25, 6},    {20, -20, 30, 6}, {4, -4, kInf, 6},
        {4, -4, -kInf, 135}, {4, -4, nan, 135}, {4, -4, 2, 39},   {4, -4, -2, 103},
        {5, 0, 5, 6},        {4, 4, 4, 135},    {4, 4, 5, 6},     {kInf, -4, 0, 135},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chart::ValueY(c.max, c.min, c.v), c.y) << c.max << " " << c.min << " " << c.v;
}

TEST(TrendPositions, LogicLevelsOfTheValueTexts) {
    // The thresholds belong to the upper level: 0.800 is already Mid at 60 and 2.000 already Hi at
    // 30. Text that holds no number reads as 0 and so ends up at the low level, even the word
    // "Hi".
    const std::pair<const char*, int> cases[] = {
        {" 0.790", 103}, {" 0.800", 60},  {" 1.990", 60},  {" 2.000", 30},
        {" 4.500", 30},  {"-3.000", 103}, {"    Hi", 103}, {" 0.000", 103},
    };
    for (const auto& [text, y] : cases)
        EXPECT_EQ(chart::LogicLevelY(chart::SampleValue(text, 0)), y) << text;
}

TEST(TrendPositions, SampleValuesFromSixCharacters) {
    struct Case {
        std::string line;
        std::size_t first;
        float value;
    };
    // Leading blanks are skipped, then the longest number at the front counts, so "1.2.3 " is 1.2
    // and "ab 1.5" is 0. The words nan and inf are not taken as numbers, but an exponent too large
    // for a float does give infinity. A start beyond the end of the line reads as 0.
    const Case cases[] = {
        {" 1.234", 0, 1.234f},    {"-0.512", 0, -0.512f}, {"  OPEN", 0, 0.0f}, {" OVER ", 0, 0.0f},
        {"1.5e2 ", 0, 150.0f},    {"    12", 0, 12.0f},   {"1.2.3 ", 0, 1.2f}, {"  -.5 ", 0, -0.5f},
        {"9e9999", 0, kInf},      {"  nan ", 0, 0.0f},    {"  inf ", 0, 0.0f}, {"ab 1.5", 0, 0.0f},
        {" 1.234567", 0, 1.234f}, // only six characters count
        {"xx 2.5", 2, 2.5f},      {"   ", 5, 0.0f},       {"", 0, 0.0f},       {"  3.25", 2, 3.25f},
        {" 4.", 0, 4.0f}, // cut short by the end of the line
    };
    for (const Case& c : cases) {
        const float v = chart::SampleValue(c.line, c.first);
        // Checked apart from the value, because a NaN would spread through the scale limits and
        // the position arithmetic.
        EXPECT_FALSE(std::isnan(v)) << c.line;
        EXPECT_EQ(v, c.value) << "'" << c.line << "' from " << c.first;
    }
}

TEST(TrendPositions, SampleCountIsLimitedByTheRangeAndBy500) {
    // The count is the smallest of the lines in the log, the end of the range and 500, and not
    // below zero: an end of -1 gives 0. The limit of 500 protects the fixed-size values array.
    const std::tuple<std::size_t, int, int> cases[] = {
        {0, 500, 0}, {1, 500, 1}, {499, 500, 499}, {500, 500, 500}, {700, 500, 500},
        {10, 3, 3},  {10, -1, 0}, {10, 900, 10},   {900, 900, 500},
    };
    for (const auto& [lines, end, n] : cases)
        EXPECT_EQ(chart::SampleCount(lines, end), n) << lines << " " << end;
    // The second line picks the scale as soon as there is one; a log of a single line has to use
    // index 0.
    EXPECT_EQ(chart::ScaleLineIndex(1), 0u);
    EXPECT_EQ(chart::ScaleLineIndex(2), 1u);
    EXPECT_EQ(chart::ScaleLineIndex(700), 1u);
}

// --- Whole drawings

TEST(TrendChartLayout, FrameAxesTicksAndSampleLabels) {
    Values v{};
    // Plot::None leaves out the samples, so the black pixels found here belong to the frame and
    // the axes alone.
    const Drawn d = Draw(LogOf({ChartLine(LabelOf('B'), " 1.000")}), Plot::None, v);
    const PixelGrid& g = d.grid;
    EXPECT_EQ(g.At(0, 0), kBlack);
    EXPECT_EQ(g.At(452, 171), kBlack);
    EXPECT_EQ(g.At(453, 171), PixelGrid::kUntouched);
    EXPECT_EQ(g.At(1, 1), kGreen);
    EXPECT_EQ(BlackRows(g, 45), Rows(5, 135)) << "the vertical axis";
    // Ticks come every 80 pixels, which is 100 lines at 0.8 pixels each. Between them a column
    // holds just the horizontal axis at 135.
    for (int x = 46; x <= 444; ++x) {
        if ((x - 45) % 80 == 0)
            EXPECT_EQ(BlackRows(g, x), Rows(132, 137)) << "tick at " << x;
        else
            EXPECT_EQ(BlackRows(g, x), std::vector<int>{135}) << x;
    }
    EXPECT_EQ(BlackRows(g, 445), Rows(132, 137)) << "the last tick ends the axis";
    // An empty column here shows that the axis does not run on towards the frame.
    EXPECT_EQ(BlackRows(g, 446), std::vector<int>{});

    // A one-digit label starts 4 pixels left of its tick, so the ticks at 45 and 125 have theirs
    // at 41 and 121.
    std::vector<Placed> expected = {{41, 138, "0"},
                                    {121, 138, "1"},
                                    {201, 138, "2"},
                                    {281, 138, "3"},
                                    {361, 138, "4"},
                                    {441, 138, "5"},
                                    {185, 152, "100 Samples / Div"}};
    std::vector<TextPrimitive> defaultFont;
    // The axis title is the text with a font of its own. Filtering on the font leaves the tick
    // labels, the caption and the scale labels.
    for (const TextPrimitive& t : g.Texts()) {
        EXPECT_FALSE(t.bOpaque) << t.text;
        EXPECT_EQ(t.colour, kBlack) << t.text;
        if (!t.font)
            defaultFont.push_back(t);
    }
    // The size is asserted first, so that missing scale labels cannot drop out of both sides of
    // the comparison below.
    ASSERT_EQ(d.chart.scale.labels.size(), 3u);
    for (const Placed& p : Sorted(d.chart.scale.labels))
        expected.push_back(p);
    EXPECT_EQ(Sorted(defaultFont), Sorted(expected));
}

TEST(TrendChartLayout, AxisTitleFromTheLabelAndTheUnit) {
    struct Case {
        std::string label;
        std::string unit;
        std::string title;
        Placed drawn;
    };
    // The title is three characters of the label, then the unit in brackets: 3 + 1 + 4 + 1 = 9.
    // The logic chart keeps such a title in szAxisTitle but draws " LOGIC" further left instead.
    const Case cases[] = {
        {std::string(LabelOf('B')), " Vdc", "DCV[ Vdc]", {12, 102, "DCV[ Vdc]"}},
        {std::string(LabelOf('E')), "kOhm", "OHM[kOhm]", {12, 102, "OHM[kOhm]"}},
        {std::string(LabelOf('J')),
         "\xB5"
         "Adc",
         "mA [\xB5"
         "Adc]",
         {12, 102,
          "mA [\xB5"
          "Adc]"}},
        {std::string(LabelOf('G')), " Vdc", " V [Vdc ]", {12, 102, " V [Vdc ]"}},
        {std::string(LabelOf('M')), " Vdc", "LOG[    ]", {8, 102, " LOGIC"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Values v{};
        const Drawn d = Draw(LogOf({ChartLine(c.label, " 1.000", c.unit)}), Plot::Line, v);
        EXPECT_EQ(std::string(d.chart.szAxisTitle.data()), c.title);
        // The terminator must sit right after the nine characters, because the title is read as a
        // C string.
        EXPECT_EQ(d.chart.szAxisTitle[9], '\0');
        std::vector<TextPrimitive> axis;
        for (const TextPrimitive& t : d.grid.Texts())
            if (t.font)
                axis.push_back(t);
        // Asserted before axis[0] is used, so a missing title fails the test instead of reading
        // past an empty vector.
        ASSERT_EQ(axis.size(), 1u);
        EXPECT_EQ(*axis[0].font, KeloFont::Axis);
        EXPECT_EQ(Placed(axis[0].x, axis[0].y, axis[0].text), c.drawn);
    }
}

TEST(TrendChartLayout, TheSecondLineChoosesTheScaleAndASingleLineItself) {
    Values v{};
    // The two lines differ in kind, full scale and unit, so the result shows which of them was
    // used.
    const std::string acv40 = ChartLine(LabelOf('A'), " 12.34", " Vac");
    const std::string dcv4 = ChartLine(LabelOf('B'), " 1.234", " Vdc");
    EXPECT_EQ(Draw(LogOf({acv40}), Plot::Line, v).chart.scale.kind, ScaleKind::Unipolar);
    const Drawn two = Draw(LogOf({acv40, dcv4}), Plot::Line, v);
    EXPECT_EQ(two.chart.scale.kind, ScaleKind::Bipolar);
    EXPECT_EQ(two.chart.scale.fMax, 4.0f);
    EXPECT_EQ(std::string(two.chart.szAxisTitle.data()), "DCV[ Vdc]");
    // With the order changed, the second line is the 40 V one, although the first and the last
    // agree on 4.
    const Drawn three = Draw(LogOf({dcv4, acv40, dcv4}), Plot::Line, v);
    EXPECT_EQ(three.chart.scale.fMax, 40.0f);
    EXPECT_EQ(three.chart.scale.fMin, 0.0f);
}

TEST(TrendChartLayout, LineJoinsTheSamplesFromTheFirstOne) {
    // Bipolar 4.000: 0, 4, -4 and 2 at x 45, 45, 46 and 47.
    Values v{};
    const CReadingLog log =
        LogOf({ChartLine(LabelOf('B'), " 0.000"), ChartLine(LabelOf('B'), " 4.000"),
               ChartLine(LabelOf('B'), "-4.000"), ChartLine(LabelOf('B'), " 2.000")});
    const TrendChart c = LayoutTrendChart(log, Plot::Line, {}, v);
    std::vector<LinePrimitive> plot;
    // The plot is drawn last, so walking back until the first primitive that is not a line
    // collects its segments without those of the axes. Inserting at the front restores the drawing
    // order.
    for (auto it = c.primitives.rbegin(); it != c.primitives.rend(); ++it) {
        const auto* line = std::get_if<LinePrimitive>(&*it);
        if (!line)
            break;
        plot.insert(plot.begin(), *line);
    }
    const std::vector<LinePrimitive> expected = {
        {45, 71, 45, 71}, {45, 71, 45, 6}, {45, 6, 46, 135}, {46, 135, 47, 39}};
    EXPECT_EQ(plot, expected);
    // The values array is filled as a by-product of the layout, here with the number parsed from
    // the fourth line.
    EXPECT_EQ(c.nSamples, 4);
    EXPECT_EQ(v[3], 2.0f);
}

TEST(TrendChartLayout, ALineOfEqualValuesLeavesOutItsLastPoint) {
    Values v{};
    CReadingLog log;
    for (int i = 0; i < 200; ++i)
        log.Append(ChartLine(LabelOf('B'), " 0.000"));
    const Drawn d = Draw(log, Plot::Line, v);
    // Column 45 is left out because the vertical axis covers it.
    for (int x = 46; x <= 203; ++x)
        if (x != 125) { // a tick
            // Row 71 is the plotted zero and row 135 the axis.
            EXPECT_EQ(BlackRows(d.grid, x), (std::vector<int>{71, 135})) << x;
        }
    EXPECT_EQ(d.grid.At(125, 71), kBlack);
    // Sample 199 stands at 45 + 159 = 204. No later segment starts there, so its pixel stays
    // unset.
    EXPECT_EQ(BlackRows(d.grid, 204), std::vector<int>{135}) << "sample 199's end point";
}

TEST(TrendChartLayout, BarsGrowFromTheBaseline) {
    // x: 45 45 46 47 48 49 49 50
    Values v{};
    // Each sample sets a blue pixel on the baseline and then draws its bar from that pixel towards
    // the value. A value of 0 gives a bar of no length, so the blue stays visible; otherwise the
    // bar's first pixel covers it.
    const CReadingLog log = LogOf({
        ChartLine(LabelOf('B'), " 0.000"), ChartLine(LabelOf('B'), " 0.000"),
        ChartLine(LabelOf('B'), " 0.000"), // 46: no length, only the blue pixel
        ChartLine(LabelOf('B'), " 2.000"), // 47: up to y 39, which is left out
        ChartLine(LabelOf('B'), "-2.000"), // 48: down to y 103
        ChartLine(LabelOf('B'), " 4.000"), // 49: full height
        ChartLine(LabelOf('B'), " 0.000"), // 49 again: its blue pixel on the bar before
        ChartLine(LabelOf('B'), " 9.999"), // 50: beyond the scale, stuck to the top
    });
    const Drawn d = Draw(log, Plot::Bars, v);
    const PixelGrid& g = d.grid;
    EXPECT_EQ(g.At(46, 71), kCellBlue);
    EXPECT_EQ(BlackRows(g, 46), std::vector<int>{135});
    EXPECT_EQ(g.At(47, 71), kBlack) << "the bar starts on its blue pixel";
    // The bar for 2.000 runs from 71 to 39 without 39 itself, and the axis adds row 135.
    std::vector<int> up = Rows(40, 71);
    up.push_back(135);
    EXPECT_EQ(BlackRows(g, 47), up);
    std::vector<int> down = Rows(71, 102);
    down.push_back(135);
    EXPECT_EQ(BlackRows(g, 48), down);
    EXPECT_EQ(g.At(49, 71), kCellBlue);
    // The bar of 4.000 would include row 71, but the next sample shares x 49 and puts its blue
    // pixel there, so the black run stops at 70.
    std::vector<int> full = Rows(7, 70);
    full.push_back(135);
    EXPECT_EQ(BlackRows(g, 49), full);
    std::vector<int> top = Rows(7, 71);
    top.push_back(135);
    EXPECT_EQ(BlackRows(g, 50), top);
}

TEST(TrendChartLayout, UnipolarBarsStandOnTheAxis) {
    Values v{};
    // The first two samples both fall on x 45, which the vertical axis hides, so the checks use
    // samples 2 and 3.
    const CReadingLog log =
        LogOf({ChartLine(LabelOf('A'), " 0.000"), ChartLine(LabelOf('A'), " 0.000"),
               ChartLine(LabelOf('A'), " 2.000"), ChartLine(LabelOf('A'), " 0.000")});
    const Drawn d = Draw(log, Plot::Bars, v);
    // Sample 2 at x 46: from 135 up to 72 (y of 2.000 is 71).
    EXPECT_EQ(BlackRows(d.grid, 46), Rows(72, 135));
    // Sample 3 at x 47 reads 0: its blue pixel covers the axis.
    EXPECT_EQ(d.grid.At(47, 135), kCellBlue);
    EXPECT_EQ(d.chart.scale.nBaseline, 135);
}

TEST(TrendChartLayout, OnlyTheFirst500LinesOfALongLog) {
    Values v{};
    // A value that no line holds makes an entry that was not filled stand out.
    v.fill(-1.0f);
    CReadingLog log;
    // The lines after the first 500 hold 3.000, so any of them in the chart would show both in the
    // values and as a higher bar.
    for (int i = 0; i < 700; ++i)
        log.Append(ChartLine(LabelOf('A'), i < 500 ? " 1.000" : " 3.000"));
    const Drawn d = Draw(log, Plot::Bars, v);
    EXPECT_EQ(d.chart.nSamples, 500);
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](float f) { return f == 1.0f; }));
    // 1.000 on 0..4 is 129 / 4 = 32 whole steps, so y1 is 103 and the bar of sample 499 begins at
    // 104.
    const int y1 = chart::ValueY(4, 0, 1.0f);
    EXPECT_EQ(BlackRows(d.grid, 444), Rows(y1 + 1, 135)) << "sample 499";
    EXPECT_EQ(BlackRows(d.grid, 445), Rows(132, 137)) << "only the tick";
    // Starts at 46 because the vertical axis passes through this row at 45, and stops before the
    // frame at 452.
    for (int x = 46; x <= 451; ++x)
        EXPECT_NE(d.grid.At(x, chart::ValueY(4, 0, 3.0f)), kBlack) << x;
}

TEST(TrendChartLayout, DiodeChartsTheVoltageAndWidensTheScale) {
    Values v{};
    // The value text of a diode line is a word, so the number charted comes from the auxiliary
    // value. The readings 5.500 and -6.000 lie outside the fixed -4..4, and 9e9999 parses to
    // infinity.
    const CReadingLog log = LogOf({
        ChartLine(LabelOf('G'), "  OPEN", " V  ", " 0.512"),
        ChartLine(LabelOf('G'), "  OPEN", " V  ", " 5.500"),
        ChartLine(LabelOf('G'), " SHORT", " V  ", "-6.000"),
        ChartLine(LabelOf('G'), "  OPEN", " V  ", "9e9999"),
        ChartLine(LabelOf('G'), "  OPEN", " V  ", " 0.000"),
    });
    const Drawn d = Draw(log, Plot::Line, v);
    EXPECT_EQ(d.chart.scale.kind, ScaleKind::Diode);
    EXPECT_EQ(d.chart.scale.fMax, 5.5f);
    EXPECT_EQ(d.chart.scale.fMin, -6.0f) << "an infinity does not widen the scale";
    EXPECT_EQ(v[0], 0.512f);
    EXPECT_EQ(v[2], -6.0f);
    // The infinity is kept in the values array although it is ignored when the scale is widened,
    // so readers of the array must expect it.
    EXPECT_EQ(v[3], kInf);
    EXPECT_EQ(Sorted(d.chart.scale.labels),
              Sorted(std::vector<Placed>{{7, 2, "4.000"}, {35, 62, "0"}, {2, 125, "-4.000"}}))
        << "the labels stay";
    // (0 + 6) / (11.5 / 129) = 67.3 steps above 135.
    EXPECT_EQ(chart::ValueY(5.5f, -6.0f, 0.0f), 68);
    const auto& last = std::get<LinePrimitive>(d.chart.primitives.back());
    // Samples 3 and 4 stand at x 47 and 48. The last segment falls from the top at 6 to the 68
    // worked out above, which shows that the widened limits are used for the plot.
    EXPECT_EQ(last, (LinePrimitive{47, 6, 48, 68})) << "the infinity sticks to the top";
}

TEST(TrendChartLayout, LogicLevelsAsBarsAndAsALine) {
    Values v{};
    // The first four values lie just below or on a threshold, so each side of 0.8 and of 2.0 is
    // charted.
    const CReadingLog log = LogOf({
        ChartLine(LabelOf('M'), " 0.790"), ChartLine(LabelOf('M'), " 0.800"),
        ChartLine(LabelOf('M'), " 1.990"), ChartLine(LabelOf('M'), " 2.000"),
        ChartLine(LabelOf('M'), " 7.000"), // widens the scale that only the line's start uses
    });
    const Drawn bars = Draw(log, Plot::Bars, v);
    EXPECT_EQ(bars.chart.scale.fMax, 7.0f);
    std::vector<std::pair<int, int>> tops;
    // Bars start on the logic baseline, y 71, and that start tells them apart from the axis lines.
    // Their far ends are the three level rows, 103, 60 and 30.
    for (const DrawPrimitive& p : bars.chart.primitives)
        if (const auto* l = std::get_if<LinePrimitive>(&p); l && l->y0 == 71)
            tops.emplace_back(l->x0, l->y1);
    EXPECT_EQ(tops, (std::vector<std::pair<int, int>>{
                        {45, 103}, {45, 60}, {46, 60}, {47, 30}, {48, 30}}));
    const Drawn line = Draw(log, Plot::Line, v);
    // Five samples give the last five primitives, so this is the segment of the first sample.
    const auto& first =
        std::get<LinePrimitive>(line.chart.primitives[line.chart.primitives.size() - 5]);
    // The segment starts where the numeric scale puts 0.79, 135 - 14 = 121 on 0..7, but ends on
    // the level row 103. It therefore has a length, unlike the first segment of other scales.
    EXPECT_EQ(first, (LinePrimitive{45, chart::ValueY(7.0f, 0.0f, 0.79f), 45, 103}));
}

TEST(TrendChartLayout, OverAndDamagedLinesChartWhatTheirValueTextSays) {
    Values v{};
    std::string over = ChartLine(LabelOf('B'), " 4.123");
    // Only the value field is overwritten; the value text further along the line still says 4.123,
    // and that is what the chart reads.
    over.replace(logline::kValueField, 6, " OVER ");
    const std::string word = ChartLine(LabelOf('B'), "  ----");
    // The value text begins at column 61, so cutting at 63 leaves two of its characters. The label
    // is gone as well, which does no harm because the second line chooses the scale.
    const std::string cut = ChartLine(LabelOf('B'), " 1.500").substr(0, 63);
    const std::string plain = ChartLine(LabelOf('B'), " 1.000");
    const Drawn d = Draw(LogOf({word, plain, over, cut}), Plot::Bars, v);
    EXPECT_EQ(v[0], 0.0f);
    EXPECT_EQ(v[2], 4.123f);
    EXPECT_EQ(v[3], 1.0f) << "\" 1\" is all that is left of the value text";
    // Sample 2 is at x 46. Its value is held at y 6, and the bar leaves out that end point, so the
    // topmost black row is 7.
    EXPECT_EQ(BlackRows(d.grid, 46).front(), 7) << "over the scale: at the top";
    EXPECT_EQ(d.chart.scale.fMax, 4.0f) << "the scale of the second line";
}

TEST(TrendChartLayout, EmptyLogDrawsNothingAndLaterEntriesKeepTheirValues) {
    Values v;
    v.fill(7.0f);
    const TrendChart none = LayoutTrendChart(CReadingLog(), Plot::Line, {}, v);
    // No lines means not even the frame, unlike a range that merely misses the log.
    EXPECT_TRUE(none.primitives.empty());
    EXPECT_EQ(none.nSamples, 0);
    EXPECT_EQ(v[0], 7.0f);

    const CReadingLog three =
        LogOf({ChartLine(LabelOf('B'), " 1.000"), ChartLine(LabelOf('B'), " 2.000"),
               ChartLine(LabelOf('B'), " 3.000")});
    LayoutTrendChart(three, Plot::Line, {}, v);
    EXPECT_EQ(v[2], 3.0f);
    // Entries past the last charted line keep what the caller put there, so nSamples tells how
    // much of the array is current.
    EXPECT_EQ(v[3], 7.0f);
    EXPECT_EQ(v[499], 7.0f);
    // A range end of 2 charts two.
    v.fill(7.0f);
    EXPECT_EQ(LayoutTrendChart(three, Plot::Line, {0, 2}, v).nSamples, 2);
    EXPECT_EQ(v[2], 7.0f);
}

TEST(TrendChartLayout, ARangeChartsItsLinesAcrossTheAxis) {
    CReadingLog log;
    // The lines on both sides of the range hold the opposite sign. If one of them were charted,
    // black would appear at y 103.
    for (int i = 0; i < 300; ++i)
        log.Append(ChartLine(LabelOf('B'), i >= 100 && i < 200 ? " 2.000" : "-2.000"));
    Values v;
    v.fill(7.0f);
    const chart::SampleRange range{100, 200};
    const TrendChart line = LayoutTrendChart(log, Plot::Line, range, v);
    EXPECT_EQ(line.nSamples, 100);
    EXPECT_EQ(v[99], 7.0f);
    // The array is indexed by the line's number in the log, not by its place in the range, so the
    // first charted value is at 100 and the entries before it stay as they were.
    EXPECT_EQ(v[100], 2.0f);
    EXPECT_EQ(v[199], 2.0f);
    EXPECT_EQ(v[200], 7.0f);
    PixelGrid g;
    g.Replay(line.primitives);
    // Lines 100 to 199 hold 2.000 (y 39): from the axis to line 199 at x 441.
    for (int x = 46; x <= 440; ++x) {
        ASSERT_EQ(BlackRows(g, x).front(), 39) << x;
        ASSERT_EQ(g.At(x, 103), kGreen) << x;
    }
    std::vector<Placed> axis;
    for (const TextPrimitive& t : g.Texts())
        if (t.y >= 138 && !t.font)
            axis.emplace_back(t.x, t.y, t.text);
    // Three digits start 12 pixels left of their tick, as 45 - 12 = 33. The last would start at
    // 445 - 12 = 433 and is moved to 425.
    EXPECT_EQ(Sorted(axis), Sorted(std::vector<Placed>{{33, 138, "100"},
                                                       {113, 138, "120"},
                                                       {193, 138, "140"},
                                                       {273, 138, "160"},
                                                       {353, 138, "180"},
                                                       {425, 138, "200"},
                                                       {185, 152, "20 Samples / Div"}}))
        << "the last label kept inside the area";

    // Bars four pixels apart, three wide, from the baseline up to 2.000 (the end point left out).
    const TrendChart bars = LayoutTrendChart(log, Plot::Bars, range, v);
    PixelGrid b;
    b.Replay(bars.primitives);
    std::vector<int> bar = Rows(40, 71);
    bar.push_back(135); // the axis
    for (int x : {46, 47, 441, 442, 443})
        EXPECT_EQ(BlackRows(b, x), bar) << x;
    for (int x : {48, 444})
        EXPECT_EQ(BlackRows(b, x), std::vector<int>{135}) << "the gap at " << x;

    // A range past the end of the log: the axes, its labels, nothing plotted.
    const TrendChart past = LayoutTrendChart(log, Plot::Line, {400, 500}, v);
    EXPECT_EQ(past.nSamples, 0);
    PixelGrid p;
    p.Replay(past.primitives);
    // Column 200 lies between two ticks, so the axis is the one black pixel expected there.
    EXPECT_EQ(BlackRows(p, 200), std::vector<int>{135});
    // Inverted: none either.
    EXPECT_EQ(LayoutTrendChart(log, Plot::Line, {200, 100}, v).nSamples, 0);
}

TEST(TrendChartLayout, TheEmptyChartIsTheFrameAndTheAxes) {
    PixelGrid g;
    g.Replay(EmptyTrendChart({}));
    Values v{};
    PixelGrid full;
    full.Replay(
        LayoutTrendChart(LogOf({ChartLine(LabelOf('B'), " 1.000")}), Plot::None, {}, v).primitives);
    // PixelGrid compares pixels and not texts. That is why the two can be equal although the full
    // chart also has scale labels and an axis title; the texts are checked separately below.
    EXPECT_TRUE(g == full) << "the lines of a chart without its plot";
    std::vector<std::string> texts;
    for (const TextPrimitive& t : g.Texts())
        texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "100 Samples / Div"}))
        << "no scale labels and no axis title without a line to choose them";
    PixelGrid zoomed;
    zoomed.Replay(EmptyTrendChart({100, 200}));
    // The caption is the last text drawn, and it follows the range even when there is no log.
    EXPECT_EQ(zoomed.Texts().back().text, "20 Samples / Div");
}

TEST(TrendChartLayout, SameLogSamePicture) {
    Values a{}, b{};
    CReadingLog log;
    for (int i = 0; i < 300; ++i)
        log.Append(ChartLine(LabelOf('D'), i % 2 ? "-12.34" : " 31.00"));
    const Drawn first = Draw(log, Plot::Line, a);
    const Drawn second = Draw(log, Plot::Line, b);
    EXPECT_TRUE(first.grid == second.grid);
    EXPECT_EQ(a, b);
    // Shows that the comparison can fail: the same log drawn as bars must give another picture.
    EXPECT_FALSE(first.grid == Draw(log, Plot::Bars, b).grid);
}

} // namespace
