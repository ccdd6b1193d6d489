// The screen chart and the printed one take their words from the same builders.
#include "charts/chart_labels.h"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

TEST(ChartLabels, FullScaleLabelOfEachScaleEnd) {
    const struct {
        float full;
        const char* label;
    } cases[] = {
        {4.0f, "4.000"},   {40.0f, "40.00"}, {400.0f, "400.0"}, {20.0f, "20.00"},
        {4000.0f, "4000"}, {5.0f, "4000"}, // an end that no scale has gets the widest label
    };
    for (const auto& c : cases)
        EXPECT_EQ(chart::FullScaleLabel(c.full), c.label) << c.full;
}

TEST(ChartLabels, AxisTitleIsThreeLettersAndTheUnitInBrackets) {
    const struct {
        std::string_view label;
        std::array<char, 4> unit;
        const char* title;
    } cases[] = {
        {"DCV", {' ', 'V', 'd', 'c'}, "DCV[ Vdc]"},
        {"mV [AC]/HI-Z", {'m', 'V', 'a', 'c'}, "mV [mVac]"},
        {"LOGIC", {' ', ' ', ' ', ' '}, "LOG[    ]"},
        {"A", {' ', ' ', ' ', 'A'}, "A  [   A]"}, // a damaged short label is padded with blanks
        {"", {'V', 'd', 'c', ' '}, "   [Vdc ]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chart::AxisTitle(c.label, c.unit), c.title) << c.label;
}

TEST(ChartLabels, ChartTextIsBlackAndOpaqueOnlyWhenAsked) {
    const TextPrimitive screen = chart::ChartText(12, 102, "DCV", false, KeloFont::Axis);
    EXPECT_EQ(screen.x, 12);
    EXPECT_EQ(screen.y, 102);
    EXPECT_EQ(screen.text, "DCV");
    EXPECT_EQ(screen.colour, kBlack);
    EXPECT_FALSE(screen.bOpaque);
    EXPECT_EQ(screen.font, KeloFont::Axis);
    const TextPrimitive paper = chart::ChartText(1800, -13100, "0", true);
    EXPECT_TRUE(paper.bOpaque);
    EXPECT_EQ(paper.background, (Rgb{255, 255, 255}));
    EXPECT_FALSE(paper.font.has_value());
}
