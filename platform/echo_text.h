#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A word from the command line as a message repeats it: at most kEchoLimit characters (UTF-8
// sequences count as one), the rest cut and marked by "...", and control characters shown as
// '?' so that a stray escape sequence cannot steer the terminal.
inline constexpr std::size_t kEchoLimit = 200;

std::string EchoText(std::string_view word, std::size_t limit = kEchoLimit);
