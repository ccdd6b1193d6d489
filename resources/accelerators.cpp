/*
 * Holds the main key table and turns its entries into the text a menu shows. MainAccelerators
 * hands out a view of the constant table; AcceleratorText puts an entry's modifiers before the
 * name KeyName gives its key. Nothing here changes state, so calls may come in any order.
 */
#include "resources/accelerators.h"

#include "resources/ids.h"

namespace {

constexpr Accelerator kMain[] = {
    {'N', kAccelCtrl, ID_FILE_NEW},
    {'O', kAccelCtrl, ID_FILE_OPEN},
    {'S', kAccelCtrl, ID_FILE_SAVE},
    {'P', kAccelCtrl, ID_FILE_PRINT},
    {'Z', kAccelCtrl, ID_EDIT_UNDO},
    {kVkBack, kAccelAlt, ID_EDIT_UNDO},
    {'X', kAccelCtrl, ID_EDIT_CUT},
    {kVkDelete, kAccelShift, ID_EDIT_CUT},
    {'C', kAccelCtrl, ID_EDIT_COPY},
    {kVkInsert, kAccelCtrl, ID_EDIT_COPY},
    {'V', kAccelCtrl, ID_EDIT_PASTE},
    {kVkInsert, kAccelShift, ID_EDIT_PASTE},
    {kVkF6, 0, ID_NEXT_PANE},
    {kVkF6, kAccelShift, ID_PREV_PANE},
    {kVkF1, kAccelShift, ID_CONTEXT_HELP},
    {kVkF1, 0, ID_HELP},
    {kVkAdd, kAccelCtrl, ID_VIEW_ZOOM_IN},
    {kVkOemPlus, kAccelCtrl, ID_VIEW_ZOOM_IN},
    {kVkSubtract, kAccelCtrl, ID_VIEW_ZOOM_OUT},
    {'0', kAccelCtrl, ID_VIEW_ZOOM_RESET},
    {kVkTab, kAccelCtrl, ID_WINDOW_NEXT},
    {kVkTab, kAccelCtrl | kAccelShift, ID_WINDOW_PREV},
    {'R', kAccelCtrl, IDC_REL},
    {'H', kAccelCtrl, IDC_PEAK_HOLD},
    {'M', kAccelCtrl, IDC_MIN_MAX},
    {'D', kAccelCtrl, IDC_DB},
};

// Key codes are not characters: kVkInsert is 0x2D, which is '-' in ASCII, so such keys are named
// one by one and only letters and digits print as themselves.
std::string KeyName(int key) {
    switch (key) {
    case kVkBack:
        return "Backspace";
    case kVkTab:
        return "Tab";
    case kVkInsert:
        return "Ins";
    case kVkDelete:
        return "Del";
    case kVkAdd:
        return "+";
    case kVkSubtract:
        return "-";
    case kVkOemPlus:
        return "=";
    default:
        break;
    }
    // The codes run on from F1: kVkF6 is 0x75, and 0x75 - 0x70 + 1 gives "F6".
    if (key >= kVkF1 && key < kVkF1 + 24)
        return "F" + std::to_string(key - kVkF1 + 1);
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::string(1, static_cast<char>(key));
    return "?";
}

} // namespace

std::span<const Accelerator> MainAccelerators() {
    return kMain;
}

// The order is fixed, whatever the flags' bit values: Tab with both flags reads "Ctrl+Shift+Tab",
// as in the Window menu.
std::string AcceleratorText(const Accelerator& accel) {
    std::string text;
    if (accel.modifiers & kAccelCtrl)
        text += "Ctrl+";
    if (accel.modifiers & kAccelAlt)
        text += "Alt+";
    if (accel.modifiers & kAccelShift)
        text += "Shift+";
    return text + KeyName(accel.key);
}
