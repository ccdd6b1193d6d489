#pragma once

#include <string>
#include <string_view>

// The program's 8-bit text is Windows-1253 (0xB5 micro and 0xB0 degree as in Latin-1). The few
// byte values the code page leaves undefined map to private-use characters, so that every byte
// survives a trip through Unicode.
char32_t Win1253ToUnicode(unsigned char byte);
// The byte of a character, or -1 when the code page lacks it.
int UnicodeToWin1253(char32_t ch);

// For files and streams meant for other programs: CSV, published readings.
std::string Win1253ToUtf8(std::string_view bytes);
