#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// The two bytes of the 8-bit text that are not ASCII.
inline constexpr char kMicroSign = static_cast<char>(0xB5);
inline constexpr char kDegreeSign = static_cast<char>(0xB0);

// The current reading as fixed-width 8-bit text fields, each ending in a NUL inside its
// width once a frame has been decoded (Start fills them with blanks and no NUL).
struct MeterReading {
    std::array<char, 100> m_szFrame{}; // copy of the frame being decoded
    std::array<char, 20> m_szValue{};
    std::array<char, 10> m_szUnit{};
    std::array<char, 10> m_szAcMark{};
    std::array<char, 20> m_szAuxValue{};
    std::array<char, 10> m_szAuxUnit{};
    std::array<char, 10> m_szAuxAcMark{};
    float m_fValue = 0.0f;
    char m_chFunction = 0;
};

// What decoding leaves for the rest of one tick only.
struct DecodedExtras {
    float fAuxValue = 0.0f;
    double dScaledValue = 0.0;               // m_fValue times the prefix factor
    std::array<char, 7> szValueAsReceived{}; // value text before any state word replaces it
};

// The text of a field up to its NUL, or its whole width when it has none.
template <std::size_t N> std::string_view FieldView(const std::array<char, N>& field) {
    std::size_t len = 0;
    while (len < N && field[len] != '\0')
        ++len;
    return {field.data(), len};
}
template <std::size_t N> std::string FieldText(const std::array<char, N>& field) {
    return std::string(FieldView(field));
}
