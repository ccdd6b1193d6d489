#pragma once

#include "acquisition/meter_reading.h"

#include <cstdint>
#include <string>

enum class DecodeResult {
    Rejected, // a value character outside blank, sign, point and digits: dropped silently
    NotDue,   // fields updated, but no sample is due: nothing to show or log
    Due,      // fields, value, scaled value and auxiliary value filled in; m_bSampleDue cleared
};

// Splits the frame text the receiver handed over into the reading. After a Due result the
// function handling (labels, auxiliary rules, over-range) runs on the reading, and only then
// is the range code taken from m_szValue.
DecodeResult DecodeFrame(const std::string& frameText, MeterReading& reading,
                         std::int32_t& bSampleDue, DecodedExtras& extras);

// Number of characters behind the decimal point of the value text: the first '.' among
// indexes 4, 3, 2, 1, 0 decides (index i gives 5 - i); none there gives 0.
int RangeCode(const std::array<char, 20>& szValue);

// Scale factor of a frame's unit prefix: 'K', 'M', 'm', 'n', 'u'; anything else is 1.
double FramePrefixFactor(char prefix);
