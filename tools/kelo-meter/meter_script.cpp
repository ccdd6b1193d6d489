/*
 * Turns a script text into a list of steps for the player. ParseScript takes the text line by
 * line, splits off the command word, and hands the rest to that command's parser in kCommands,
 * which fills one step or leaves a message. Frames are built in full here, so playing a script
 * needs no further checks or formatting. The first refusal ends the parse and drops the steps
 * gathered so far.
 */
#include "meter_script.h"

#include "meter_sim.h"

#include <charconv>
#include <stdexcept>

namespace kelosim {

namespace {

// What is left of a frame after STX and the end character: 26 - 2 = 24 characters.
constexpr std::size_t kFrameBody = kFrameLength - 2;

// A script separates its words with spaces and tabs only: any other control byte is part of a
// word, so that a script can carry it to the line (platform's IsBlank takes all of them).
bool IsSeparator(char c) {
    return c == ' ' || c == '\t';
}

// The view returned still points into the caller's text; text made of separators alone comes back
// empty.
std::string_view TrimSeparators(std::string_view s) {
    while (!s.empty() && IsSeparator(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsSeparator(s.back()))
        s.remove_suffix(1);
    return s;
}

// Returns -1 for anything that is not a hex digit, so callers test for a negative value.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A whole-token decimal count within [low, high].
bool ParseCount(std::string_view text, long low, long high, long& out) {
    text = TrimSeparators(text);
    if (text.empty())
        return false;
    // from_chars takes no leading plus sign and reports overflow through `ec`. The check on `end`
    // refuses trailing text such as "12x". `out` may already hold a number when the range check
    // fails, so it counts only on true.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= low && out <= high;
}

struct Token {
    std::string text;
    // Lets a quoted "ac" be a field, where the bare word is a flag.
    bool quoted = false;
};

// Blank-separated tokens; "..." groups blanks into one token. Escapes work in both.
bool Tokenize(std::string_view s, std::vector<Token>& tokens, std::string& error) {
    std::size_t i = 0;
    while (true) {
        while (i < s.size() && IsSeparator(s[i]))
            ++i;
        if (i == s.size())
            return true;
        Token token;
        std::string_view raw;
        if (s[i] == '"') {
            std::size_t j = i + 1;
            // A backslash takes the next character with it, so \" does not close the token. When
            // the backslash is the last character, j jumps past the end, which is why the test
            // below is >= and not ==.
            while (j < s.size() && s[j] != '"')
                j += s[j] == '\\' ? 2 : 1;
            if (j >= s.size()) {
                error = "unterminated quote";
                return false;
            }
            raw = s.substr(i + 1, j - i - 1);
            token.quoted = true;
            i = j + 1;
            // Without this, "1.5"VDC would quietly split into two tokens.
            if (i < s.size() && !IsSeparator(s[i])) {
                error = "a blank must follow a closing quote";
                return false;
            }
        } else {
            std::size_t j = i;
            while (j < s.size() && !IsSeparator(s[j]))
                ++j;
            raw = s.substr(i, j - i);
            i = j;
        }
        // Escapes are resolved after the split, so \s or \t puts a blank into an unquoted token
        // without ending it.
        if (!Unescape(raw, token.text, error))
            return false;
        tokens.push_back(std::move(token));
    }
}

bool IsPrefix(char c) {
    // The blank is part of the set: a unit without a prefix still has to hold its place.
    return std::string_view(" KMmnu").find(c) != std::string_view::npos;
}

bool CheckUnit(const std::string& unit, const char* what, std::string& error) {
    // Counts characters after the escapes are resolved. Blanks are not filled in, since a missing
    // leading one would shift the prefix: "VDC" is refused, " VDC" passes.
    if (unit.size() != 4) {
        error = std::string(what) + " '" + unit +
                "' must be 4 characters, prefix first, e.g. \" VDC\" or \"mVAC\"";
        return false;
    }
    return true;
}

// frame L VALUE UNIT [AUXVALUE AUXUNIT] [ac] [auxac]
bool ParseFrameLine(std::string_view args, std::string& frame, std::string& error) {
    std::vector<Token> tokens;
    if (!Tokenize(args, tokens, error))
        return false;
    std::vector<std::string> fields;
    bool ac = false, auxAc = false;
    // The flags may stand anywhere on the line, because they are taken out before the remaining
    // fields are numbered.
    for (auto& t : tokens) {
        if (!t.quoted && t.text == "ac")
            ac = true;
        else if (!t.quoted && t.text == "auxac")
            auxAc = true;
        else
            fields.push_back(t.text);
    }
    if (fields.size() < 3) {
        error = "frame needs at least a function letter, a value and a unit";
        return false;
    }
    // Three fields are letter, value and unit; five add the auxiliary pair. Four can only mean
    // half a pair.
    if (fields.size() == 4) {
        error = "the auxiliary value needs its unit";
        return false;
    }
    if (fields.size() > 5) {
        error = "frame has too many fields";
        return false;
    }
    if (fields[0].size() != 1 || fields[0][0] < 'A' || fields[0][0] > 'T') {
        error = "function letter must be one of A to T, not '" + fields[0] + "'";
        return false;
    }
    if (!CheckUnit(fields[2], "unit", error))
        return false;
    if (!IsPrefix(fields[2][0])) {
        error = "unit prefix must be K, M, m, n, u or blank, not '" + fields[2].substr(0, 1) + "'";
        return false;
    }
    std::string auxValue, auxUnit;
    if (fields.size() == 5) {
        auxValue = fields[3];
        auxUnit = fields[4];
        if (!CheckUnit(auxUnit, "auxiliary unit", error))
            return false;
    }
    try {
        // The unit's first character goes in as the prefix and the other three as the unit, so
        // "mVAC" becomes 'm' and "VAC". Without an auxiliary pair both strings are empty and their
        // fields come out blank.
        frame = ComposeFrame(fields[0][0], ac, fields[1], fields[2][0], fields[2].substr(1),
                             auxValue, auxUnit, auxAc);
    } catch (const std::invalid_argument& e) {
        // ComposeFrame checks the values and throws; its message becomes the script error, so no
        // exception leaves the parser for a bad field.
        error = e.what();
        return false;
    }
    return true;
}

} // namespace

bool Unescape(std::string_view text, std::string& out, std::string& error) {
    // `out` is replaced, not appended to. After a failure it holds what was decoded up to the bad
    // escape.
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            out += c;
            continue;
        }
        if (i + 1 >= text.size()) {
            error = "a backslash ends the line (write \\\\ for a backslash)";
            return false;
        }
        char e = text[++i];
        switch (e) {
        case 'x': {
            // A digit beyond the end of the text counts as -1, so a cut-off "\x4" gets the same
            // message as "\xZZ".
            int hi = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                error = "\\x needs two hex digits";
                return false;
            }
            // For \x41 this is 4 * 16 + 1 = 65, the letter A. Any byte value can be written this
            // way, STX and zero included.
            out += static_cast<char>(hi * 16 + lo);
            // Skips the two digits; the loop's own ++i then moves to the character after them.
            i += 2;
            break;
        }
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 's':
            out += ' ';
            break;
        // A quote needs its escape only inside a quoted token; elsewhere it may also stand plain.
        case '\\':
        case '"':
            out += e;
            break;
        default:
            error = std::string("unknown escape \\") + e;
            return false;
        }
    }
    return true;
}

namespace {

// text CHARS: positions 1..24 of a frame, unchecked.
bool ParseTextLine(std::string_view body, std::string& frame, std::string& error) {
    std::string chars;
    // The length is checked after decoding, so \x02 counts as one character and not four.
    if (!Unescape(body, chars, error))
        return false;
    if (chars.empty()) {
        error = "text needs the frame's characters after STX";
        return false;
    }
    if (chars.size() > kFrameBody) {
        error = "text has " + std::to_string(chars.size()) + " characters; a frame holds " +
                std::to_string(kFrameBody) + " between STX and its end";
        return false;
    }
    // Shorter text is filled with blanks on the right, so the end character lands in the last
    // position and the frame keeps its fixed length.
    chars.resize(kFrameBody, ' ');
    frame = kStx + chars + kFrameEnd;
    return true;
}

// Fills the step from the text after the command; `lastFrame` is the latest frame step, if any.
// False with the refusal in `error`.
using CommandParser = bool (*)(std::string_view body, const ScriptStep* lastFrame, ScriptStep& step,
                               std::string& error);

// Returns false so that a parser can set its message and fail in one expression, after `||`.
bool Refuse(std::string& error, const char* what) {
    error = what;
    return false;
}

// The frame and text entries set just `bytes`: a new ScriptStep already has kind Frame and count
// 1. Each of the other commands, except repeat, must set its own kind.
const struct {
    std::string_view name;
    CommandParser parse;
} kCommands[] = {
    {"frame", [](std::string_view body, const ScriptStep*, ScriptStep& step,
                 std::string& error) { return ParseFrameLine(body, step.bytes, error); }},
    {"text", [](std::string_view body, const ScriptStep*, ScriptStep& step,
                std::string& error) { return ParseTextLine(body, step.bytes, error); }},
    {"garbage",
     [](std::string_view body, const ScriptStep*, ScriptStep& step, std::string& error) {
         step.kind = ScriptStep::Kind::Bytes;
         if (!Unescape(body, step.bytes, error))
             return false;
         // The step's bytes are tested after decoding, so a line with no bytes is refused instead
         // of giving a step that sends nothing.
         return !step.bytes.empty() || Refuse(error, "garbage needs the bytes to send");
     }},
    {"junk",
     [](std::string_view body, const ScriptStep*, ScriptStep& step, std::string& error) {
         step.kind = ScriptStep::Kind::Junk;
         return ParseCount(body, 1, 100000, step.count) ||
                Refuse(error, "junk needs a byte count from 1 to 100000");
     }},
    {"repeat",
     [](std::string_view body, const ScriptStep* lastFrame, ScriptStep& step, std::string& error) {
         if (!lastFrame)
             return Refuse(error, "repeat needs a frame or text line before it");
         // Copies the frame and leaves the kind at Frame, so this step becomes the latest frame
         // itself and a second repeat works on it. The count is on top of the original: a frame
         // line followed by "repeat 2" sends it three times.
         step.bytes = lastFrame->bytes;
         return ParseCount(body, 1, 1000000, step.count) ||
                Refuse(error, "repeat needs a count from 1 to 1000000");
     }},
    {"sleep",
     [](std::string_view body, const ScriptStep*, ScriptStep& step, std::string& error) {
         step.kind = ScriptStep::Kind::Sleep;
         // Zero is allowed and gives a step that asks for no wait.
         return ParseCount(body, 0, 3600000, step.ms) ||
                Refuse(error, "sleep needs milliseconds from 0 to 3600000");
     }},
    {"dump",
     [](std::string_view body, const ScriptStep*, ScriptStep& step, std::string& error) {
         step.kind = ScriptStep::Kind::Dump;
         return TrimSeparators(body).empty() || Refuse(error, "dump takes nothing after it");
     }},
};

// One line that holds a command (no blank before it, no line end).
bool ParseScriptLine(std::string_view line, const ScriptStep* lastFrame, ScriptStep& step,
                     std::string& error) {
    // The command ends at the first separator. A command that fills the whole line gets an empty
    // body, which its parser accepts or refuses.
    std::size_t split = 0;
    while (split < line.size() && !IsSeparator(line[split]))
        ++split;
    const std::string_view command = line.substr(0, split);
    // The body of text and garbage starts right after the one separating blank.
    const std::string_view body = split < line.size() ? line.substr(split + 1) : std::string_view{};
    // Names must match exactly, upper and lower case included.
    for (const auto& c : kCommands)
        if (c.name == command)
            return c.parse(body, lastFrame, step, error);
    error = "unknown command '" + std::string(command) +
            "' (expected frame, text, garbage, junk, repeat, sleep or dump)";
    return false;
}

// The next line from `pos` without its line end and leading blanks; false at the end.
bool NextLine(std::string_view text, std::size_t& pos, std::string_view& line) {
    // A line end at the very end of the text does not produce one more empty line. Empty lines in
    // between are returned, so the caller's line count stays in step with the file.
    if (pos >= text.size())
        return false;
    const std::size_t eol = text.find('\n', pos);
    line = text.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
    pos = eol == std::string_view::npos ? text.size() : eol + 1;
    // Drops the carriage return of a CR LF line end. Trailing blanks stay, because they may belong
    // to a text or garbage body.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    while (!line.empty() && IsSeparator(line.front()))
        line.remove_prefix(1);
    return true;
}

ParsedScript Refused(int line, std::string message) {
    // The steps are left empty, so a refused script cannot be played in part.
    return ParsedScript{{}, ScriptError{line, std::move(message)}};
}

} // namespace

ParsedScript ParseScript(std::string_view text) {
    ParsedScript result;
    // An index and not a pointer, since push_back may move the steps to new storage.
    std::optional<std::size_t> lastFrame; // index into result.steps
    bool sends = false;
    int lineNo = 0;
    std::size_t pos = 0;
    std::string_view line;
    while (NextLine(text, pos, line)) {
        // Counted before comments and empty lines are skipped, so messages give the line as an
        // editor shows it.
        ++lineNo;
        if (line.empty() || line.front() == '#')
            continue;
        ScriptStep step;
        step.line = lineNo;
        std::string error;
        // The pointer to the last frame is valid for this call alone; the new step is pushed after
        // the parser has finished with it.
        if (!ParseScriptLine(line, lastFrame ? &result.steps[*lastFrame] : nullptr, step, error))
            return Refused(lineNo, error);
        if (step.kind != ScriptStep::Kind::Sleep)
            sends = true;
        // The size before push_back is the index the step is about to get.
        if (step.kind == ScriptStep::Kind::Frame)
            lastFrame = result.steps.size();
        result.steps.push_back(std::move(step));
    }
    if (!sends)
        return Refused(0, "the script sends nothing (no frame, text, garbage, junk or dump line)");
    return result;
}

std::string_view ScriptFormatHelp() {
    // The view points at a string literal, so it stays valid for the whole run. The limits in this
    // text repeat those in kCommands and have to be changed together with them.
    return R"(Script file (--script FILE): one command a line, played in order; blank lines and
lines starting with # are ignored. A bad line stops kelo-meter with its line number
(exit status 2) before anything is sent.
  frame L VALUE UNIT [AUXVALUE AUXUNIT] [ac] [auxac]
        a checked frame: function letter A..T, value text (right-aligned to 6),
        unit as 4 characters prefix first, optional auxiliary value and unit; the
        words ac / auxac light the AC indicators. Quote fields with blanks:
          frame A " 230.1" " VAC" " 50.00" " Hz " ac
  text CHARS
        a frame given character by character: CHARS are positions 1..24 (after
        one blank; padded with blanks), STX and CR are added; not checked, so
        it can carry bad values:  text B  1,234 VDC
  garbage BYTES   BYTES (after one blank) sent as they are, nothing added
  junk N          N random junk bytes (1..100000)
  repeat N        the last frame or text line N more times (1..1000000)
  sleep MS        the line stays quiet MS milliseconds (0..3600000)
  dump            one dump frame (STX, 'Z', the memory image)
  Escapes in CHARS, BYTES and frame fields: \xHH \r \n \t \s (blank) \\ \"
)";
}

} // namespace kelosim
