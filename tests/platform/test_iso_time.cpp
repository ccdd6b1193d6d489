#include "platform/iso_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// POSIX zone names count hours west of UTC: "XYZ-02:30" is 2 h 30 min east.
TEST(IsoLocalTimeMs, MillisecondsAndTheOffsetOfTheZone) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    struct Case {
        const char* tz;
        long long ms;
        const char* text;
    };
    const Case cases[] = {
        {"UTC0", 1767225600123LL, "2026-01-01T00:00:00.123+00:00"},
        {"XYZ-02:30", 1767225600005LL, "2026-01-01T02:30:00.005+02:30"},
        {"ABC5", 1767225600999LL, "2025-12-31T19:00:00.999-05:00"},
        {"UTC0", -1LL, "1969-12-31T23:59:59.999+00:00"},
        // The offset in force at that moment, winter and summer time alike.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1797930307123LL, "2026-12-22T10:05:07.123+01:00"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 1782945000005LL, "2026-07-02T00:30:00.005+02:00"},
    };
    for (const Case& c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        const auto when = std::chrono::system_clock::time_point(std::chrono::milliseconds(c.ms));
        EXPECT_EQ(IsoLocalTimeMs(when), c.text) << c.tz << " " << c.ms;
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
