#pragma once

// Recordings and log files written the way the program writes them, for the viewer's tests.

#include "viewer/civil_time.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace viewer_test {

// 2026-12-22 00:00:00 at +01:00, in seconds since 1970.
inline double Midnight() {
    return double(viewer::DaysFromCivil({2026, 12, 22})) * 86400 - 3600;
}

// "2026-12-22T09:05:07.125+01:00" of seconds since 1970, at +01:00.
inline std::string IsoText(double t) {
    const double local = t + 3600;
    const auto day = static_cast<long long>(std::floor(local / 86400));
    const long long ms = std::llround((local - double(day) * 86400) * 1000);
    char buf[64];
    const viewer::CivilDate d = viewer::CivilFromDays(day);
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02lld:%02lld:%02lld.%03lld+01:00", d.year,
                  d.month, d.day, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return buf;
}

inline std::string kHeader = "time,value,unit,aux_value,aux_unit,function,over_range\n";

// One row as a recording holds it: value text, unit and function as the meter showed them.
inline std::string Row(double t, const std::string& value, const std::string& unit = "Vdc",
                       const std::string& function = "DCV", bool over = false) {
    return IsoText(t) + "," + (over ? "" : value) + "," + unit + ",,," + function + "," +
           (over ? "1" : "0") + "\n";
}

// A 68-byte record of a log file: a log line of clock, value, unit and label.
inline std::string Record(const std::string& clock, const std::string& value,
                          const std::string& unit = " Vdc", const std::string& label = "DCV") {
    std::string line = " " + clock + "      " + value + unit;
    line.resize(41, ' ');
    line += label;
    line.resize(61, ' ');
    line += value;
    line.resize(67, ' ');
    return line + "\n";
}

} // namespace viewer_test

#include <fstream>
#include <functional>

namespace viewer_test {

// A recording of n rows 0.25 s apart from 09:00 of Midnight()'s day; value(i) gives the
// value text and unit of row i.
inline void WriteRun(const std::string& path, std::size_t n,
                     const std::function<std::pair<std::string, std::string>(std::size_t)>& value,
                     double interval = 0.25) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::string text = kHeader;
    const double start = Midnight() + 9 * 3600;
    for (std::size_t i = 0; i < n; ++i) {
        const auto [v, unit] = value(i);
        text += Row(start + double(i) * interval, v, unit);
        if (text.size() > (1u << 20)) {
            out << text;
            text.clear();
        }
    }
    out << text;
}

} // namespace viewer_test
