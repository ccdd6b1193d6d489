/*
 * Builds two texts from one logged sample: a JSON object and a line of InfluxDB's line protocol.
 * ReadingJson and ReadingPoint both split the sample's line with ReadLogLine, take the SI reading
 * from that same line and append piece by piece to one string. Texts of the meter pass through
 * Utf8 first; the escaping helpers after it expect UTF-8 and read stray bytes as Windows-1253. The
 * functions here keep no state between calls.
 */
#include "publish/reading_text.h"

#include "acquisition/log_line.h"
#include "acquisition/si_value.h"
#include "platform/iso_time.h"
#include "platform/text_codec.h"

#include <charconv>
#include <cmath>

namespace {

// Must come before any escaping: the pair C2 B5 is two characters in Windows-1253 but would pass
// for one UTF-8 character if AppendJsonString or ValidUtf8 saw it raw.
std::string Utf8(std::string_view bytes) {
    return Win1253ToUtf8(TrimmedField(bytes));
}

// The length of the UTF-8 sequence at the start of text, 0 when it is none.
std::size_t Utf8SequenceLength(std::string_view text) {
    // Byte 0 is read unchecked, so callers pass a text that is not empty.
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b = byte(0);
    if (b < 0x80)
        return 1;
    std::size_t n = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    // C0 and C1 could start only overlong forms. The narrowed second byte keeps out overlong forms
    // after E0 and F0, surrogates after ED and values above U+10FFFF after F4: ED A0 80 gives 0.
    if (b >= 0xC2 && b <= 0xDF)
        n = 2;
    else if (b >= 0xE0 && b <= 0xEF)
        n = 3, low = b == 0xE0 ? 0xA0 : 0x80, high = b == 0xED ? 0x9F : 0xBF;
    else if (b >= 0xF0 && b <= 0xF4)
        n = 4, low = b == 0xF0 ? 0x90 : 0x80, high = b == 0xF4 ? 0x8F : 0xBF;
    // The size test comes before byte(1), which a text cut after its first byte does not have.
    if (n == 0 || text.size() < n || byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    return n;
}

// The value text as shown, a plain decimal, or null.
std::string JsonNumber(std::string_view valueText) {
    // JSON has no leading zeros, which a damaged frame may hold ("001.23").
    const std::string plain = ShiftedDecimal(PlainNumberText(valueText), 0);
    return plain.empty() ? "null" : plain;
}

// Appends text as a JSON string: runs that need no escape go in one piece, and bytes that are
// not UTF-8 are read as Windows-1253, as ValidUtf8 reads them.
void AppendJsonString(std::string& out, std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    while (!text.empty()) {
        std::size_t run = 0;
        for (; run < text.size(); ++run) {
            const auto c = static_cast<unsigned char>(text[run]);
            if (c < 0x20 || c >= 0x7f || c == '"' || c == '\\')
                break;
        }
        out.append(text.substr(0, run));
        text.remove_prefix(run);
        if (text.empty())
            break;
        const auto c = static_cast<unsigned char>(text[0]);
        std::size_t n = 1;
        if (c >= 0x80) {
            n = Utf8SequenceLength(text);
            // The n = 1 inside the call also sets what remove_prefix drops below; left at 0, the
            // loop would not advance.
            if (n == 0)
                out += Win1253ToUtf8(text.substr(0, n = 1));
            else
                out.append(text.substr(0, n));
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c == '\n' || c == '\r' || c == '\t') {
            out += '\\';
            out += c == '\n' ? 'n' : c == '\r' ? 'r' : 't';
        } else {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        text.remove_prefix(n);
    }
    out += '"';
}

std::string JsonTags(const ReadingTags& tags) {
    std::string out = "{";
    for (const auto& [key, value] : tags) {
        if (out.size() > 1)
            out += ',';
        AppendJsonString(out, key);
        out += ':';
        AppendJsonString(out, value);
    }
    return out + "}";
}

} // namespace

std::optional<double> MeterNumber(std::string_view text) {
    const std::string plain = PlainNumberText(text);
    double value = 0;
    // from_chars ignores the locale, and the fixed format takes no exponent. Since end must reach
    // the end of the text, a number with something after it gives none rather than its first part.
    const auto [end, ec] =
        std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::fixed);
    if (plain.empty() || ec != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

std::string NumberText(double value) {
    char buf[32];
    // The shortest form of a double fits in 24 characters, so buf has room. Infinity and NaN,
    // which are no JSON numbers, come out as "0".
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc() || !std::isfinite(value))
        return "0";
    return std::string(buf, end);
}

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const std::size_t n = Utf8SequenceLength(text);
        // One byte goes at a time, so a good sequence right after a stray byte is still found: E1
        // 41 gives a Greek alpha and then 'A'.
        if (n == 0) {
            out += Win1253ToUtf8(text.substr(0, 1));
            text.remove_prefix(1);
        } else {
            out.append(text.substr(0, n));
            text.remove_prefix(n);
        }
    }
    return out;
}

std::string FieldString(std::string_view text) {
    std::string out = "\"";
    // Testing single bytes works because the bytes of longer UTF-8 sequences are 0x80 or above and
    // cannot match a quote or a backslash.
    for (char c : ValidUtf8(text)) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c == '\n' || c == '\r' ? ' ' : c;
    }
    return out + "\"";
}

std::string JsonString(std::string_view text) {
    std::string out;
    AppendJsonString(out, text);
    return out;
}

std::string EscapeTag(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\n' || c == '\r') {
            out += "\\ ";
            continue;
        }
        if (c == ',' || c == '=' || c == ' ')
            out += '\\';
        out += c;
    }
    if (!out.empty() && out.back() == '\\') {
        // An odd run of backslashes at the end would escape the separator that follows.
        std::size_t run = 0;
        for (auto it = out.rbegin(); it != out.rend() && *it == '\\'; ++it)
            ++run;
        // One backslash at the end becomes two, while two stay two.
        if (run % 2 == 1)
            out += '\\';
    }
    return out;
}

std::string ReadingJson(const LoggedSample& sample, std::string_view device, std::uint64_t seq,
                        const ReadingTags& tags) {
    const LogLineFields f = ReadLogLine(sample.line);
    const SiReading si = SiReadingOfLogLine(sample.line);
    // Empty stands for no SI value and becomes null below; an over-range sample gets null whatever
    // its line holds.
    const std::string siValue = sample.bOverRange ? std::string() : SiValueText(si);
    std::string out;
    out.reserve(400);
    out += "{\"time\":";
    AppendJsonString(out, IsoLocalTimeMs(sample.time));
    out += ",\"device\":";
    AppendJsonString(out, device);
    out += ",\"seq\":";
    out += std::to_string(seq);
    out += ",\"value\":";
    out += sample.bOverRange ? "null" : JsonNumber(sample.valueAsReceived);
    out += ",\"unit\":";
    AppendJsonString(out, Utf8(f.unit));
    out += ",\"aux_value\":";
    out += JsonNumber(f.auxValue);
    out += ",\"aux_unit\":";
    AppendJsonString(out, Utf8(f.auxUnit));
    out += ",\"function\":";
    AppendJsonString(out, Utf8(f.label));
    out += ",\"over_range\":";
    out += sample.bOverRange ? "true" : "false";
    out += ",\"si_value\":";
    out += siValue.empty() ? "null" : siValue;
    out += ",\"si_unit\":";
    AppendJsonString(out, si.unit);
    out += ",\"coupling\":";
    AppendJsonString(out, si.coupling);
    out += ",\"tags\":";
    out += JsonTags(tags);
    out += ",\"line\":";
    AppendJsonString(out, Win1253ToUtf8(sample.line));
    out += ",\"limit\":";
    AppendJsonString(out, sample.limit);
    out += '}';
    return out;
}

std::string ReadingPoint(const LoggedSample& sample, std::string_view device,
                         const ReadingTags& tags) {
    const LogLineFields f = ReadLogLine(sample.line);
    const SiReading si = SiReadingOfLogLine(sample.line);
    std::string out = "dmm";
    auto tag = [&out](std::string_view key, const std::string& value) {
        // The line protocol has no empty tag values, so the key has to go as well.
        if (value.empty())
            return;
        out += ',';
        out += EscapeTag(key);
        out += '=';
        out += EscapeTag(ValidUtf8(value));
    };
    tag("device", std::string(device));
    tag("function", Utf8(f.label));
    tag("si_unit", si.unit);
    tag("coupling", si.coupling);
    tag("limit", std::string(sample.limit));
    // ParseTag refuses the names written above, so tags that came through it cannot repeat one of
    // them.
    for (const auto& [key, value] : tags)
        tag(key, value);
    out += ' ';
    auto field = [&out](std::string_view key, const std::string& value) {
        // A written field leaves a comma behind it, which works only because over_range follows
        // last and without a condition.
        if (value.empty())
            return;
        out += key;
        out += '=';
        out += value;
        out += ',';
    };
    if (!sample.bOverRange) {
        field("value", PlainNumberText(sample.valueAsReceived));
        field("si_value", SiValueText(si));
    }
    // FieldString gives at least its two quotes, so unit is written even when its text is empty.
    field("unit", FieldString(Utf8(f.unit)));
    if (const std::string aux = PlainNumberText(f.auxValue); !aux.empty()) {
        field("aux", aux);
        field("aux_unit", FieldString(Utf8(f.auxUnit)));
    }
    out += "over_range=";
    out += sample.bOverRange ? "true" : "false";
    out += ' ';
    // Nanoseconds are the line protocol's default precision; another unit would need a precision
    // setting on the receiving side.
    out += std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(sample.time.time_since_epoch())
            .count());
    return out;
}
