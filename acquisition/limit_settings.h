#pragma once

// The [Limits] section of the settings file: "Enabled" and "Beep" (0 or 1, both 0 when
// absent), and for each function of LimitRows() the texts "<key> Low" and "<key> High" as the
// user typed them ("4.75", "1k"); an absent key is no limit.

#include "acquisition/limits.h"

#include <array>
#include <string>
#include <vector>

inline constexpr char kLimitsSection[] = "Limits";

struct LimitSettings {
    bool bEnabled = false;
    bool bBeep = false;
    std::array<LimitTexts, kLimitRowCount> texts{};
    bool operator==(const LimitSettings&) const = default;
};

LimitSettings ReadLimitSettings();
// Writes the keys whose values differ from before; each write changes that key's line only.
// False when the file could not be written.
bool WriteLimitSettings(const LimitSettings& before, const LimitSettings& after);

// The limits the texts give. A row whose texts do not check holds no limits, and its sentence
// is added to problems; the other rows are taken as they are.
Limits LimitsOfSettings(const LimitSettings& settings, std::vector<std::string>& problems);
// The limits of the settings file as they stand, rows that cannot be used left out: what a
// reader of the readings (a chart of a recording, say) draws.
Limits ReadLimits();
// What to tell the user once about the rows of the settings file that were ignored; empty
// when there are none.
std::string LimitProblemsText(const std::vector<std::string>& problems);
