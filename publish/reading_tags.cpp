/*
 * Turns KEY=VALUE texts into an ordered list of tags and back. ParseTagList cuts a text at its
 * commas and hands each piece to ParseTag, which checks it; SetTag then stores it so that a key
 * stands in the list once. WithBench puts the host name in front of a list that has no bench.
 */
#include "publish/reading_tags.h"

#include <algorithm>
#include <array>
#include <unistd.h>

namespace {

constexpr std::array<std::string_view, 6> kOwnKeys = {"device", "function", "si_unit",
                                                      "limit",  "coupling", "unit"};

// Plain ranges instead of isalnum, whose answer hangs on the locale and which is undefined for
// negative chars.
bool IsKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

} // namespace

bool ParseTag(std::string_view text, std::pair<std::string, std::string>& out, std::string& error) {
    // The first '=' splits, so a value may hold more of them: "a=b=c" gives key "a" and value
    // "b=c".
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos || eq == 0) {
        error = "a tag is KEY=VALUE, not '" + std::string(text) + "'";
        return false;
    }
    const std::string_view key = text.substr(0, eq);
    const std::string_view value = text.substr(eq + 1);
    if (!std::all_of(key.begin(), key.end(), IsKeyChar)) {
        error =
            "a tag's key holds letters, digits, '_', '-' and '.' only: '" + std::string(key) + "'";
        return false;
    }
    if (std::find(kOwnKeys.begin(), kOwnKeys.end(), key) != kOwnKeys.end()) {
        error = "every reading has a tag '" + std::string(key) + "' of its own";
        return false;
    }
    if (value.empty() || value.find_first_of("\r\n") != std::string_view::npos) {
        error = "the tag '" + std::string(key) + "' needs a value on one line";
        return false;
    }
    out = {std::string(key), std::string(value)};
    return true;
}

bool ParseTagList(std::string_view text, ReadingTags& out, std::string& error) {
    out.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        // With no further comma find gives npos, which min turns into the end of the text; at then
        // lands past the end and the loop stops.
        const std::size_t end = std::min(text.find(',', at), text.size());
        std::string_view item = text.substr(at, end - at);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (!item.empty()) {
            std::pair<std::string, std::string> tag;
            // On a bad item out keeps the tags before it, so a caller must look at the result
            // first.
            if (!ParseTag(item, tag, error))
                return false;
            SetTag(out, std::move(tag.first), std::move(tag.second));
        }
        at = end + 1;
    }
    return true;
}

std::string TagListText(const ReadingTags& tags) {
    std::string out;
    for (const auto& [key, value] : tags) {
        if (!out.empty())
            out += ", ";
        out += key + "=" + value;
    }
    return out;
}

void SetTag(ReadingTags& tags, std::string key, std::string value) {
    const auto it = std::find_if(tags.begin(), tags.end(),
                                 [&key](const auto& tag) { return tag.first == key; });
    if (it != tags.end())
        it->second = std::move(value);
    else
        tags.emplace_back(std::move(key), std::move(value));
}

ReadingTags WithBench(ReadingTags tags) {
    const bool has =
        std::any_of(tags.begin(), tags.end(), [](const auto& tag) { return tag.first == "bench"; });
    const std::string host = HostName();
    if (!has && !host.empty())
        tags.insert(tags.begin(), {"bench", host});
    return tags;
}

std::string HostName() {
    // gethostname may leave a cut name without its terminator, so the last byte is held back and
    // stays zero.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}
