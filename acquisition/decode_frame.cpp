/*
 * Cuts a text frame into the fixed-position fields of the reading: letter at index 1, AC mark at
 * 2, value from 3, unit from 9, auxiliary value from 15 and its unit from 21. The texts are
 * refreshed for every accepted frame, while numbers are produced only when a sample is due.
 * RangeCode works on the value text and belongs after any rewriting of it.
 */
#include "acquisition/decode_frame.h"

#include "platform/decimal.h"
#include "platform/tick_path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

KELO_TICK bool IsValueChar(char c) {
    return c == ' ' || c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

template <std::size_t N>
void CopyField(std::array<char, N>& field, const std::array<char, 100>& frame, std::size_t from,
               std::size_t count) {
    std::memcpy(field.data(), frame.data() + from, count);
    field[count] = '\0';
}

} // namespace

KELO_TICK double FramePrefixFactor(char prefix) {
    switch (prefix) {
    case 'K':
        return 1000.0;
    case 'M':
        return 1000000.0;
    case 'm':
        return 0.001;
    case 'n':
        return 0.000000001;
    case 'u':
        return 0.000001;
    default:
        return 1.0;
    }
}

KELO_TICK DecodeResult DecodeFrame(const std::string& frameText, MeterReading& r,
                                   std::int32_t& bSampleDue, DecodedExtras& extras) {
    // Up to and including the NUL, at most 26 characters; a short text leaves the positions
    // behind its NUL as earlier frames left them.
    const std::size_t copy =
        std::min<std::size_t>(std::min(frameText.find('\0'), frameText.size()) + 1, 26);
    // Without a NUL inside the text, find gives npos and size() wins, so the terminator of c_str
    // is copied too: 10 characters move 11 bytes.
    std::memcpy(r.m_szFrame.data(), frameText.c_str(), copy);
    r.m_szFrame[26] = '\0';

    const char ac = r.m_szFrame[2];
    if (ac == 'A' || ac == 'a')
        std::memcpy(r.m_szAcMark.data(), "rms", 4);
    else
        std::memcpy(r.m_szAcMark.data(), "   ", 4);
    std::memcpy(r.m_szAuxAcMark.data(), "   ", 4);

    CopyField(r.m_szValue, r.m_szFrame, 3, 6);
    if (!std::all_of(r.m_szValue.begin(), r.m_szValue.begin() + 6, IsValueChar))
        return DecodeResult::Rejected;

    CopyField(r.m_szUnit, r.m_szFrame, 9, 4);
    CopyField(r.m_szAuxValue, r.m_szFrame, 15, 6);
    CopyField(r.m_szAuxUnit, r.m_szFrame, 21, 4);

    if (!bSampleDue)
        return DecodeResult::NotDue;
    bSampleDue = 0;

    r.m_fValue = NarrowToFloat(ParseDecimal(r.m_szValue.data(), r.m_szValue.size()));
    extras.fAuxValue = NarrowToFloat(ParseDecimal(r.m_szAuxValue.data(), r.m_szAuxValue.size()));

    const char prefix = r.m_szUnit[0];
    // Must precede the swap below, since FramePrefixFactor knows 'K' and 'u' but not their display
    // forms; 1.234 with 'K' becomes 1234.
    extras.dScaledValue = static_cast<double>(r.m_fValue) * FramePrefixFactor(prefix);
    if (prefix == 'K')
        r.m_szUnit[0] = 'k';
    else if (prefix == 'u')
        r.m_szUnit[0] = kMicroSign;

    // Keeps the digits before HandleFunction may put a state word into m_szValue.
    std::memcpy(extras.szValueAsReceived.data(), r.m_szValue.data(), 6);
    extras.szValueAsReceived[6] = '\0';
    r.m_chFunction = r.m_szFrame[1];
    return DecodeResult::Due;
}

// For " 39.99" the point is at index 3, giving 2.
KELO_TICK int RangeCode(const std::array<char, 20>& szValue) {
    for (int i = 4; i >= 0; --i)
        if (szValue[static_cast<std::size_t>(i)] == '.')
            return 5 - i;
    return 0;
}
