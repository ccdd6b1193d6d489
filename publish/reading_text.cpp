#include "publish/reading_text.h"

#include "acquisition/log_line.h"
#include "platform/iso_time.h"
#include "platform/text_codec.h"

#include <charconv>
#include <cmath>

namespace {

std::string Utf8(std::string_view bytes) {
    return Win1253ToUtf8(TrimmedField(bytes));
}

} // namespace

std::optional<double> MeterNumber(std::string_view text) {
    const std::string plain = PlainNumberText(text);
    double value = 0;
    const auto [end, ec] =
        std::from_chars(plain.data(), plain.data() + plain.size(), value, std::chars_format::fixed);
    if (plain.empty() || ec != std::errc() || end != plain.data() + plain.size())
        return std::nullopt;
    return value;
}

std::string NumberText(double value) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    if (ec != std::errc() || !std::isfinite(value))
        return "0";
    return std::string(buf, end);
}

std::string JsonString(std::string_view text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    return out + "\"";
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
        if (run % 2 == 1)
            out += '\\';
    }
    return out;
}

std::string ReadingJson(const LoggedSample& sample, std::string_view device, std::uint64_t seq) {
    const LogLineFields f = ReadLogLine(sample.line);
    const std::optional<double> value =
        sample.bOverRange ? std::nullopt : MeterNumber(sample.valueAsReceived);
    const std::optional<double> aux = MeterNumber(f.auxValue);
    std::string out;
    out.reserve(320);
    out += "{\"time\":";
    out += JsonString(IsoLocalTimeMs(sample.time));
    out += ",\"device\":";
    out += JsonString(device);
    out += ",\"seq\":";
    out += std::to_string(seq);
    out += ",\"value\":";
    out += value ? NumberText(*value) : "null";
    out += ",\"unit\":";
    out += JsonString(Utf8(f.unit));
    out += ",\"aux_value\":";
    out += aux ? NumberText(*aux) : "null";
    out += ",\"aux_unit\":";
    out += JsonString(Utf8(f.auxUnit));
    out += ",\"function\":";
    out += JsonString(Utf8(f.label));
    out += ",\"over_range\":";
    out += sample.bOverRange ? "true" : "false";
    out += ",\"line\":";
    out += JsonString(Win1253ToUtf8(sample.line));
    out += ",\"limit\":";
    out += JsonString(sample.limit);
    out += '}';
    return out;
}

std::string ReadingPoint(const LoggedSample& sample, std::string_view device) {
    const LogLineFields f = ReadLogLine(sample.line);
    std::string out = "dmm";
    auto tag = [&out](const char* key, const std::string& value) {
        if (value.empty())
            return;
        out += ',';
        out += key;
        out += '=';
        out += EscapeTag(value);
    };
    tag("device", std::string(device));
    tag("function", Utf8(f.label));
    tag("unit", Utf8(f.unit));
    const std::optional<double> aux = MeterNumber(f.auxValue);
    if (aux)
        tag("aux_unit", Utf8(f.auxUnit));
    tag("limit", std::string(sample.limit));
    out += ' ';
    if (!sample.bOverRange) {
        if (const std::optional<double> value = MeterNumber(sample.valueAsReceived)) {
            out += "value=";
            out += NumberText(*value);
            out += ',';
        }
    }
    if (aux) {
        out += "aux=";
        out += NumberText(*aux);
        out += ',';
    }
    out += "over_range=";
    out += sample.bOverRange ? "true" : "false";
    out += ' ';
    out += std::to_string(
        std::chrono::duration_cast<std::chrono::nanoseconds>(sample.time.time_since_epoch())
            .count());
    return out;
}
