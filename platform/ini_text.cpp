#include "platform/ini_text.h"

#include "platform/blank_text.h"

#include <cstddef>

namespace ini {

namespace {

enum class Kind { Blank, Comment, Section, Key, Other };

struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;  // end of the content, before "\r\n", "\r" or "\n"
    std::size_t next = 0; // start of the next line
    Kind kind = Kind::Blank;
    std::string_view name;      // the section's or the key's, trimmed
    std::size_t valueBegin = 0; // a key's value, from its first non-blank byte
    bool closedSection = true;  // a section line has its ']'
    bool hasNul = false;
};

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

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Where the first line starts: after the byte-order mark that Windows editors put first.
std::size_t FirstLine(std::string_view text) {
    return text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
}

// The line that starts at `at`. Lines end in "\r\n", "\n" or a carriage return alone (old
// Mac editors), in any mix. A line with a NUL in it is damage and means nothing.
Line ReadLine(std::string_view text, std::size_t at) {
    Line line;
    line.begin = at;
    const std::size_t stop = text.find_first_of("\r\n", at);
    line.end = stop == std::string_view::npos ? text.size() : stop;
    line.next = line.end;
    if (line.next < text.size())
        line.next += text.substr(line.next, 2) == "\r\n" ? 2 : 1;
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
    for (std::size_t at = FirstLine(text); at < text.size();) {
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

// A key's value, trimmed, without one pair of double quotes around it.
std::string_view ValueOf(std::string_view text, const Line& line) {
    std::string_view value = Trim(text.substr(line.valueBegin, line.end - line.valueBegin));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        value = value.substr(1, value.size() - 2);
    return value;
}

std::string Encode(std::string_view value) {
    const bool quote =
        !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                           (value.size() >= 2 && value.front() == '"' && value.back() == '"'));
    return quote ? "\"" + std::string(value) + "\"" : std::string(value);
}

// The file's own line end: the one most of its lines end with, the first of those seen on a
// tie; "\n" for a file of one line.
std::string_view LineEnd(std::string_view text) {
    constexpr std::string_view kEnds[] = {"\r\n", "\r", "\n"};
    int count[3] = {0, 0, 0};
    int first[3] = {-1, -1, -1};
    int seen = 0;
    for (std::size_t at = FirstLine(text); at < text.size();) {
        const Line line = ReadLine(text, at);
        at = line.next;
        const std::string_view end = text.substr(line.end, line.next - line.end);
        for (int i = 0; i < 3; ++i)
            if (end == kEnds[i] && count[i]++ == 0)
                first[i] = seen++;
    }
    int best = -1;
    for (int i = 0; i < 3; ++i)
        if (count[i] > 0 && (best < 0 || count[i] > count[best] ||
                             (count[i] == count[best] && first[i] < first[best])))
            best = i;
    return best < 0 ? "\n" : kEnds[best];
}

// What must follow the line that ends at `next` before a new line can: nothing when it has its
// end, the file's line end when it is a last line without one. A carriage return that ends the
// file is taken for a "\r\n" cut short, unless the file ends its lines that way.
std::string_view Ending(std::string_view text, std::size_t next, std::string_view eol) {
    if (next <= FirstLine(text) || text[next - 1] == '\n')
        return "";
    if (text[next - 1] == '\r')
        return next < text.size() || eol == "\r" ? "" : "\n";
    return eol;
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
    return std::string(ValueOf(text, *line));
}

bool HoldsValue(std::string_view text, std::string_view key) {
    return Walk(text, {},
                [&](const Line& line, bool) {
                    return line.kind == Kind::Key && SameName(line.name, key) &&
                           !ValueOf(text, line).empty();
                })
        .has_value();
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
    for (std::size_t at = FirstLine(text); at < text.size();) {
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
    const std::string_view eol = LineEnd(text);
    const std::string entry = std::string(key) + "=" + Encode(value) + std::string(eol);
    const std::size_t split = after ? after->next : text.size();
    out.append(text.substr(0, split));
    out += Ending(text, split, eol);
    if (!after) {
        if (out.size() > FirstLine(text))
            out += eol;
        out += "[" + std::string(section) + "]" + std::string(eol);
    }
    out += entry;
    out.append(text.substr(split));
    return out;
}

} // namespace ini
