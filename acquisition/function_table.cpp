/*
 * Looks up the function letter in a table and rewrites the reading's texts to suit it.
 * HandleFunction expects a reading that DecodeFrame has just filled: it settles the letter and
 * row, adjusts the auxiliary fields and unit, puts in state words or temperature signs, and only
 * then derives range code and over-range verdict from the final value text. ReadingDisplay later
 * turns the same fields into texts for the controls.
 */
#include "acquisition/function_table.h"

#include "acquisition/decode_frame.h"
#include "platform/decimal.h"
#include "platform/tick_path.h"
#include "resources/ids.h"

#include <algorithm>
#include <cstring>

namespace {

using enum AuxRule;
using enum FunctionSpecial;

// Found by letter, so the order is free, but each letter may stand once since the first match
// wins. The flags are the AC/DC suffix and the auxiliary prefix.
constexpr FunctionRow kRows[] = {
    {'A', "ACV                 ", HzDefault, true, true, Plain},
    {'B', "DCV                 ", BlankUnlessHz, true, true, MilliVoltFromDcv},
    {'C', "mV [AC]/HI-Z        ", HzDefault, true, true, Plain},
    {'D', "mV [DC]/HI-Z        ", BlankUnlessHz, true, true, Plain},
    {'E', "OHM                 ", Blank, false, true, Plain},
    {'F', "nS                  ", Blank, false, true, Plain},
    {'G', " V DIODE            ", Keep, false, false, Diode},
    {'H', "CAPACITANCE         ", Blank, false, false, Plain},
    {'I', "mA / uA [AC]        ", HzDefault, true, true, Plain},
    {'J', "mA / uA [DC]        ", BlankUnlessHz, true, true, Plain},
    {'K', "20A [AC]            ", HzDefault, true, true, Plain},
    {'L', "20A [DC]            ", BlankUnlessHz, true, true, Plain},
    {'M', "LOGIC               ", Blank, false, false, Logic},
    {'N', "SIGNAL OUT          ", Blank, false, false, Plain},
    {'O', "TEMPERATURE / AUX   ", Keep, false, false, Temperature},
    {'P', "HUMIDITY[REL]/ AUX  ", Blank, false, false, Plain},
    {'Q', "PRESSURE / AUX      ", PaDefault, false, false, Plain},
    {'R', " A [CURRENT] / AUX  ", BlankUnlessHz, false, true, Plain},
    {'S', "SETUP / INSTALL     ", Keep, false, false, Plain},
    {'T', "SELF TEST / INSTALL ", Keep, false, false, Plain},
};

template <std::size_t N> void Put(std::array<char, N>& field, std::string_view text) {
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field.data(), text.data(), n);
    field[n] = '\0';
}

KELO_TICK void ApplyAuxRule(AuxRule rule, MeterReading& r) {
    // Index 0 holds the prefix or a blank, so the unit's own letter is at index 1, as in " Hz "
    // and " Pa ".
    const char kind = r.m_szAuxUnit[1];
    switch (rule) {
    case HzDefault:
        if (kind != 'H') {
            Put(r.m_szAuxValue, "     0");
            Put(r.m_szAuxUnit, " Hz ");
        }
        break;
    case BlankUnlessHz:
        if (kind != 'H') {
            Put(r.m_szAuxValue, "      ");
            Put(r.m_szAuxUnit, "    ");
        }
        break;
    case Blank:
        Put(r.m_szAuxValue, "      ");
        Put(r.m_szAuxUnit, "    ");
        break;
    case PaDefault:
        if (kind != 'P') {
            Put(r.m_szAuxValue, "     0");
            Put(r.m_szAuxUnit, " Pa ");
        }
        break;
    case Keep:
        break;
    }
}

// Lower-cases the mark behind a one-letter unit with its prefix: " VDC" becomes " Vdc". The third
// character alone decides, and the fourth is then set to 'c'.
KELO_TICK void ApplyAcDcSuffix(MeterReading& r) {
    if (r.m_szUnit[2] == 'D') {
        r.m_szUnit[2] = 'd';
        r.m_szUnit[3] = 'c';
    } else if (r.m_szUnit[2] == 'A') {
        r.m_szUnit[2] = 'a';
        r.m_szUnit[3] = 'c';
    }
}

// The limits are compared in double precision with the 32-bit readings, so a reading of 0.05
// (whose float lies just above) is already forward.
std::string_view DiodeState(float fVoltage) {
    const double v = fVoltage;
    if (v < 0.0)
        return "   UNK";
    if (v <= 0.05)
        return " SHORT";
    // 1.5, 3.0 and 4.0 are exact in a float, so a reading on one of these limits stays in the
    // lower band.
    if (v <= 1.5)
        return "  FORW";
    if (v <= 3.0)
        return "   REV";
    if (v <= 4.0)
        return "   UNK";
    return "  OPEN";
}

std::string_view LogicState(float fValue) {
    const double v = fValue;
    // The float nearest 0.8 lies just above it, so a reading of 0.8 is already Mid, and exactly
    // 2.0 is Hi.
    if (v <= 0.8)
        return "    Lo";
    if (v < 2.0)
        return "   Mid";
    return "    Hi";
}

void ApplyTemperatureUnits(MeterReading& r) {
    // The auxiliary unit names the other scale, F beside C. With neither letter the main one is
    // blanked and the auxiliary letter stays as received.
    r.m_szUnit[0] = kDegreeSign;
    r.m_szAuxUnit[0] = kDegreeSign;
    if (r.m_szUnit[1] == 'C')
        r.m_szAuxUnit[1] = 'F';
    else if (r.m_szUnit[1] == 'F')
        r.m_szAuxUnit[1] = 'C';
    else
        r.m_szUnit[1] = ' ';
    r.m_szAuxUnit[2] = ' ';
    r.m_szAuxUnit[3] = ' ';
}

} // namespace

KELO_TICK const FunctionRow* FindFunctionRow(char chLetter) {
    for (const FunctionRow& row : kRows)
        if (row.chLetter == chLetter)
            return &row;
    return nullptr;
}

KELO_TICK FunctionResult HandleFunction(MeterReading& r, const DecodedExtras& extras) {
    FunctionResult result;
    r.m_chFunction = r.m_szFrame[1];
    const FunctionRow* row = FindFunctionRow(r.m_chFunction);
    if (row && row->special == MilliVoltFromDcv && r.m_szUnit[0] == 'm') {
        // The meter reports its millivolt range under the DCV letter.
        r.m_szFrame[1] = 'C';
        row = FindFunctionRow('C');
    }
    if (!row) {
        r.m_chFunction = 0;
        return result;
    }
    r.m_chFunction = row->chLetter;

    result.bListed = true;
    result.label = row->label;
    ApplyAuxRule(row->aux, r);
    if (row->bAcDcSuffix)
        ApplyAcDcSuffix(r);
    // DecodeFrame swaps the prefix of the main unit only, so "KHz" becomes "kHz" here.
    if (row->bAuxPrefix && r.m_szAuxUnit[0] == 'K')
        r.m_szAuxUnit[0] = 'k';

    switch (row->special) {
    case Diode:
        // The voltage arrives in the auxiliary field and stays visible there, while the main field
        // shows its verdict.
        Put(r.m_szValue, DiodeState(extras.fAuxValue));
        Put(r.m_szUnit, "    ");
        Put(r.m_szAuxUnit, "Vdc ");
        break;
    case Logic:
        Put(r.m_szValue, LogicState(r.m_fValue));
        result.bLogic = true;
        break;
    case Temperature:
        ApplyTemperatureUnits(r);
        break;
    default:
        break;
    }

    // Last, because a state word has no point and so gives code 0, whatever the meter sent.
    result.nRangeCode = RangeCode(r.m_szValue);
    result.bOverRange = IsOverRange(r.m_szValue, result.nRangeCode, r.m_chFunction);
    return result;
}

KELO_TICK bool IsOverRange(const std::array<char, 20>& szValue, int nRangeCode, char chFunction) {
    if (chFunction == 'M')
        return false;
    const double x = ParseDecimal(szValue.data(), szValue.size());
    // Codes 0 to 3 compare negated, so a NaN would count as over range. With code 2, " 38.50"
    // passes and " 40.12" is over.
    switch (nRangeCode) {
    case 0:
        return !(x < 3999.0);
    case 1:
        return !(x < 399.9);
    case 2:
        return !(x < 39.99);
    case 3:
        return !(x < 3.999);
    default:
        // The point stands at index 0 or 1: the first digit behind it decides.
        return !(static_cast<signed char>(szValue[1]) < '4');
    }
}

PanelChanges ReadingDisplay(const MeterReading& r, bool bOverRange) {
    std::string unit = FieldText(r.m_szUnit);
    std::replace(unit.begin(), unit.end(), 'u', kMicroSign);
    // OVER replaces the shown text alone; the reading is not changed.
    return {
        panel::FontAndText(IDC_VALUE, KeloFont::Value,
                           bOverRange ? std::string("OVER") : FieldText(r.m_szValue)),
        panel::FontAndText(IDC_UNIT, KeloFont::LargeGreek, unit),
        panel::FontAndText(IDC_AC_MARK, KeloFont::Large, FieldText(r.m_szAcMark)),
        panel::FontAndText(IDC_AUX_VALUE, KeloFont::Large, FieldText(r.m_szAuxValue)),
        panel::FontAndText(IDC_AUX_UNIT, KeloFont::LargeGreek, FieldText(r.m_szAuxUnit)),
    };
}
