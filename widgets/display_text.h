#pragma once

#include <QString>

#include <string>
#include <string_view>

// The program's texts are 8-bit; they become Unicode only on their way to the screen or the
// printer, decoded as Windows-1253 (0xB5 micro and 0xB0 degree as in Latin-1). The few byte
// values the code page leaves undefined become private-use characters, so that text read back
// from a widget is the bytes that were put in.
QString FromWin1253(std::string_view bytes);

// The way back; a character the code page lacks becomes '?'.
std::string ToWin1253(const QString& text);
