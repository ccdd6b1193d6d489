/*
 * Converts between Windows-1253 bytes and Unicode, with Win1253ToUnicode as the single source of
 * the mapping. The reverse lookup searches a table filled by that function, so a change to the
 * decoding carries over to both directions. UTF-8 output decodes each byte and then encodes the
 * resulting character.
 */
#include "platform/text_codec.h"

#include <array>

namespace {

// Zero can mark a hole because byte 0 is returned before the table is consulted.
constexpr char32_t kUndefined = 0;
constexpr char32_t kPrivateBase = 0xF700;

// 0x80..0xBF; 0xC0..0xFE follow the Greek block in order, with a hole at 0xD2.
constexpr std::array<char32_t, 64> kHigh = {
    0x20AC,     kUndefined, 0x201A,     0x0192, 0x201E,     0x2026,     0x2020,     0x2021,
    kUndefined, 0x2030,     kUndefined, 0x2039, kUndefined, kUndefined, kUndefined, kUndefined,
    kUndefined, 0x2018,     0x2019,     0x201C, 0x201D,     0x2022,     0x2013,     0x2014,
    kUndefined, 0x2122,     kUndefined, 0x203A, kUndefined, kUndefined, kUndefined, kUndefined,
    0x00A0,     0x0385,     0x0386,     0x00A3, 0x00A4,     0x00A5,     0x00A6,     0x00A7,
    0x00A8,     0x00A9,     kUndefined, 0x00AB, 0x00AC,     0x00AD,     0x00AE,     0x2015,
    0x00B0,     0x00B1,     0x00B2,     0x00B3, 0x0384,     0x00B5,     0x00B6,     0x00B7,
    0x0388,     0x0389,     0x038A,     0x00BB, 0x038C,     0x00BD,     0x038E,     0x038F,
};

void AppendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        // Every character of the code page lies in the Basic Multilingual Plane.
        out += static_cast<char>(0xE0 | (u >> 12));
        // Each continuation byte carries six bits: U+20AC becomes E2 82 AC.
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

} // namespace

char32_t Win1253ToUnicode(unsigned char b) {
    char32_t u = kUndefined;
    if (b < 0x80)
        return b;
    // Bytes from 0xC0 up are computed: 0xE1 gives 0x0390 + 0x21, which is U+03B1.
    if (b < 0xC0)
        u = kHigh[b - 0x80];
    else if (b != 0xD2 && b != 0xFF)
        u = 0x0390 + (b - 0xC0);
    // The byte is added to the base, so each hole gets its own character: 0xD2 becomes U+F7D2.
    return u == kUndefined ? kPrivateBase + b : u;
}

int UnicodeToWin1253(char32_t ch) {
    if (ch < 0x80)
        return static_cast<int>(ch);
    // Filled once, on the first call with a character beyond ASCII.
    static const std::array<char32_t, 128> decoded = [] {
        std::array<char32_t, 128> d{};
        for (int b = 0x80; b <= 0xFF; ++b)
            d[static_cast<std::size_t>(b - 0x80)] = Win1253ToUnicode(static_cast<unsigned char>(b));
        return d;
    }();
    // The entries are all different, so the first match is the only one, and U+F7D2 finds its way
    // back to 0xD2.
    for (std::size_t i = 0; i < decoded.size(); ++i)
        if (decoded[i] == ch)
            return static_cast<int>(0x80 + i);
    return -1;
}

std::string Win1253ToUtf8(std::string_view bytes) {
    std::string out;
    // A lower bound, since one byte can become up to three.
    out.reserve(bytes.size());
    for (char c : bytes)
        AppendUtf8(out, Win1253ToUnicode(static_cast<unsigned char>(c)));
    return out;
}
