#pragma once

#include "acquisition/meter_reading.h"
#include "acquisition/panel_change.h"

#include <array>
#include <cstdint>

// REL, dB, peak hold and min/max: their switches, references, extremes and the moving average.
// The measurement view inherits it; every operation returns the control changes for the view to
// apply in order.
struct DerivedFigures {
    static constexpr int kAverageWindow = 500;

    std::int32_t m_bRel = 0;
    std::int32_t m_bRelCapture = 0; // the next displayed reading becomes the reference
    std::int32_t m_bPeakHold = 0;
    std::int32_t m_bMinMax = 0; // never on together with m_bPeakHold
    std::int32_t m_bDb = 0;
    std::int32_t m_bRelabelExtremes = 0; // rewrite MAX and MIN from their value texts next time
    float m_fRelRef = 0.0f;
    float m_fPeakMax = 0.0f;
    float m_fPeakMin = 0.0f;
    float m_fMinMaxMax = 0.0f;
    float m_fMinMaxMin = 0.0f;
    double m_dAvgSum = 0.0;
    float m_fAvgCount = 0.0f;                         // 0 to 500
    std::array<float, kAverageWindow> m_fAvgWindow{}; // positions 1 to 500 at indexes 0 to 499
    float m_fLastDb = 0.0f;
    std::array<char, 10> m_szPeakMax{};
    std::array<char, 10> m_szPeakMin{};
    std::array<char, 10> m_szMinMaxMax{};
    std::array<char, 10> m_szMinMaxMin{};
    std::array<char, 10> m_szRelValue{};
    std::array<char, 10> m_szRelUnit{};

    // Button handlers' work; they run in any run state.
    PanelChanges ToggleRel(float fValue);
    PanelChanges ToggleDb(const MeterReading& reading, int nDbRefOhms);
    PanelChanges TogglePeakHold();
    PanelChanges ToggleMinMax();
    // Control 1000 while dB is on; nothing otherwise.
    PanelChanges DbReferenceText(int nDbRefOhms) const;

    // Start empties the window; the switches, references and extremes stay.
    void ResetAverage();
    // Every logged sample, in every view mode.
    void AddToAverage(float fValue);
    // Mean of the window; 0 while it is empty.
    double Average() const;

    // The live text mode's figures for one logged sample, after the LogLine was composed:
    // extremes, REL, then dB or nS. m_szValue and m_szUnit may be replaced by the derived
    // figure; the returned changes fill the derived controls. dScaledValue is the decoded value
    // times its frame prefix factor.
    PanelChanges ShowDerived(MeterReading& reading, double dScaledValue, int nDbRefOhms,
                             float fDbRefKOhms);
    // A figure is on: without one, ShowDerived changes nothing.
    bool AnyShown() const { return m_bRel || m_bPeakHold || m_bMinMax || m_bDb; }
};

// Prefix factor of a displayed unit prefix: 'K'/'k', 'M', 'm', 'n', 'u' or the micro sign.
double UnitPrefixFactor(char chPrefix);

// Power level in dB of 1 mW for a voltage in volts or a current in amperes across rKOhms, and
// the conductance in nS of a resistance in ohms (0 below 1 MOhm). A zero argument gives 0.
double VoltageLevel(double dVolts, double dRefKOhms);
double CurrentLevel(double dAmperes, double dRefKOhms);
double Conductance(double dOhms);
