/*
 * Checks the blank test over all 256 byte values, then trimming on whole strings, and last that
 * Trim hands back a view into its argument.
 */
#include "platform/blank_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

using namespace std::string_literals;

TEST(BlankText, BlanksAreTheSpaceAndTheAsciiControlBlanks) {
    const std::string blanks = " \t\n\v\f\r";
    // The counter is an int because an unsigned char never reaches 256, and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(IsBlank(c), blanks.find(c) != std::string::npos) << "byte " << b;
    }
}

TEST(BlankText, TrimTakesBlanksOffBothEndsOnly) {
    struct Case {
        std::string text;
        std::string trimmed;
    } cases[] = {
        {"", ""},
        {" \t\r\n\v\f", ""},
        {"4.75", "4.75"},
        {"  38  ", "38"},
        {"\t1 kV\t", "1 kV"},
        {"5.25\r", "5.25"},
        {"\v\f7", "7"},
        {"a \t b", "a \t b"},
        {"\xA0x\xA0", "\xA0x\xA0"}, // the code page's no-break space stays
        {"\xB5V ", "\xB5V"},
        {" x\0 "s, "x\0"s},
        {"\0"s, "\0"s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Trim(c.text), c.trimmed) << '"' << c.text << '"';
}

TEST(BlankText, TrimViewsTheText) {
    const std::string text = "  mid  ";
    const std::string_view trimmed = Trim(text);
    // The view starts two bytes into the caller's buffer, so it is valid only while that text
    // lives.
    EXPECT_EQ(trimmed.data(), text.data() + 2);
    EXPECT_EQ(trimmed.size(), 3u);
}
