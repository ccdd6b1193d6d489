#pragma once

#include <string_view>

// The blanks around a field of text: the space and the ASCII control blanks (tab, line feed,
// vertical tab, form feed, carriage return), the same in every locale. Bytes from 0x80 up are
// never blanks: in Windows-1253 0xA0 is a no-break space, which the text means to keep.
constexpr bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The text without the blanks at either end.
constexpr std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}
