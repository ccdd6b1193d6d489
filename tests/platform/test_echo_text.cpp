/*
 * Checks that an echoed word stays within a limit counted in characters, not bytes, that a cut is
 * marked by three dots, and that control bytes come out as question marks. Each row is compared
 * with its exact text and then counted against the limit.
 */
#include "platform/echo_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Characters as a reader counts them: UTF-8 sequences count once.
std::size_t Characters(const std::string& s) {
    // Continuation bytes have 10 as their top two bits and are skipped, so the two bytes C2 B5
    // count as one character.
    std::size_t n = 0;
    for (const char c : s)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

} // namespace

TEST(EchoText, ALongWordIsCutAndMarkedAndNothingInItSteersTheTerminal) {
    const std::string micro = "\xC2\xB5"; // a two-byte character
    const struct {
        const char* name;
        std::string word;
        std::string echoed;
    } cases[] = {
        {"short", "extra", "extra"},
        {"empty", "", ""},
        {"exactly the limit", std::string(200, 'a'), std::string(200, 'a')},
        {"one over", std::string(201, 'a'), std::string(197, 'a') + "..."},
        {"100 KB", std::string(100000, 'b'), std::string(197, 'b') + "..."},
        {"multibyte at the limit", std::string(196, 'c') + micro + micro + micro + micro + "d",
         std::string(196, 'c') + micro + "..."},
        {"multibyte within", std::string(199, 'c') + micro, std::string(199, 'c') + micro},
        {"controls", "a\x1b[2Jb\tc\x7f", "a?[2Jb?c?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string echoed = EchoText(c.word);
        EXPECT_EQ(echoed, c.echoed);
        EXPECT_LE(Characters(echoed), kEchoLimit);
    }
    // The dots count towards the limit: with 5, two characters and three dots remain.
    EXPECT_EQ(EchoText("abcdef", 5), "ab...");
}
