#pragma once

#include <optional>
#include <string>
#include <vector>

// The view's six fonts, all "Courier New": m_fontValue, m_fontLarge, m_fontMedium,
// m_fontLargeGreek, m_fontAxis and m_fontList (their sizes live with the widgets).
enum class KeloFont { Value, Large, Medium, LargeGreek, Axis, List };

// One change to one control. The view applies a list of them in order, and within one change
// the font first (with redraw), then the text, then the enabled state. Texts are 8-bit.
struct PanelChange {
    int nId = 0;
    std::optional<KeloFont> font;
    std::optional<std::string> text;
    std::optional<bool> enabled;

    bool operator==(const PanelChange&) const = default;
};

using PanelChanges = std::vector<PanelChange>;

namespace panel {
inline PanelChange Text(int id, std::string text) {
    return {id, std::nullopt, std::move(text), std::nullopt};
}
inline PanelChange Enable(int id, bool enabled) {
    return {id, std::nullopt, std::nullopt, enabled};
}
inline PanelChange FontAndText(int id, KeloFont font, std::string text) {
    return {id, font, std::move(text), std::nullopt};
}
} // namespace panel
