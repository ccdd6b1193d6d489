#pragma once

#include "acquisition/decode_frame.h"
#include "acquisition/function_table.h"

#include <gtest/gtest.h>

#include <string>

// A frame decoded as a due sample and labelled, as the tick has it before the LogLine.
struct LabelledReading {
    MeterReading reading;
    DecodedExtras extras;
    FunctionResult function;
};

inline void DecodeAndLabel(LabelledReading& l, const std::string& frame) {
    std::int32_t due = 1;
    const DecodeResult result = DecodeFrame(frame, l.reading, due, l.extras);
    ASSERT_EQ(result, DecodeResult::Due) << frame;
    l.function = HandleFunction(l.reading, l.extras);
}

inline LabelledReading Labelled(const std::string& frame) {
    LabelledReading l;
    DecodeAndLabel(l, frame);
    return l;
}
