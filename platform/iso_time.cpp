#include "platform/iso_time.h"

#include "platform/tick_path.h"

#include <ctime>

namespace {

// Fills the buffer from the right, so short values get leading zeros and digits beyond the width
// are dropped. The value must not be negative and the width must not exceed 8.
void Digits(std::string& out, long value, int width) {
    char buf[8];
    for (int i = width - 1; i >= 0; --i) {
        buf[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
    out.append(buf, static_cast<std::size_t>(width));
}

} // namespace

KELO_TICK bool LocalTimeOf(std::time_t seconds, std::tm& out) {
    // The zone as tzset() last set it: a new TZ is a new zone even within the same second.
    struct Kept {
        std::time_t seconds = 0;
        const char* names[2] = {nullptr, nullptr};
        long west = 0;
        std::tm local{};
        bool valid = false;
    };
    thread_local Kept kept;
    if (!kept.valid || kept.seconds != seconds || kept.names[0] != tzname[0] ||
        kept.names[1] != tzname[1] || kept.west != timezone) {
        kept.valid = localtime_r(&seconds, &kept.local) != nullptr;
        kept.seconds = seconds;
        kept.names[0] = tzname[0];
        kept.names[1] = tzname[1];
        kept.west = timezone;
    }
    out = kept.local;
    return kept.valid;
}

std::string IsoLocalTimeMs(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    // Floor, not truncation: a time before 1970 keeps its second and a positive millisecond.
    const auto ms = floor<milliseconds>(when);
    const std::time_t seconds = system_clock::to_time_t(floor<std::chrono::seconds>(ms));
    const long milli = static_cast<long>((ms - floor<std::chrono::seconds>(ms)).count());
    std::tm t{};
    LocalTimeOf(seconds, t);
    std::string out;
    out.reserve(29);
    const long year = t.tm_year + 1900L;
    Digits(out, year < 0 ? 0 : year % 10000, 4);
    out += '-';
    Digits(out, t.tm_mon + 1, 2);
    out += '-';
    Digits(out, t.tm_mday, 2);
    out += 'T';
    Digits(out, t.tm_hour, 2);
    out += ':';
    Digits(out, t.tm_min, 2);
    out += ':';
    Digits(out, t.tm_sec, 2);
    out += '.';
    Digits(out, milli, 3);
    long offset = t.tm_gmtoff / 60; // minutes east of UTC
    out += offset < 0 ? '-' : '+';
    if (offset < 0)
        offset = -offset;
    Digits(out, offset / 60 % 100, 2);
    out += ':';
    Digits(out, offset % 60, 2);
    return out;
}
