#pragma once

// Logged samples made as the tick makes them: a frame decoded, labelled and composed.

#include "acquisition/decode_frame.h"
#include "acquisition/function_table.h"
#include "acquisition/log_line.h"
#include "acquisition/logged_sample.h"
#include "tests/support/frames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

struct MadeSample {
    std::string line;
    std::string received;
    bool bOverRange = false;
    std::chrono::system_clock::time_point time;
    // Views into this object: made afresh, so that a copy never views a dead one.
    LoggedSample sample() const {
        LoggedSample s;
        s.line = line;
        s.valueAsReceived = received;
        s.bOverRange = bOverRange;
        s.time = time;
        return s;
    }
};

inline void MakeSample(MadeSample& out, const std::string& frame,
                       std::chrono::system_clock::time_point when) {
    MeterReading reading;
    DecodedExtras extras;
    std::int32_t due = 1;
    ASSERT_EQ(DecodeFrame(frame, reading, due, extras), DecodeResult::Due) << frame;
    const FunctionResult fr = HandleFunction(reading, extras);
    out.line = ComposeLogLine(reading, fr, extras, "14:05:09");
    out.received = extras.szValueAsReceived.data();
    out.bOverRange = fr.bOverRange;
    out.time = when;
}

// A DCV sample of the value text, right-aligned in its six places as the meter sends it, at a
// time in ms since the epoch. " 3.999" is over range.
inline MadeSample DcvSample(const std::string& value, long long msSinceEpoch) {
    MadeSample s;
    MakeSample(s, MakeFrame('B', std::string(value.size() < 6 ? 6 - value.size() : 0, ' ') + value),
               std::chrono::system_clock::time_point(std::chrono::milliseconds(msSinceEpoch)));
    return s;
}
