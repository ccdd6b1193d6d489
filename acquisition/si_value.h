#pragma once

// A logged reading in SI base units, for programs that plot or sum readings across ranges.

#include <optional>
#include <string>
#include <string_view>

struct SiReading {
    // In the base unit: 1.234 mV is 0.001234; empty when over range or no number (a diode's
    // state word, logic).
    std::optional<double> value;
    std::string valueText; // the same number as decimal text with the digits the meter showed
    std::string unit;      // UTF-8 base unit: "V", "A", "Ω", "Hz", "F", "°C", "dB", "S", "%"...
    std::string coupling;  // "DC", "AC", "AC+DC" or empty
};

// From a composed 67-byte log line: its unit field, value field and label. A unit the table
// does not know passes as written (UTF-8), scaled by its prefix when it has a known one. The log
// line holds no AC mark, so "AC+DC" never comes from it.
SiReading SiReadingOfLogLine(std::string_view logLine);

// The factor of a prefix: 'p' 1e-12, 'n' 1e-9, 'u' and 0xB5 1e-6, 'm' 1e-3, ' ' 1, 'k' and 'K'
// 1e3, 'M' 1e6, 'G' 1e9; nullopt otherwise.
std::optional<double> PrefixFactor(char prefix);
// The same as a power of ten.
std::optional<int> PrefixExponent(char prefix);

// A number typed with an optional SI prefix right after it: "4.75", "990", "1k", "10m", "4.7u",
// "4.7µ" (UTF-8 micro), "-2.5m", "1e3"; surrounding blanks are allowed; locale-independent;
// nullopt when it is not one (or not finite).
std::optional<double> ParseSiNumber(std::string_view text);

// A plain decimal text ("-1.234", "0.5", "12") times ten to the exponent, still as decimal text
// with every digit it had: ("1.234", -3) gives "0.001234", ("12.00", 3) gives "12000". Empty
// when the text is no plain decimal.
std::string ShiftedDecimal(std::string_view plain, int exponent);

// The value's text for CSV, JSON and line protocol: the shown digits, no float noise; empty
// when the reading has no value.
std::string SiValueText(const SiReading& reading);
