#pragma once

#include <cstddef>
#include <string>

// Number text of the data formats, independent of the user's locale (the windowed program runs
// under setlocale(LC_ALL, ""), where strtod and printf would follow a decimal comma).

// The usual decimal rule: leading white space, an optional sign, digits with an optional
// point and an optional exponent; reading stops at the first character that cannot continue
// the number; no digits give 0. Reads at most maxLen characters and stops at a NUL.
double ParseDecimal(const char* text, std::size_t maxLen);

// A 64-bit value narrowed to 32 bits; magnitudes beyond float become infinities instead of an
// undefined conversion.
float NarrowToFloat(double value);

// printf's "%W.Pf": at least width characters, right-aligned with blanks, P digits behind the
// point, always with a '.'.
std::string FormatFixed(double value, int precision, int width = 0);
