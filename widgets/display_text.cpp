#include "widgets/display_text.h"

#include <array>
#include <unordered_map>

namespace {

constexpr char16_t kUndefined = 0;
constexpr char16_t kPrivateBase = 0xF700;

// 0x80..0xBF; 0xC0..0xFE follow the Greek block in order, with a hole at 0xD2.
constexpr std::array<char16_t, 64> kHigh = {
    0x20AC,     kUndefined, 0x201A,     0x0192, 0x201E,     0x2026,     0x2020,     0x2021,
    kUndefined, 0x2030,     kUndefined, 0x2039, kUndefined, kUndefined, kUndefined, kUndefined,
    kUndefined, 0x2018,     0x2019,     0x201C, 0x201D,     0x2022,     0x2013,     0x2014,
    kUndefined, 0x2122,     kUndefined, 0x203A, kUndefined, kUndefined, kUndefined, kUndefined,
    0x00A0,     0x0385,     0x0386,     0x00A3, 0x00A4,     0x00A5,     0x00A6,     0x00A7,
    0x00A8,     0x00A9,     kUndefined, 0x00AB, 0x00AC,     0x00AD,     0x00AE,     0x2015,
    0x00B0,     0x00B1,     0x00B2,     0x00B3, 0x0384,     0x00B5,     0x00B6,     0x00B7,
    0x0388,     0x0389,     0x038A,     0x00BB, 0x038C,     0x00BD,     0x038E,     0x038F,
};

char16_t Decode(unsigned char b) {
    char16_t u = kUndefined;
    if (b < 0x80)
        return b;
    if (b < 0xC0)
        u = kHigh[b - 0x80];
    else if (b != 0xD2 && b != 0xFF)
        u = static_cast<char16_t>(0x0390 + (b - 0xC0));
    return u == kUndefined ? static_cast<char16_t>(kPrivateBase + b) : u;
}

const std::unordered_map<char16_t, char>& EncodeTable() {
    static const auto table = [] {
        std::unordered_map<char16_t, char> t;
        for (int b = 0x80; b <= 0xFF; ++b)
            t.emplace(Decode(static_cast<unsigned char>(b)), static_cast<char>(b));
        return t;
    }();
    return table;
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
    const auto& table = EncodeTable();
    for (QChar qc : text) {
        const char16_t u = qc.unicode();
        if (u < 0x80) {
            out += static_cast<char>(u);
            continue;
        }
        const auto it = table.find(u);
        out += it == table.end() ? '?' : it->second;
    }
    return out;
}
