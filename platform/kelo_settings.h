#pragma once

#include <string>

// The settings file, kelo.ini, with the semantics of the old profile functions (ini_text.h):
// sections and keys compared without regard to case, the first of two equal keys counting,
// integers as decimal text, and a write that changes one key's line and keeps every other byte
// of the file. A write goes through WriteWholeFile: through a symbolic link, keeping the mode.
//
// A file that cannot be read gives the defaults, and the user is told once a run. One that
// cannot be rewritten (a folder, a pipe, too large, a full disk) or that a rewrite could damage
// (a NUL byte from a power cut, say) is not written: the user is told once for each command
// that tries, and the caller keeps the value in force for the run.
//
// A file that holds a value under a key named Password or Token, in any section, is written
// readable by its owner only, from its first byte on, and a file's mode is never widened.
//
// The file is $KELO_INI when that is set, else kelo.ini in $XDG_CONFIG_HOME (or ~/.config).
namespace Profile {

std::string FilePath();

// A missing key gives the default. A value that does not start with a decimal integer in the
// 32-bit range also gives the default rather than a surprise.
int GetInt(const char* section, const char* key, int defaultValue);
std::string GetString(const char* section, const char* key, const std::string& defaultValue);

// Returns false when the file could not be written; the caller carries on either way. Writing
// the value a key holds already leaves the file alone.
bool WriteInt(const char* section, const char* key, int value);
bool WriteString(const char* section, const char* key, const std::string& value);

// The writes of one command: however many of them fail, the user is told once, when the
// outermost of these ends. A failed write outside any is told on its own. Writes the user did
// not ask for (at exit) say nothing of a file the run has already told about.
class CommandWrites {
public:
    enum class Tell { Always, UnlessToldThisRun };
    explicit CommandWrites(Tell tell = Tell::Always);
    ~CommandWrites();
    CommandWrites(const CommandWrites&) = delete;
    CommandWrites& operator=(const CommandWrites&) = delete;
};

} // namespace Profile
