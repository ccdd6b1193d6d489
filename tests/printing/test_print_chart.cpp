/*
 * Checks the printed chart by drawing small logs into a list of primitives and looking for texts,
 * lines and pixels at exact positions. The helper Chart runs the log pass, which fills the array
 * of values, and then hands pass and array to the page drawing. Positions are in twips with y
 * negative downwards: the plot spans x 1800 to 11300 and y -5000 at the top to -13000 at the
 * bottom, with -9000 in the middle. The list begins with the two axis lines, which tests that
 * collect plotted lines skip.
 */
#include "printing/print_chart.h"
#include "tests/printing/print_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

struct Labelled {
    std::string text;
    int x, y;
};

struct ScaleCase {
    std::string label;
    std::string value; // six characters of the value text
    // Need not be complete: the 400.0 row leaves out its 0, and such a label is simply not
    // checked.
    std::vector<Labelled> labels;
};

// The array belongs to the caller, so a test can also look at the plotted values. The default
// range of 0 to 500 covers as many lines as the array holds.
DrawList Chart(const CReadingLog& log, bool bars, std::array<float, 500>& values, int start = 0,
               int end = 500) {
    // The pass has to come first, since the page is drawn from the values it stores.
    const print::LogPass pass = print::RunLogPass(log, print::Job::Chart, start, end, values);
    return print::ChartPage(log, pass, bars, values);
}

TEST(PrintChart, ScaleLabelsOfFunctions) {
    // The place of the decimal point in the value selects the scale: " 1.234" gives 4.000 and "
    // 1234" gives 4000. ACV, OHM and 20A [AC] start from 0 at the bottom, while DCV, temperature,
    // 20A [DC] and diode run from minus to plus. The 20A ranges end at 20. "  OPEN" has no digits
    // and still gets the 4.000 scale. Longer labels begin farther left: "0" at 1600, "40.00" at
    // 1100, "-40.00" at 1000.
    const ScaleCase cases[] = {
        {"ACV", " 1.234", {{"4.000", 1100, -5100}, {"0", 1600, -12800}}},
        {"DCV", " 12.34", {{"40.00", 1100, -5100}, {"0", 1600, -8900}, {"-40.00", 1000, -12800}}},
        {"DCV", " 123.4", {{"400.0", 1100, -5100}, {"-400.0", 1000, -12800}}},
        {"OHM", "  1234", {{"4000", 1200, -5100}, {"0", 1600, -12800}}},
        {"TEMPERATURE / AUX", "  1234", {{"4000", 1200, -5100}, {"-4000", 1100, -12800}}},
        {"20A [DC]",
         " 12.34",
         {{"20.00", 1100, -5100}, {"0", 1600, -8900}, {"-20.00", 1000, -12800}}},
        {"20A [AC]", " 12.34", {{"20.00", 1100, -5100}, {"0", 1600, -12800}}},
        {"LOGIC", " 1.234", {{"Hi", 1500, -7000}, {"Mid", 1400, -8900}, {"Lo", 1500, -10850}}},
        {" V DIODE",
         "  OPEN",
         {{"4.000", 1100, -5100}, {"0", 1600, -8900}, {"-4.000", 1000, -12800}}},
    };
    for (const ScaleCase& c : cases) {
        const CReadingLog log = LogOf({ChartLine(c.label, c.value), ChartLine(c.label, c.value)});
        std::array<float, 500> values{};
        const DrawList list = Chart(log, false, values);
        for (const Labelled& l : c.labels) {
            const TextPrimitive* t = FindText(list, l.text);
            // Stops the test here, because the pointer is used next.
            ASSERT_NE(t, nullptr) << c.label << " " << l.text;
            EXPECT_EQ(t->x, l.x) << c.label << " " << l.text;
            EXPECT_EQ(t->y, l.y) << c.label << " " << l.text;
        }
    }
}

TEST(PrintChart, FixedTextsAndAxes) {
    const CReadingLog log = LogOf({ChartLine("DCV", " 1.000"), ChartLine("DCV", " 1.000")});
    std::array<float, 500> values{};
    const DrawList list = Chart(log, false, values);
    const TextPrimitive* title = FindText(list, "Function & Unit    : DCV[ Vdc]");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->x, 1800);
    EXPECT_EQ(title->y, -4000);
    // The numbers count hundreds of samples, 1900 twips apart. From "1" on, each starts 200 left
    // of its division: 1800 + 1900 - 200 = 3500. The "0" starts at the axis itself.
    const std::pair<std::string, int> axis[] = {{"0", 1800}, {"1", 3500}, {"2", 5400},
                                                {"3", 7300}, {"4", 9200}, {"5", 11100}};
    for (const auto& [text, x] : axis) {
        bool found = false;
        for (const TextPrimitive& t : Texts(list))
            found |= t.text == text && t.x == x && t.y == -13100;
        EXPECT_TRUE(found) << text;
    }
    const TextPrimitive* div = FindText(list, "100 Samples / Div");
    ASSERT_NE(div, nullptr);
    EXPECT_EQ(div->x, 5400);
    EXPECT_EQ(div->y, -13500);
    EXPECT_EQ(std::get<LinePrimitive>(list[0]), (LinePrimitive{1800, -5000, 1800, -13000, kBlack}));
    EXPECT_EQ(std::get<LinePrimitive>(list[1]),
              (LinePrimitive{1800, -13000, 11300, -13000, kBlack}));
}

TEST(PrintChart, DiodeUnitAndAuxValues) {
    // The main value reads OPEN, so the numbers plotted are those of the last argument, 5.2 and
    // 1.0.
    const CReadingLog log = LogOf({ChartLine(" V DIODE", "  OPEN", " Vdc", " 5.200"),
                                   ChartLine(" V DIODE", "  OPEN", " Vdc", " 1.000")});
    std::array<float, 500> values{};
    const DrawList list = Chart(log, true, values);
    EXPECT_NE(FindText(list, "Function & Unit    :  V [Vdc ]"), nullptr);
    EXPECT_EQ(values[0], 5.2f);
    EXPECT_EQ(values[1], 1.0f);
    // The scale's top became 5.2: sample 0 reaches the top edge, sample 1 stands lower.
    const auto& bar = std::get<LinePrimitive>(list.back());
    EXPECT_EQ(bar.y0, -9000);
    // The scale runs from -4 to 5.2, so 1.0 lies 5 / 9.2 x 8000 = 4347.8 above the bottom. The
    // height is cut to 4347 before it is added to -13000.
    EXPECT_EQ(bar.y1, -8653); // 5 / 9.2 of 8000 twips above the bottom
    bool top = false;
    // The vertical axis also starts at x 1800, but at y -5000; the start at -9000 singles out the
    // first column of sample 0.
    for (const DrawPrimitive& p : list)
        if (const auto* l = std::get_if<LinePrimitive>(&p); l && l->x0 == 1800 && l->y0 == -9000)
            top = l->y1 == -5000;
    EXPECT_TRUE(top);
}

TEST(PrintChart, LogicLevels) {
    const CReadingLog log = LogOf(
        {ChartLine("LOGIC", " 0.800"), ChartLine("LOGIC", " 0.810"), ChartLine("LOGIC", " 2.000")});
    std::array<float, 500> values{};
    const DrawList list = Chart(log, false, values);
    // The voltages become three levels: 0.800 still counts as low, 0.810 as middle and 2.000
    // already as high.
    EXPECT_EQ(values[0], -1.0f);
    EXPECT_EQ(values[1], 0.0f);
    EXPECT_EQ(values[2], 1.0f);
    std::vector<LinePrimitive> plot;
    for (std::size_t i = 2; i < list.size(); ++i)
        if (const auto* l = std::get_if<LinePrimitive>(&list[i]))
            plot.push_back(*l);
    // Three samples are joined by two lines. Samples stand 9500 / 500 = 19 twips apart, and the
    // levels 2000 twips apart in height.
    ASSERT_EQ(plot.size(), 2u);
    EXPECT_EQ(plot[0], (LinePrimitive{1800, -11000, 1819, -9000, kBlack}));
    EXPECT_EQ(plot[1], (LinePrimitive{1819, -9000, 1838, -7000, kBlack}));
}

TEST(PrintChart, LogicTitleCarriesTheLinesOwnUnit) {
    // The screen's logic scale leaves its unit blank; the paper takes the line's.
    const CReadingLog log =
        LogOf({ChartLine("LOGIC", " 1.000", " V  "), ChartLine("LOGIC", " 2.500", " V  ")});
    std::array<float, 500> values{};
    const DrawList list = Chart(log, false, values);
    // The title shortens the function to LOG, and the unit keeps its blanks inside the brackets.
    EXPECT_NE(FindText(list, "Function & Unit    : LOG[ V  ]"), nullptr);
}

TEST(PrintChart, PlotHeights) {
    struct Case {
        float top, bottom, v;
        int y;
    } cases[] = {{4, 0, 2, -9000},       {4, 0, 5, -5000},    {4, 0, -1, -13000},
                 {40, -40, -40, -13000}, {40, -40, 0, -9000}, {4, 4, 1, -13000}};
    for (const Case& c : cases)
        EXPECT_EQ(print::PlotY(c.top, c.bottom, c.v), c.y)
            << c.top << " " << c.bottom << " " << c.v;
}

TEST(PrintChart, FiveHundredSamplesEndAtTheRight) {
    const CReadingLog log = NumberedLog(600);
    std::array<float, 500> values{};
    const DrawList line = Chart(log, false, values);
    const auto& last = std::get<LinePrimitive>(line.back());
    // Sample 499 stands at 1800 + 499 x 19 = 11281.
    EXPECT_EQ(last.x1, 11281);
    const DrawList bars = Chart(log, true, values);
    const auto& lastBar = std::get<LinePrimitive>(bars.back());
    // A bar is 19 columns wide, so the last column is 1800 + 500 x 19 - 1 = 11299.
    EXPECT_EQ(lastBar.x0, 11299);
    // A column ends the list as a grey pixel on the middle line followed by its black line, hence
    // the second last item.
    EXPECT_EQ(std::get<PixelPrimitive>(bars[bars.size() - 2]),
              (PixelPrimitive{11299, -9000, Rgb{127, 127, 127}}));
    int barLines = 0;
    for (const DrawPrimitive& p : bars)
        barLines += std::holds_alternative<PixelPrimitive>(p);
    // One pixel for each column, 19 columns for each of the 500 samples.
    EXPECT_EQ(barLines, 500 * 19);
}

TEST(PrintChart, AChosenRangeFillsThePlotAndNumbersItsLines) {
    const CReadingLog log = NumberedLog(300);
    std::array<float, 500> values{};
    const DrawList line = Chart(log, false, values, 100, 200);
    // 100 lines over 9500 twips: line 100 at the left edge, line 199 at 1800 + 99 x 95.
    std::vector<LinePrimitive> plot;
    for (std::size_t i = 2; i < line.size(); ++i)
        if (const auto* l = std::get_if<LinePrimitive>(&line[i]))
            plot.push_back(*l);
    ASSERT_EQ(plot.size(), 99u);
    EXPECT_EQ(plot.front().x0, 1800);
    EXPECT_EQ(plot.front().x1, 1895);
    EXPECT_EQ(plot.back().x1, 11205);
    // The labels are now line numbers, 20 lines or 20 x 95 = 1900 twips apart. Each starts 180
    // left of its division, the first one included: 1800 - 180 = 1620.
    const std::pair<std::string, int> axis[] = {{"100", 1620}, {"120", 3520}, {"140", 5420},
                                                {"160", 7320}, {"180", 9220}, {"200", 11120}};
    for (const auto& [text, x] : axis) {
        bool found = false;
        for (const TextPrimitive& t : Texts(line))
            found |= t.text == text && t.x == x && t.y == -13100;
        EXPECT_TRUE(found) << text;
    }
    EXPECT_EQ(FindText(line, "1"), nullptr) << "no hundreds";
    const TextPrimitive* div = FindText(line, "20 Samples / Div");
    ASSERT_NE(div, nullptr);
    EXPECT_EQ(div->x, 5400);

    // Bars fill the width of their lines: 95 twips each, 9500 in all.
    const DrawList bars = Chart(log, true, values, 100, 200);
    int columns = 0;
    // Start values outside the plot on the opposite sides, so the first pixel found replaces both.
    int first = 20000, last = 0;
    for (const DrawPrimitive& p : bars)
        if (const auto* px = std::get_if<PixelPrimitive>(&p)) {
            ++columns;
            first = std::min(first, px->x);
            last = std::max(last, px->x);
        }
    // The count equals the width from 1800 to 11299, both ends included.
    EXPECT_EQ(columns, 9500);
    EXPECT_EQ(first, 1800);
    EXPECT_EQ(last, 11299);
}

TEST(PrintChart, EmptyRangePlotsNothing) {
    const CReadingLog log = NumberedLog(10);
    for (bool bars : {false, true}) {
        std::array<float, 500> values{};
        // The range starts after its end, so it holds no lines although the log has ten.
        const DrawList list = Chart(log, bars, values, 8, 3);
        int lines = 0;
        for (const DrawPrimitive& p : list)
            lines += std::holds_alternative<LinePrimitive>(p) ||
                     std::holds_alternative<PixelPrimitive>(p);
        EXPECT_EQ(lines, 2) << "only the axes";
    }
}

TEST(PrintChart, SingleLineLogUsesItsOnlyLine) {
    const CReadingLog log = LogOf({ChartLine("ACV", " 1.234")});
    std::array<float, 500> values{};
    const DrawList list = Chart(log, false, values);
    EXPECT_NE(FindText(list, "Function & Unit    : ACV[ Vdc]"), nullptr);
    EXPECT_NE(FindText(list, "4.000"), nullptr);
}

} // namespace
