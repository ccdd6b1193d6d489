#include "platform/echo_text.h"

namespace {

bool StartsCharacter(unsigned char byte) {
    return (byte & 0xC0) != 0x80;
}

} // namespace

std::string EchoText(std::string_view word, std::size_t limit) {
    constexpr std::string_view kCut = "...";
    std::size_t characters = 0;
    for (const char c : word)
        characters += StartsCharacter(static_cast<unsigned char>(c)) ? 1 : 0;
    // What fits before the mark, ending before the character that would pass the limit.
    const std::size_t keep = characters <= limit   ? characters
                             : limit > kCut.size() ? limit - kCut.size()
                                                   : 0;
    std::string out;
    std::size_t seen = 0;
    for (const char c : word) {
        const auto byte = static_cast<unsigned char>(c);
        if (StartsCharacter(byte) && seen++ == keep)
            break;
        out += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    if (characters > limit)
        out += kCut;
    return out;
}
