/*
 * Checks the conversion between Windows-1253 bytes and Unicode in both directions, including
 * characters that have no counterpart.
 */
#include "widgets/display_text.h"

#include <gtest/gtest.h>

#include <string>

TEST(DisplayText, DecodesWindows1253) {
    const struct {
        unsigned char byte;
        char16_t unicode;
    } cases[] = {
        {'A', u'A'},    {0xB5, 0x00B5}, {0xB0, 0x00B0}, {0xA2, 0x0386}, {0xC1, 0x0391},
        {0xD3, 0x03A3}, {0xE1, 0x03B1}, {0xFE, 0x03CE}, {0x80, 0x20AC}, {0xA0, 0x00A0},
    };
    for (const auto& c : cases) {
        const QString s = FromWin1253(std::string(1, static_cast<char>(c.byte)));
        ASSERT_EQ(s.size(), 1);
        EXPECT_EQ(s.at(0).unicode(), c.unicode) << int(c.byte);
    }
    EXPECT_EQ(FromWin1253("  1.234 mV").toStdString(), "  1.234 mV");
}

TEST(DisplayText, EveryByteComesBackUnchanged) {
    std::string all;
    // The counter is an int because a byte-sized one would never reach 256. Codes the code page
    // leaves undefined must survive the round trip too.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString shown = FromWin1253(all);
    EXPECT_EQ(shown.size(), 256);
    EXPECT_EQ(ToWin1253(shown), all);
}

TEST(DisplayText, CharactersOutsideTheCodePageBecomeQuestionMarks) {
    // The ohm sign U+2126 is three bytes in UTF-8 but one character, so it becomes a single
    // question mark.
    EXPECT_EQ(ToWin1253(QString::fromUtf8("5 \xE2\x84\xA6 \xC2\xB5"
                                          "A")),
              "5 ? \xB5"
              "A");
}
