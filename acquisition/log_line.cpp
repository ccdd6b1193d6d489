/*
 * Writes a reading as a line of fixed columns, reads such lines back, and remembers what was last
 * logged. ComposeLogLine lays the fields end to end, so the columns that ReadLogLine cuts out
 * follow from the widths written there and must change with them. TrimmedField and PlainNumberText
 * then turn a cut field into text that can be compared or parsed. LastLogged is the only state
 * kept between readings.
 */
#include "acquisition/log_line.h"

#include "platform/iso_time.h"
#include "platform/tick_path.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

KELO_TICK void PutTwoDigits(char* out, int n) {
    // The clamp keeps both characters digits: 100 is written as 99 and -1 as 00.
    n = std::clamp(n, 0, 99);
    out[0] = static_cast<char>('0' + n / 10);
    out[1] = static_cast<char>('0' + n % 10);
}

// A field's text cut or padded with blanks to its width, at out; returns the field's end. Byte
// by byte: the fields are short, and a tick's line is then made without a call.
KELO_TICK char* PutFixed(char* out, std::string_view text, std::size_t width) {
    const std::size_t n = std::min(text.size(), width);
    for (std::size_t i = 0; i < n; ++i)
        *out++ = text[i];
    for (std::size_t i = n; i < width; ++i)
        *out++ = ' ';
    return out;
}

} // namespace

KELO_TICK std::string ClockText(const std::tm& t) {
    char text[] = "00:00:00";
    PutTwoDigits(text, t.tm_hour);
    PutTwoDigits(text + 3, t.tm_min);
    PutTwoDigits(text + 6, t.tm_sec);
    return std::string(text, 8);
}

KELO_TICK std::string LocalClockText(std::time_t time) {
    std::tm t{};
    // The fallback keeps the clock's shape, so a line made with it still passes IsLogLine.
    if (!LocalTimeOf(time, t))
        return "00:00:00";
    return ClockText(t);
}

std::string ComposeLogLine(MeterReading& r, const FunctionResult& function,
                           const DecodedExtras& extras, std::string_view clock) {
    std::string line;
    ComposeLogLine(r, function, extras, clock, line);
    return line;
}

KELO_TICK void ComposeLogLine(MeterReading& r, const FunctionResult& function,
                              const DecodedExtras& extras, std::string_view clock,
                              std::string& line) {
    // Four bytes are copied so that the closing NUL goes in too; FieldView stops there.
    std::memcpy(r.m_szAcMark.data(), "   ", 4);
    std::memcpy(r.m_szAuxAcMark.data(), "   ", 4);

    // Starts uninitialised, so the widths below must add up to exactly 67. They also fix the
    // columns: 1+8+2+3+1 puts the value at 15, where kValueField expects it.
    std::array<char, kLogLineLength> bytes;
    char* out = PutFixed(bytes.data(), " ", 1);
    out = PutFixed(out, clock, 8);
    out = PutFixed(out, "  ", 2);
    out = PutFixed(out, FieldView(r.m_szAcMark), 3);
    out = PutFixed(out, " ", 1);
    // A logic reading keeps its own text here even when the over-range flag is set.
    out = PutFixed(out, function.bOverRange && !function.bLogic ? " OVER " : FieldView(r.m_szValue),
                   6);
    out = PutFixed(out, FieldView(r.m_szUnit), 4);
    out = PutFixed(out, " ", 1);
    out = PutFixed(out, FieldView(r.m_szAuxAcMark), 3);
    out = PutFixed(out, " ", 1);
    out = PutFixed(out, FieldView(r.m_szAuxValue), 6);
    out = PutFixed(out, FieldView(r.m_szAuxUnit), 4);
    out = PutFixed(out, " ", 1);
    out = PutFixed(out, function.label, 20);
    // The last field keeps the number when " OVER " stands in the value column. For logic it takes
    // the text saved before a state word replaced it.
    PutFixed(out, function.bLogic ? FieldView(extras.szValueAsReceived) : FieldView(r.m_szValue),
             6);
    // This covers the label as well, which is why LimitRowOfLabel turns the sign back into 'u'.
    std::replace(bytes.begin(), bytes.end(), 'u', kMicroSign);
    line.assign(bytes.data(), bytes.size());
}

KELO_TICK LogLineFields ReadLogLine(std::string_view line) {
    const auto field = [line](std::size_t pos, std::size_t width) {
        // substr shortens a width that runs past the end but throws for a start beyond it, hence
        // the test.
        return pos < line.size() ? line.substr(pos, width) : std::string_view{};
    };
    LogLineFields f;
    f.time = field(logline::kTime, 8);
    f.valueField = field(logline::kValueField, 6);
    f.unit = field(logline::kUnit, 4);
    f.auxValue = field(logline::kAuxValue, 6);
    f.auxUnit = field(logline::kAuxUnit, 4);
    f.label = field(logline::kLabel, 20);
    f.valueText = field(logline::kValueText, 6);
    return f;
}

std::string_view TrimmedField(std::string_view field) {
    while (!field.empty() && (field.front() == ' ' || field.front() == '\0'))
        field.remove_prefix(1);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\0'))
        field.remove_suffix(1);
    return field;
}

std::string PlainNumberText(std::string_view valueText) {
    std::string_view text = TrimmedField(valueText);
    std::string out;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        if (text.front() == '-')
            out = "-";
        text.remove_prefix(1);
    }
    const auto digits =
        std::count_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto points = std::count(text.begin(), text.end(), '.');
    // Digits and points must account for every character, so "1e5" or a blank after the sign gives
    // an empty result. The test for no digits also keeps front() below off an empty text, as after
    // a lone "-".
    if (digits == 0 || points > 1 || digits + points != static_cast<std::ptrdiff_t>(text.size()))
        return {};
    if (text.front() == '.')
        out += '0';
    out += text;
    if (out.back() == '.')
        out.pop_back();
    return out;
}

bool IsLogLine(std::string_view line) {
    constexpr std::string_view kShape = " 00:00:00"; // 0 stands for any digit
    if (line.size() < kShape.size())
        return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        // Only the shape is checked, not the range: " 99:99:99" passes, and whatever follows the
        // time is ignored.
        if (kShape[i] == '0' ? !digit : line[i] != kShape[i])
            return false;
    }
    return true;
}

// A difference is stored at once, so a second call with the same reading returns false; call it
// once for each reading. When the prefix goes from blank to 'm', the first such reading returns
// true and the next one false.
KELO_TICK bool LastLogged::StartsNewLog(const MeterReading& r, int nRangeCode) {
    if (nRangeCode == m_nLastRangeCode && r.m_chFunction == m_chLastFunction &&
        r.m_szUnit[0] == m_chLastPrefix && r.m_szUnit[1] == m_chLastUnit)
        return false;
    m_nLastRangeCode = nRangeCode;
    m_chLastFunction = r.m_chFunction;
    m_chLastPrefix = r.m_szUnit[0];
    m_chLastUnit = r.m_szUnit[1];
    return true;
}

// Puts back the values the struct starts with. No function letter equals 0, so the next reading
// that has one starts a new log.
void LastLogged::ForgetLastLogged() {
    m_chLastFunction = 0;
    m_chLastPrefix = ' ';
    m_chLastUnit = ' ';
    m_nLastRangeCode = 0;
}
