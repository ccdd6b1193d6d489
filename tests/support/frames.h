#pragma once

#include <string>

// A 26-character meter frame from its fields; each text is padded or cut to its width.
inline std::string MakeFrame(char function, const std::string& value, char prefix = ' ',
                             const std::string& unit = "VDC",
                             const std::string& auxValue = "      ",
                             const std::string& auxUnit = "    ", char ac = ' ') {
    auto fit = [](std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    };
    std::string f;
    f += '\x02';
    f += function;
    f += ac;
    f += fit(value, 6);
    f += prefix;
    f += fit(unit, 3);
    f += ' ';
    f += ' ';
    f += fit(auxValue, 6);
    f += fit(auxUnit, 4);
    f += '\r';
    return f;
}
