#pragma once

#include <QString>

#include <string>
#include <string_view>

// The program's texts are 8-bit; they become Unicode only on their way to the screen or the
// printer, decoded as Windows-1253 (0xB5 micro and 0xB0 degree as in Latin-1).
QString FromWin1253(std::string_view bytes);

// The way back, for text the user typed; characters the code page lacks become '?'.
std::string ToWin1253(const QString& text);
