/*
 * Moves the limit settings between the settings file and a checked Limits value. ReadLimitSettings
 * fetches the raw texts, LimitsOfSettings turns them into bands and collects the complaints, and
 * LimitProblemsText joins those into one message; WriteLimitSettings stores changes.
 */
#include "acquisition/limit_settings.h"

#include "platform/kelo_settings.h"

namespace {

// One row has two entries, its key followed by " Low" or " High"; reading and writing must build
// them alike.
std::string Key(const LimitRow& row, const char* end) {
    return std::string(row.key) + end;
}

} // namespace

LimitSettings ReadLimitSettings() {
    LimitSettings s;
    s.bEnabled = Profile::GetInt(kLimitsSection, "Enabled", 0) != 0;
    s.bBeep = Profile::GetInt(kLimitsSection, "Beep", 0) != 0;
    for (std::size_t i = 0; i < kLimitRowCount; ++i) {
        const LimitRow& row = LimitRows()[i];
        s.texts[i].low = Profile::GetString(kLimitsSection, Key(row, " Low").c_str(), "");
        s.texts[i].high = Profile::GetString(kLimitsSection, Key(row, " High").c_str(), "");
    }
    return s;
}

// Stores just the values that differ. Each write stands to the left of ok, so an earlier failure
// does not skip the later ones but still makes the result false.
bool WriteLimitSettings(const LimitSettings& before, const LimitSettings& after) {
    bool ok = true;
    if (after.bEnabled != before.bEnabled)
        ok = Profile::WriteInt(kLimitsSection, "Enabled", after.bEnabled ? 1 : 0) && ok;
    if (after.bBeep != before.bBeep)
        ok = Profile::WriteInt(kLimitsSection, "Beep", after.bBeep ? 1 : 0) && ok;
    for (std::size_t i = 0; i < kLimitRowCount; ++i) {
        const LimitRow& row = LimitRows()[i];
        if (after.texts[i].low != before.texts[i].low)
            ok = Profile::WriteString(kLimitsSection, Key(row, " Low").c_str(),
                                      after.texts[i].low) &&
                 ok;
        if (after.texts[i].high != before.texts[i].high)
            ok = Profile::WriteString(kLimitsSection, Key(row, " High").c_str(),
                                      after.texts[i].high) &&
                 ok;
    }
    return ok;
}

Limits LimitsOfSettings(const LimitSettings& settings, std::vector<std::string>& problems) {
    Limits limits;
    limits.bEnabled = settings.bEnabled;
    limits.bBeep = settings.bBeep;
    for (std::size_t i = 0; i < kLimitRowCount; ++i) {
        // Fresh for each row: a bad row keeps the default band in limits, while the other rows
        // still take effect.
        LimitBand band;
        const std::string problem = CheckLimitTexts(LimitRows()[i], settings.texts[i], band);
        if (problem.empty())
            limits.bands[i] = band;
        else
            problems.push_back(problem);
    }
    return limits;
}

Limits ReadLimits() {
    // Complaints are dropped here; a caller that wants to show them uses LimitsOfSettings.
    std::vector<std::string> ignored;
    return LimitsOfSettings(ReadLimitSettings(), ignored);
}

std::string LimitProblemsText(const std::vector<std::string>& problems) {
    if (problems.empty())
        return {};
    std::string text = "The settings file holds limits that cannot be used; they are ignored "
                       "until Setup > Limits... sets them again:";
    for (const std::string& p : problems)
        text += "\n" + p;
    return text;
}
