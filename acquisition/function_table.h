#pragma once

#include "acquisition/meter_reading.h"
#include "acquisition/panel_change.h"

#include <array>
#include <string_view>

// What the function letter decides about the auxiliary display.
enum class AuxRule {
    Keep,      // left as received
    HzDefault, // "     0" and " Hz " unless the frame's auxiliary unit is a frequency
    BlankUnlessHz,
    Blank,
    PaDefault, // "     0" and " Pa " unless it is a pressure
};

enum class FunctionSpecial { Plain, MilliVoltFromDcv, Diode, Logic, Temperature };

struct FunctionRow {
    char chLetter;
    std::string_view label; // always 20 characters
    AuxRule aux;
    bool bAcDcSuffix;
    bool bAuxPrefix;
    FunctionSpecial special;
};

// The row of a function letter, or nullptr for a letter the meter does not define.
const FunctionRow* FindFunctionRow(char chLetter);

// The outcome of labelling one due sample.
struct FunctionResult {
    // False for an unlisted letter: m_chFunction is 0, and the tick empties the log, forgets the
    // last logged reading and ends; nothing else below is meaningful then.
    bool bListed = false;
    std::string_view label; // 20 characters
    int nRangeCode = 0;     // taken from m_szValue after the state words replaced it
    // The meter's reading is over range. It is decided once, on the reading as labelled, and
    // holds for the log and for control 1001 even when REL or dB later put a derived figure
    // into m_szValue: a difference or level of a reading the meter could not measure is
    // meaningless, and a sound one (57.78 dB of 1.000 A) must not be taken for an overflow.
    bool bOverRange = false;
    bool bLogic = false; // the log's last field then carries the value text as received
};

// Runs right after a Due decode: sets m_chFunction, rewrites the reading's fields for the
// function (AC/DC marks, auxiliary defaults and prefix, diode and logic state words,
// temperature units) and takes the range code and the over-range verdict.
FunctionResult HandleFunction(MeterReading& reading, const DecodedExtras& extras);

// The meter's 3999-count limit at the decimal position of the range code; only the upper
// limit counts, and the logic function is never over range.
bool IsOverRange(const std::array<char, 20>& szValue, int nRangeCode, char chFunction);

// Fonts and texts of controls 1001 to 1005 for the live text mode, after the derived figures
// have been applied to the reading.
PanelChanges ReadingDisplay(const MeterReading& reading, bool bOverRange);
