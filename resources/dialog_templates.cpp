/*
 * Describes the About box, the measurement form and two settings dialogs as constant tables that
 * code elsewhere can turn into windows. Each control array is wrapped by Make into a
 * DialogTemplate that points at the array and knows its length. Callers reach a template through
 * its own accessor or by id through FindDialogTemplate, and both ways lead to the same object.
 * Everything is constexpr at namespace scope, so the references and pointers handed out stay valid
 * for the whole run.
 */
#include "resources/dialog_templates.h"

#include "resources/ids.h"

namespace {

constexpr const char* kFace = "MS Sans Serif";

// About box
constexpr ControlTemplate kAbout[] = {
    {IDC_STATIC, ControlKind::Static, "Pirandel 2 Version 3.1B", 21, 11, 123, 8, 0},
    {IDOK, ControlKind::DefPushButton, "OK", 64, 45, 32, 14, kCtlTabStop | kCtlGroup},
};

// Measurement form; no control is a tab stop.
constexpr unsigned kGroupOff = kCtlDisabled;
// The P-H and M/M texts lie over each other inside one group box (y 72 to 136): the first P-H text
// is at y 89, the first M/M text at 91. Only one set can be readable at a time, so the other must
// be empty or hidden. The two heading buttons meet at x 67 (6 + 61) and end at 351, the graph's
// right edge (90 + 261); moving one means moving its neighbours.
constexpr ControlTemplate kForm[] = {
    {IDC_GRAPH, ControlKind::Static, "", 90, 3, 261, 116, kCtlBorder | kCtlNotify},
    {IDC_REL, ControlKind::PushButton, "REL", 91, 120, 49, 15, 0},
    {IDC_PEAK_HOLD, ControlKind::PushButton, "P-H", 161, 120, 49, 15, 0},
    {IDC_MIN_MAX, ControlKind::PushButton, "M/M", 232, 120, 49, 15, 0},
    {IDC_DB, ControlKind::PushButton, "dB", 301, 119, 50, 15, 0},
    {IDC_REL_GROUP, ControlKind::GroupBox, "REL REFERENCE", 5, 6, 81, 24, kGroupOff},
    {IDC_DB_GROUP, ControlKind::GroupBox, "dB REFERENCE", 5, 38, 81, 23, kGroupOff},
    {IDC_PEAK_GROUP, ControlKind::GroupBox, "PEAK HOLD", 5, 72, 81, 64, kGroupOff},
    {IDC_LOG_LIST, ControlKind::ListBox, "", 6, 153, 344, 97,
     kCtlBorder | kCtlVScroll | kCtlDisableNoScroll | kCtlNoIntegralHeight | kCtlUseTabStops |
         kCtlNotify},
    {IDC_REL_REF_TEXT, ControlKind::Static, "", 12, 16, 68, 8, kCtlCenter},
    {IDC_DB_REF_TEXT, ControlKind::Static, "", 16, 49, 58, 8, kCtlCenter},
    {IDC_VALUE, ControlKind::Static, "", 99, 47, 152, 47,
     kCtlNoWordWrap | kCtlCenterVertical | kCtlNoPrefix | kCtlExRight},
    {IDC_UNIT, ControlKind::Static, "", 256, 65, 80, 28, 0},
    {IDC_AC_MARK, ControlKind::Static, "", 256, 44, 45, 21, 0},
    {IDC_AUX_VALUE, ControlKind::Static, "", 143, 16, 106, 21, kCtlRight},
    {IDC_AUX_UNIT, ControlKind::Static, "", 251, 16, 57, 21, 0},
    {IDC_PEAK_TEXT1, ControlKind::Static, "", 10, 89, 72, 8, 0},
    {IDC_PEAK_TEXT2, ControlKind::Static, "", 10, 115, 72, 8, 0},
    {IDC_MINMAX_TEXT1, ControlKind::Static, "", 9, 91, 73, 8, 0},
    {IDC_MINMAX_TEXT2, ControlKind::Static, "", 10, 107, 72, 8, 0},
    {IDC_MINMAX_TEXT3, ControlKind::Static, "", 9, 121, 72, 8, 0},
    {IDC_HEAD_TIME, ControlKind::PushButton, "Time", 6, 140, 61, 14, 0},
    {IDC_HEAD_VALUE, ControlKind::PushButton, "Measured Value / Range", 67, 140, 284, 14, 0},
};

// Sample range
constexpr unsigned kEditStyle = kCtlBorder | kCtlTabStop | kCtlAutoHScroll;
// Both edit fields scroll sideways, so a number longer than the 40 units shown can still be typed.
// The two labels share IDC_STATIC, so that id cannot tell them apart.
constexpr ControlTemplate kSampleRange[] = {
    {IDC_RANGE_START, ControlKind::Edit, "", 50, 26, 40, 13, kEditStyle},
    {IDC_RANGE_END, ControlKind::Edit, "", 50, 50, 40, 13, kEditStyle},
    {IDOK, ControlKind::DefPushButton, "OK", 127, 19, 31, 14, kCtlTabStop},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 127, 54, 31, 14, kCtlTabStop},
    {IDC_STATIC, ControlKind::Static, "START", 17, 28, 25, 8, 0},
    {IDC_STATIC, ControlKind::Static, "END", 22, 52, 19, 8, 0},
};

// COMM PORT SET; the radio buttons are one group and no tab stops. Beside each COM the device
// it leads to; below, the device of the chosen COM, picked from the ports present or typed.
constexpr unsigned kPathStyle = kCtlNoWordWrap | kCtlNoPrefix;
// The radio group opens at COM1 and ends before the next entry with kCtlGroup, the box, so the
// four buttons must stay together and in this order. Ids are unique only within a dialog: IDC_COM1
// is 1013, as is the form's IDC_PEAK_TEXT1. Device paths use kCtlNoPrefix so that an '&' in one is
// shown and not taken for a mnemonic.
constexpr ControlTemplate kCommPort[] = {
    {IDOK, ControlKind::DefPushButton, "OK", 250, 25, 33, 14, kCtlTabStop},
    {IDCANCEL, ControlKind::PushButton, "Cancel", 250, 58, 34, 14, kCtlTabStop},
    {IDC_COM1, ControlKind::AutoRadioButton, "COM&1", 19, 27, 34, 10, kCtlGroup},
    {IDC_COM2, ControlKind::AutoRadioButton, "COM&2", 19, 44, 34, 10, 0},
    {IDC_COM3, ControlKind::AutoRadioButton, "COM&3", 19, 62, 34, 10, 0},
    {IDC_COM4, ControlKind::AutoRadioButton, "COM&4", 19, 80, 34, 10, 0},
    {IDC_STATIC, ControlKind::GroupBox, "COMM &PORT", 10, 12, 226, 88, kCtlGroup},
    {IDC_COM1_DEVICE, ControlKind::Static, "", 56, 28, 176, 8, kPathStyle},
    {IDC_COM2_DEVICE, ControlKind::Static, "", 56, 45, 176, 8, kPathStyle},
    {IDC_COM3_DEVICE, ControlKind::Static, "", 56, 63, 176, 8, kPathStyle},
    {IDC_COM4_DEVICE, ControlKind::Static, "", 56, 81, 176, 8, kPathStyle},
    {IDC_STATIC, ControlKind::Static, "Ports present:", 10, 110, 68, 8, 0},
    {IDC_PORT_LIST, ControlKind::ComboBox, "", 82, 108, 208, 13, kCtlTabStop},
    {IDC_PORT_DEVICE_LABEL, ControlKind::Static, "", 10, 128, 68, 8, 0},
    {IDC_PORT_DEVICE, ControlKind::Edit, "", 82, 126, 208, 13, kEditStyle},
    {IDC_PORT_DETAILS, ControlKind::Static, "", 82, 142, 208, 17, kCtlNoPrefix},
};

// N is deduced from the array, so the control count cannot drift from the table when a row is
// added. Only a pointer to the array is kept, so c must be a static array, not a temporary. The
// font, 8 point kFace, is the same for each template.
template <std::size_t N>
constexpr DialogTemplate Make(int id, const char* caption, int x, int y, int w, int h,
                              unsigned style, const ControlTemplate (&c)[N]) {
    return {id, caption, x, y, w, h, kFace, 8, style, c, N};
}

constexpr DialogTemplate kAboutTemplate =
    Make(IDD_ABOUTBOX, "About...", 0, 0, 163, 70,
         kDlgPopup | kDlgCaption | kDlgModalFrame | kDlgSysMenu, kAbout);
// The form is a child window, so it has no caption. Its 252 units of height leave 2 below the log
// list, which ends at 250 (153 + 97).
constexpr DialogTemplate kFormTemplate =
    Make(IDD_KELO_FORM, nullptr, 0, 0, 354, 252, kDlgChild | kDlgBorder, kForm);
constexpr DialogTemplate kSampleRangeTemplate =
    Make(IDD_SAMPLE_RANGE, "Sample Range", 0, 0, 174, 94, kDlgPopup | kDlgCaption | kDlgModalFrame,
         kSampleRange);
// The one template with a position other than 0, 0.
constexpr DialogTemplate kCommPortTemplate =
    Make(IDD_COMM_PORT, "COMM PORT SET", 61, 19, 300, 166, kDlgPopup | kDlgCaption | kDlgModalFrame,
         kCommPort);

} // namespace

const DialogTemplate& AboutDialogTemplate() {
    return kAboutTemplate;
}
const DialogTemplate& FormTemplate() {
    return kFormTemplate;
}
const DialogTemplate& SampleRangeDialogTemplate() {
    return kSampleRangeTemplate;
}
const DialogTemplate& CommPortDialogTemplate() {
    return kCommPortTemplate;
}

// A plain search by id: 107 stops at the third entry, 101 matches none. A new template must be
// added to this list as well as given an accessor, or it cannot be found by id.
const DialogTemplate* FindDialogTemplate(int id) {
    for (const DialogTemplate* t :
         {&kAboutTemplate, &kFormTemplate, &kSampleRangeTemplate, &kCommPortTemplate})
        if (t->id == id)
            return t;
    return nullptr;
}
