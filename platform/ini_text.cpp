#include "platform/ini_text.h"

#include <cstddef>

namespace ini {

namespace {

enum class Kind { Blank, Comment, Section, Key, Other };

struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;  // end of the content, before "\r\n" or "\n"
    std::size_t next = 0; // start of the next line
    Kind kind = Kind::Blank;
    std::string_view name;      // the section's or the key's, trimmed
    std::size_t valueBegin = 0; // a key's value, from its first non-blank byte
    bool closedSection = true;  // a section line has its ']'
    bool hasNul = false;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

// The line that starts at `at`; a line with a NUL in it is damage and means nothing.
Line ReadLine(std::string_view text, std::size_t at) {
    Line line;
    line.begin = at;
    const std::size_t lf = text.find('\n', at);
    line.next = lf == std::string_view::npos ? text.size() : lf + 1;
    line.end = lf == std::string_view::npos ? text.size() : lf;
    if (line.end > at && text[line.end - 1] == '\r')
        --line.end;
    const std::string_view content = text.substr(at, line.end - at);
    if (content.find('\0') != std::string_view::npos) {
        line.hasNul = true;
        line.kind = Kind::Other;
        return line;
    }
    const std::string_view trimmed = Trim(content);
    if (trimmed.empty()) {
        line.kind = Kind::Blank;
    } else if (trimmed.front() == ';') {
        line.kind = Kind::Comment;
    } else if (trimmed.front() == '[') {
        line.kind = Kind::Section;
        const std::size_t close = trimmed.find(']');
        line.closedSection = close != std::string_view::npos;
        line.name = Trim(trimmed.substr(1, line.closedSection ? close - 1 : trimmed.size()));
    } else if (const std::size_t eq = content.find('=');
               eq != std::string_view::npos && !Trim(content.substr(0, eq)).empty()) {
        line.kind = Kind::Key;
        line.name = Trim(content.substr(0, eq));
        line.valueBegin = at + eq + 1;
        while (line.valueBegin < line.end && IsBlank(text[line.valueBegin]))
            ++line.valueBegin;
    } else {
        line.kind = Kind::Other;
    }
    return line;
}

// Calls f(line, inSection) for each line until f returns true; returns that line.
template <typename F>
std::optional<Line> Walk(std::string_view text, std::string_view section, F f) {
    bool inSection = false;
    for (std::size_t at = 0; at < text.size();) {
        const Line line = ReadLine(text, at);
        if (line.kind == Kind::Section)
            inSection = SameName(line.name, section);
        if (f(line, inSection))
            return line;
        at = line.next;
    }
    return std::nullopt;
}

std::optional<Line> FindKey(std::string_view text, std::string_view section, std::string_view key) {
    return Walk(text, section, [&](const Line& line, bool inSection) {
        return inSection && line.kind == Kind::Key && SameName(line.name, key);
    });
}

std::string Encode(std::string_view value) {
    const bool quote =
        !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                           (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
    return quote ? "\"" + std::string(value) + "\"" : std::string(value);
}

// A new line ends the way the line before it does, or, after a last line without an end, the
// way the file's first line does.
std::string_view LineEnd(std::string_view text, std::size_t before) {
    const std::size_t lf = before > 0 && text[before - 1] == '\n' ? before - 1 : text.find('\n');
    return lf != std::string_view::npos && lf > 0 && text[lf - 1] == '\r' ? "\r\n" : "\n";
}

// What ends a last line that has no line feed, before something is added after it: a carriage
// return there already counts as the end of its value.
std::string_view Ending(std::string_view before, std::string_view eol) {
    if (before.empty() || before.back() == '\n')
        return "";
    return before.back() == '\r' ? "\n" : eol;
}

} // namespace

std::string Damage(std::string_view text) {
    int number = 0;
    std::string why;
    Walk(text, {}, [&](const Line& line, bool) {
        ++number;
        if (line.hasNul)
            why = "it holds a NUL byte in line " + std::to_string(number) + ".";
        else if (line.kind == Kind::Section && !line.closedSection)
            why = "line " + std::to_string(number) + " opens a section without closing it.";
        return !why.empty();
    });
    return why;
}

std::optional<std::string> Get(std::string_view text, std::string_view section,
                               std::string_view key) {
    const std::optional<Line> line = FindKey(text, section, key);
    if (!line)
        return std::nullopt;
    std::string_view value = Trim(text.substr(line->valueBegin, line->end - line->valueBegin));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

bool Storable(std::string_view value) {
    return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string Set(std::string_view text, std::string_view section, std::string_view key,
                std::string_view value) {
    std::string out;
    if (const std::optional<Line> line = FindKey(text, section, key)) {
        out.reserve(text.size() + value.size() + 2);
        out.append(text.substr(0, line->valueBegin));
        out += Encode(value);
        out.append(text.substr(line->end));
        return out;
    }

    // After the last key of the first section of that name, or else after its header.
    std::optional<Line> after;
    for (std::size_t at = 0; at < text.size();) {
        const Line line = ReadLine(text, at);
        at = line.next;
        if (line.kind == Kind::Section) {
            if (after)
                break;
            if (SameName(line.name, section))
                after = line;
        } else if (after && line.kind == Kind::Key) {
            after = line;
        }
    }
    const std::string_view eol = LineEnd(text, after ? after->next : text.size());
    const std::string entry = std::string(key) + "=" + Encode(value) + std::string(eol);
    if (after) {
        out.append(text.substr(0, after->next));
        out += Ending(out, eol);
        out += entry;
        out.append(text.substr(after->next));
        return out;
    }

    out.assign(text);
    out += Ending(out, eol);
    if (!out.empty())
        out += eol;
    out += "[" + std::string(section) + "]" + std::string(eol) + entry;
    return out;
}

} // namespace ini
