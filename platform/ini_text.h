#pragma once

#include <optional>
#include <string>
#include <string_view>

// The text of an INI file, read and changed the way the old profile functions did, without
// touching any byte the change is not about. Sections and keys are compared without regard to
// ASCII case; the first of two equal keys counts; a value is trimmed of blanks and of one pair
// of double quotes around it, so a value with leading blanks is stored quoted. Lines that are
// neither a section, a key nor a comment are kept and mean nothing. Text is 8-bit bytes. A
// UTF-8 byte-order mark at the start is no part of the first line; lines end in "\r\n", "\n"
// or "\r", in any mix, and lines that Set adds end the way most of the file's lines do.
namespace ini {

// Why a rewrite of this text could lose part of it (a NUL byte, a section that is never
// closed), as a sentence; empty when Set can be used on it.
std::string Damage(std::string_view text);

std::optional<std::string> Get(std::string_view text, std::string_view section,
                               std::string_view key);

// Whether a key of that name in any section, or before the first, holds a value.
bool HoldsValue(std::string_view text, std::string_view key);

// A value with a line break or a NUL in it cannot be stored.
bool Storable(std::string_view value);

// The text with the key set: its line changes from the value on, or one line is added after
// the section's last key, or the section is added at the end. Every other byte stays, but for
// the end a last line needs before a line can follow it.
std::string Set(std::string_view text, std::string_view section, std::string_view key,
                std::string_view value);

} // namespace ini
