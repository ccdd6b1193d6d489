#pragma once

// Scripted meter output: a text file of frames, junk, pauses and dumps played in order.
// The format is described by ScriptFormatHelp().

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelosim {

struct ScriptStep {
    enum class Kind {
        Frame, // `bytes` is a 26-character frame, sent `count` times
        Bytes, // `bytes` sent once as they are
        Junk,  // `count` random junk bytes
        Sleep, // the line stays quiet for `ms` milliseconds
        Dump,  // one dump frame
    };
    Kind kind = Kind::Frame;
    std::string bytes;
    long count = 1;
    long ms = 0;
    int line = 0;
    bool operator==(const ScriptStep&) const = default;
};

struct ScriptError {
    int line = 0; // 0: the script as a whole
    std::string message;
};

struct ParsedScript {
    std::vector<ScriptStep> steps;
    std::optional<ScriptError> error;
};

// Parses a whole script. Stops at the first bad line, which is reported with its number.
ParsedScript ParseScript(std::string_view text);

// Turns the escapes \xHH, \r, \n, \t, \s (blank), \\ and \" into bytes. Returns false with a
// message for an unknown or incomplete escape.
bool Unescape(std::string_view text, std::string& out, std::string& error);

// The format as the --help text gives it.
std::string_view ScriptFormatHelp();

} // namespace kelosim
