#include "platform/text_codec.h"

#include <gtest/gtest.h>

#include <string>

TEST(TextCodec, Windows1253ToUtf8) {
    const std::pair<std::string, std::string> cases[] = {
        {"A z", "A z"},
        {"\xB5", "\xC2\xB5"},             // micro
        {"\xB0", "\xC2\xB0"},             // degree
        {"\xC1\xE1", "\xCE\x91\xCE\xB1"}, // Alpha and alpha, not Latin-1's A-grave and a-acute
        {"\xA2", "\xCE\x86"},             // Alpha with tonos
        {"\x80", "\xE2\x82\xAC"},         // euro
        {"\xD2", "\xEF\x9F\x92"},         // undefined in the code page: private use U+F7D2
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [bytes, utf8] : cases)
        EXPECT_EQ(Win1253ToUtf8(bytes), utf8) << bytes;
}

TEST(TextCodec, EveryByteComesBackFromItsCharacter) {
    for (int b = 0; b < 256; ++b) {
        const char32_t u = Win1253ToUnicode(static_cast<unsigned char>(b));
        EXPECT_EQ(UnicodeToWin1253(u), b) << b;
    }
    EXPECT_EQ(UnicodeToWin1253(U'\u00E1'), -1) << "a-acute is not in the Greek code page";
    EXPECT_EQ(UnicodeToWin1253(U'\u03B1'), 0xE1);
}
