/*
 * Translates between Windows-1253 bytes and Unicode with a single decoder. ToWin1253 has no table
 * of its own but searches Decode for the matching byte, so both directions follow from the same
 * data. Undefined bytes decode to U+FFFD and come back as '?'.
 */
#include "platform/display_text.h"

#include <array>

namespace {

constexpr char16_t kNone = 0xFFFD;

// 0x80..0xBF; 0xC0..0xFE follow the Greek block in order, with a hole at 0xD2.
constexpr std::array<char16_t, 64> kHigh = {
    0x20AC, kNone,  0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    kNone,  0x2030, kNone,  0x2039, kNone,  kNone,  kNone,  kNone,  // 88
    kNone,  0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    kNone,  0x2122, kNone,  0x203A, kNone,  kNone,  kNone,  kNone,  // 98
    0x00A0, 0x0385, 0x0386, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // A0
    0x00A8, 0x00A9, kNone,  0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x2015, // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x0384, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0388, 0x0389, 0x038A, 0x00BB, 0x038C, 0x00BD, 0x038E, 0x038F, // B8
};

char16_t Decode(unsigned char b) {
    if (b < 0x80)
        return b;
    if (b < 0xC0)
        return kHigh[b - 0x80];
    // The formula below would turn 0xD2 into the unassigned U+03A2 and 0xFF into U+03CF, which the
    // code page lacks.
    if (b == 0xD2 || b == 0xFF)
        return kNone;
    // 0xE1 gives 0x0390 + 0x21 = 0x03B1, the small alpha.
    return static_cast<char16_t>(0x0390 + (b - 0xC0));
}

} // namespace

QString FromWin1253(std::string_view bytes) {
    QString s;
    s.reserve(static_cast<qsizetype>(bytes.size()));
    for (char c : bytes)
        s.append(QChar(Decode(static_cast<unsigned char>(c))));
    return s;
}

std::string ToWin1253(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    // This goes by UTF-16 units, so a character stored as a surrogate pair becomes two '?'.
    for (QChar qc : text) {
        const char16_t u = qc.unicode();
        char byte = '?';
        if (u < 0x80) {
            byte = static_cast<char>(u);
        } else if (u != kNone) {
            // U+FFFD is kept out of this search, as it would match the first undefined byte, 0x81.
            for (int b = 0x80; b <= 0xFF; ++b) {
                if (Decode(static_cast<unsigned char>(b)) == u) {
                    byte = static_cast<char>(b);
                    break;
                }
            }
        }
        out += byte;
    }
    return out;
}
