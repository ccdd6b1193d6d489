/*
 * Turns a labelled reading into the relative, peak hold, min/max/average and dB or nS figures, and
 * returns the control changes instead of touching the controls. The toggles set switches and
 * starting values; ShowDerived then works in a fixed order: extremes from the untouched value
 * text, REL, which replaces that text, and levels, which replace value and unit. References,
 * extremes and the average stay in the reading's own unit, so levels are recomputed from them for
 * each sample. The average is fed separately through AddToAverage.
 */
#include "acquisition/derived_figures.h"

#include "acquisition/decode_frame.h"
#include "platform/decimal.h"
#include "platform/tick_path.h"
#include "resources/ids.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// The text of a field into a fixed array, cut so that its NUL stays inside the array.
template <std::size_t N> void Put(std::array<char, N>& field, std::string_view text) {
    const std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field.data(), text.data(), n);
    field[n] = '\0';
}

template <std::size_t N, std::size_t M>
void CopyText(std::array<char, N>& to, const std::array<char, M>& from) {
    Put(to, FieldText(from));
}

std::string OhmsText(int nOhms) {
    return std::to_string(nOhms) + " OHM";
}

// A power level only exists for a positive argument of the logarithm; a zero reading, and a
// reference of zero or below ohms from a hand-edited settings file, give 0.
double Level10(double dPowerMilliwatts) {
    // The negated comparison also turns NaN away, and isfinite stops the infinity that a voltage
    // over a zero reference produces.
    if (!(dPowerMilliwatts > 0.0) || !std::isfinite(dPowerMilliwatts))
        return 0.0;
    return 10.0 * std::log10(dPowerMilliwatts);
}

enum class LevelKind { Voltage, Current, Conductance };

struct DbRow {
    LevelKind kind;
    int nDigits;
    std::string_view unit;
};

// dB of voltages and currents, nS of resistances; other functions keep their reading.
const DbRow* FindDbRow(char chLetter) {
    static constexpr DbRow kVoltage{LevelKind::Voltage, 2, "dB"};
    static constexpr DbRow kCurrent{LevelKind::Current, 2, "dB"};
    static constexpr DbRow kConductance{LevelKind::Conductance, 1, "nS"};
    switch (chLetter) {
    case 'A':
    case 'B':
    case 'C':
    case 'D':
        return &kVoltage;
    case 'K':
    case 'L':
        return &kCurrent;
    case 'E':
        return &kConductance;
    default:
        return nullptr;
    }
}

double LevelOf(const DbRow& row, double x, double dRefKOhms) {
    switch (row.kind) {
    case LevelKind::Voltage:
        return VoltageLevel(x, dRefKOhms);
    case LevelKind::Current:
        return CurrentLevel(x, dRefKOhms);
    case LevelKind::Conductance:
        return Conductance(x);
    }
    return 0.0;
}

// "%s %.2f dB" and its kin: the figure after a blank, then the row's unit, so conductance
// extremes say "nS" rather than "dB".
std::string LevelText(const DbRow& row, double dLevel) {
    return " " + FormatFixed(dLevel, row.nDigits) + " " + std::string(row.unit);
}

// Compares strictly, so an equal reading leaves an extreme and its text alone.
void TrackExtremes(PanelChanges& out, std::int32_t& bRelabel, float v, const MeterReading& r,
                   const std::string& mark, const std::string& unit, float& fMax, float& fMin,
                   std::array<char, 10>& szMax, std::array<char, 10>& szMin, int idMax, int idMin) {
    // Runs before the comparisons so that a new extreme in the same sample lands behind the old
    // text in the list and wins. The flag is shared by both modes and is set when dB goes off,
    // since the controls then still show levels.
    if (bRelabel) {
        out.push_back(panel::Text(idMax, "MAX:" + mark + FieldText(szMax) + unit));
        out.push_back(panel::Text(idMin, "MIN:" + mark + FieldText(szMin) + unit));
        bRelabel = 0;
    }
    // Two separate tests, because the first reading after switching on has to replace both
    // starting values, -10000 and 10000.
    if (v > fMax) {
        fMax = v;
        out.push_back(panel::Text(idMax, "MAX:" + mark + FieldText(r.m_szValue) + unit));
        CopyText(szMax, r.m_szValue);
    }
    if (v < fMin) {
        fMin = v;
        out.push_back(panel::Text(idMin, "MIN:" + mark + FieldText(r.m_szValue) + unit));
        CopyText(szMin, r.m_szValue);
    }
}

} // namespace

// Maps the display form back to the frame's prefix, because DecodeFrame has already swapped 'K'
// and 'u' in m_szUnit.
double UnitPrefixFactor(char chPrefix) {
    // The display shows kilo in lower case and micro as its sign.
    if (chPrefix == 'k')
        chPrefix = 'K';
    else if (chPrefix == kMicroSign)
        chPrefix = 'u';
    return FramePrefixFactor(chPrefix);
}

double VoltageLevel(double dVolts, double dRefKOhms) {
    if (dVolts == 0.0)
        return 0.0;
    return Level10(dVolts * dVolts / dRefKOhms);
}

double CurrentLevel(double dAmperes, double dRefKOhms) {
    if (dAmperes == 0.0)
        return 0.0;
    // Milliamperes squared times kilohms is milliwatts again: 0.001 A in 0.6 kOhm gives 0.6 mW, or
    // -2.22 dB.
    const double milliamperes = 1000.0 * dAmperes;
    return Level10(dRefKOhms * milliamperes * milliamperes);
}

// The factor 1e9 converts siemens to nS, so 2 MOhm gives 500; the lower limit also keeps zero out
// of the division.
double Conductance(double dOhms) {
    return dOhms >= 1000000.0 ? 1000000000.0 / dOhms : 0.0;
}

PanelChanges DerivedFigures::ToggleRel(float fValue) {
    if (m_bRel) {
        m_bRel = 0;
    } else {
        // Only provisional: the capture flag makes ShowRel replace it with the next reading it
        // handles.
        m_fRelRef = fValue;
        m_bRel = 1;
        m_bRelCapture = 1;
    }
    return {panel::Enable(IDC_REL_GROUP, m_bRel != 0),
            panel::Enable(IDC_REL_REF_TEXT, m_bRel != 0)};
}

PanelChanges DerivedFigures::ToggleDb(const MeterReading& r, int nDbRefOhms) {
    if (m_bDb) {
        m_bDb = 0;
        // The extremes' value texts were kept in the reading's unit throughout, so the next sample
        // can restore MAX and MIN from them; the REL reference is restored at once from its own
        // stored texts.
        m_bRelabelExtremes = 1;
        return {panel::Text(IDC_REL_REF_TEXT, FieldText(r.m_szAcMark) + " " +
                                                  FieldText(m_szRelValue) + " " +
                                                  FieldText(m_szRelUnit)),
                panel::Enable(IDC_DB_GROUP, false), panel::Enable(IDC_DB_REF_TEXT, false)};
    }
    m_bDb = 1;
    return {panel::Enable(IDC_DB_GROUP, true), panel::Enable(IDC_DB_REF_TEXT, true),
            panel::Text(IDC_DB_REF_TEXT, OhmsText(nDbRefOhms))};
}

PanelChanges DerivedFigures::TogglePeakHold() {
    if (m_bPeakHold) {
        m_bPeakHold = 0;
        return {panel::Enable(IDC_PEAK_GROUP, false), panel::Enable(IDC_PEAK_TEXT1, false),
                panel::Enable(IDC_PEAK_TEXT2, false)};
    }
    // Peak hold and min/max share one group box, so switching one on ends the other and blanks its
    // texts.
    m_bMinMax = 0;
    m_bPeakHold = 1;
    m_fPeakMin = 10000.0f;
    m_fPeakMax = -10000.0f;
    return {panel::Text(IDC_MINMAX_TEXT1, ""),   panel::Text(IDC_MINMAX_TEXT2, ""),
            panel::Text(IDC_MINMAX_TEXT3, ""),   panel::Text(IDC_PEAK_GROUP, "PEAK HOLD"),
            panel::Enable(IDC_PEAK_GROUP, true), panel::Enable(IDC_PEAK_TEXT1, true),
            panel::Enable(IDC_PEAK_TEXT2, true)};
}

PanelChanges DerivedFigures::ToggleMinMax() {
    if (m_bMinMax) {
        m_bMinMax = 0;
        return {panel::Enable(IDC_PEAK_GROUP, false), panel::Enable(IDC_MINMAX_TEXT1, false),
                panel::Enable(IDC_MINMAX_TEXT2, false), panel::Enable(IDC_MINMAX_TEXT3, false)};
    }
    m_bPeakHold = 0;
    // Sum and count go back to zero together; the old window entries may stay, as only positions
    // within the count are used.
    m_dAvgSum = 0.0;
    m_bMinMax = 1;
    m_fAvgCount = 0.0f;
    m_fMinMaxMin = 10000.0f;
    m_fMinMaxMax = -10000.0f;
    return {panel::Text(IDC_PEAK_TEXT1, ""),        panel::Text(IDC_PEAK_TEXT2, ""),
            panel::Text(IDC_PEAK_GROUP, "MIN/MAX"), panel::Text(IDC_MINMAX_TEXT1, ""),
            panel::Text(IDC_MINMAX_TEXT2, ""),      panel::Text(IDC_MINMAX_TEXT3, ""),
            panel::Enable(IDC_PEAK_GROUP, true),    panel::Enable(IDC_MINMAX_TEXT1, true),
            panel::Enable(IDC_MINMAX_TEXT2, true),  panel::Enable(IDC_MINMAX_TEXT3, true)};
}

PanelChanges DerivedFigures::DbReferenceText(int nDbRefOhms) const {
    if (!m_bDb)
        return {};
    return {panel::Text(IDC_DB_REF_TEXT, OhmsText(nDbRefOhms))};
}

void DerivedFigures::ResetAverage() {
    m_dAvgSum = 0.0;
    m_fAvgCount = 0.0f;
}

// Keeps a sliding window of 500 samples with its running sum, so Average needs no loop. The 501st
// call subtracts the oldest, sets the count back to 500, shifts the other 499 down and writes the
// new one at index 499.
KELO_TICK void DerivedFigures::AddToAverage(float fValue) {
    m_fAvgCount += 1.0f;
    if (m_fAvgCount > static_cast<float>(kAverageWindow)) {
        // Must come before the shift, which overwrites index 0.
        m_dAvgSum -= m_fAvgWindow[0];
        m_fAvgCount = static_cast<float>(kAverageWindow);
        std::memmove(m_fAvgWindow.data(), m_fAvgWindow.data() + 1,
                     (kAverageWindow - 1) * sizeof(float));
    }
    m_dAvgSum += fValue;
    m_fAvgWindow[static_cast<std::size_t>(m_fAvgCount) - 1] = fValue;
}

double DerivedFigures::Average() const {
    return m_fAvgCount > 0.0f ? m_dAvgSum / m_fAvgCount : 0.0;
}

namespace {

// Peak hold's or min/max's extremes in the reading's own unit, and min/max's average.
void ShowExtremes(DerivedFigures& d, const MeterReading& r, const std::string& mark,
                  const std::string& unit, PanelChanges& out) {
    const float v = r.m_fValue;
    if (d.m_bPeakHold) {
        TrackExtremes(out, d.m_bRelabelExtremes, v, r, mark, unit, d.m_fPeakMax, d.m_fPeakMin,
                      d.m_szPeakMax, d.m_szPeakMin, IDC_PEAK_TEXT1, IDC_PEAK_TEXT2);
    } else if (d.m_bMinMax) {
        TrackExtremes(out, d.m_bRelabelExtremes, v, r, mark, unit, d.m_fMinMaxMax, d.m_fMinMaxMin,
                      d.m_szMinMaxMax, d.m_szMinMaxMin, IDC_MINMAX_TEXT1, IDC_MINMAX_TEXT3);
        // Written for each sample, which is why the relabel flag covers just MAX and MIN.
        out.push_back(
            panel::Text(IDC_MINMAX_TEXT2, "AVG:" + mark + FormatFixed(d.Average(), 3) + unit));
    }
}

// REL: the first reading after it was switched on becomes the reference; the value shown is
// the difference from it.
void ShowRel(DerivedFigures& d, MeterReading& r, const std::string& mark, const std::string& unit,
             PanelChanges& out) {
    if (!d.m_bRel)
        return;
    if (d.m_bRelCapture) {
        // Capturing before the subtraction makes the reference reading itself show a zero
        // difference. The two texts are kept for ToggleDb, which writes them back when dB goes
        // off.
        d.m_bRelCapture = 0;
        d.m_fRelRef = r.m_fValue;
        out.push_back(
            panel::Text(IDC_REL_REF_TEXT, mark + " " + FieldText(r.m_szValue) + " " + unit));
        CopyText(d.m_szRelValue, r.m_szValue);
        CopyText(d.m_szRelUnit, r.m_szUnit);
    }
    const float difference = r.m_fValue - d.m_fRelRef;
    Put(r.m_szValue, FormatFixed(difference, 3, 4));
}

// The row's level (dB or nS) in place of the reading, and of the REL reference and extremes.
void ShowLevels(DerivedFigures& d, const DbRow& row, MeterReading& r, double dScaledValue,
                double dRefKOhms, const std::string& mark, PanelChanges& out) {
    // Read before the unit text is replaced at the end; the stored extremes and reference are
    // unscaled, whereas dScaledValue already contains the factor.
    const double s = UnitPrefixFactor(r.m_szUnit[0]);
    const auto level = [&](double x) { return LevelText(row, LevelOf(row, x * s, dRefKOhms)); };
    double dRef = 0.0;
    if (d.m_bRel) {
        // The relative level is a difference of two levels, not the level of a difference: 2 V
        // against 1 V gives 6.02 dB whatever the positive reference resistance.
        dRef = LevelOf(row, static_cast<double>(d.m_fRelRef) * s, dRefKOhms);
        out.push_back(panel::Text(IDC_REL_REF_TEXT, mark + LevelText(row, dRef)));
    }
    // These follow the texts that ShowExtremes queued for the same controls, and as changes are
    // applied in order the levels win.
    if (d.m_bPeakHold) {
        out.push_back(panel::Text(IDC_PEAK_TEXT1, "MAX:" + mark + level(d.m_fPeakMax)));
        out.push_back(panel::Text(IDC_PEAK_TEXT2, "MIN:" + mark + level(d.m_fPeakMin)));
    } else if (d.m_bMinMax) {
        out.push_back(panel::Text(IDC_MINMAX_TEXT1, "MAX:" + mark + level(d.m_fMinMaxMax)));
        out.push_back(panel::Text(IDC_MINMAX_TEXT3, "MIN:" + mark + level(d.m_fMinMaxMin)));
        out.push_back(panel::Text(IDC_MINMAX_TEXT2, "AVG:" + mark + level(d.Average())));
    }
    d.m_fLastDb = static_cast<float>(LevelOf(row, dScaledValue, dRefKOhms));
    // The reference level is taken in the precision of m_fLastDb, so that the reference
    // reading itself shows 0.00 rather than -0.00.
    const double shown =
        d.m_bRel ? static_cast<double>(d.m_fLastDb) - static_cast<float>(dRef) : d.m_fLastDb;
    Put(r.m_szValue, FormatFixed(shown, row.nDigits));
    Put(r.m_szUnit, row.unit);
}

} // namespace

PanelChanges DerivedFigures::ShowDerived(MeterReading& r, double dScaledValue, int nDbRefOhms,
                                         float fDbRefKOhms) {
    PanelChanges out;
    const std::string mark = FieldText(r.m_szAcMark);
    const std::string unit = FieldText(r.m_szUnit);
    // For 'G' HandleFunction has put a state word into the value text, so it is neither tracked
    // nor subtracted from, and a pending REL capture waits for another function.
    if (r.m_chFunction != 'G') {
        ShowExtremes(*this, r, mark, unit, out);
        ShowRel(*this, r, mark, unit, out);
    }
    if (!m_bDb)
        return out;
    if (const DbRow* row = FindDbRow(r.m_chFunction))
        ShowLevels(*this, *row, r, dScaledValue, fDbRefKOhms, mark, out);
    out.push_back(panel::Text(IDC_DB_REF_TEXT, OhmsText(nDbRefOhms)));
    return out;
}
