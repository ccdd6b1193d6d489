#pragma once

#include <string>

// The settings file, kelo.ini, with the semantics of the old profile functions: sections and
// keys compared without regard to case, integers as decimal text, and a write that changes one
// key and keeps the rest of the file as it was.
//
// The file is $KELO_INI when that is set, else kelo.ini in $XDG_CONFIG_HOME (or ~/.config).
namespace Profile {

std::string FilePath();

// A missing key gives the default. A value that does not start with a decimal integer in the
// 32-bit range also gives the default rather than a surprise.
int GetInt(const char* section, const char* key, int defaultValue);
std::string GetString(const char* section, const char* key, const std::string& defaultValue);

// Returns false when the file could not be written; the caller carries on either way.
bool WriteInt(const char* section, const char* key, int value);
bool WriteString(const char* section, const char* key, const std::string& value);

} // namespace Profile
