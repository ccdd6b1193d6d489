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

// The kept second answers as localtime_r does: asked again, after another second, and after
// the zone changed within the same second.
TEST(LocalTimeOf, AgreesWithTheSystemAcrossSecondsAndZones) {
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    const std::time_t seconds[] = {1767225600, 1767225600, -1, 1767225601, 1767225600};
    for (const char* tz : {"UTC0", "XYZ-02:30", "ABC5", "CET-1CEST,M3.5.0,M10.5.0/3", "UTC0"}) {
        setenv("TZ", tz, 1);
        tzset();
        for (std::time_t t : seconds) {
            std::tm want{};
            ASSERT_NE(localtime_r(&t, &want), nullptr);
            std::tm got{};
            ASSERT_TRUE(LocalTimeOf(t, got)) << tz << " " << t;
            EXPECT_EQ(std::mktime(&got), t) << tz << " " << t;
            EXPECT_EQ(got.tm_hour, want.tm_hour) << tz << " " << t;
            EXPECT_EQ(got.tm_min, want.tm_min) << tz << " " << t;
            EXPECT_EQ(got.tm_gmtoff, want.tm_gmtoff) << tz << " " << t;
        }
    }
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
