#pragma once

#include <QString>

#include <string>
#include <string_view>

// The program's 8-bit texts become Unicode only on their way to the screen or the printer, through
// the one code page of platform/text_codec.h: text read back from a widget is the bytes put in.
QString FromWin1253(std::string_view bytes);

// The way back; a character the code page lacks becomes '?'.
std::string ToWin1253(const QString& text);
