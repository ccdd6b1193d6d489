/*
 * Pins the stored layout of four dialogs control by control. Each test checks the frame of a
 * template first, then flattens its controls into plain rows and compares them with a written-out
 * list in one step. The comparison goes by position, so a control that is moved, added or restyled
 * fails just as a changed text does. A deliberate change to a template needs the same change in
 * the list here.
 */
#include "resources/dialog_templates.h"
#include "resources/ids.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using K = ControlKind;

// One control in comparable form. Labels and group boxes share the id -1, so the id alone does not
// identify a row; its place in the list does.
struct Row {
    int id;
    K kind;
    std::string text;
    int x, y, w, h;
    unsigned style;
    // Comparing every member lets EXPECT_EQ work on whole vectors of rows.
    bool operator==(const Row&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Row.
// Without it a mismatch would be printed as raw bytes.
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.id << " " << static_cast<int>(r.kind) << " \"" << r.text << "\" " << r.x << "," << r.y
        << " " << r.w << "x" << r.h << " style " << r.style;
}

// Copies the controls in stored order, without sorting, so that order is part of what the tests
// compare.
std::vector<Row> Rows(const DialogTemplate& t) {
    std::vector<Row> out;
    for (const ControlTemplate& c : t.Controls())
        out.push_back({c.id, c.kind, c.text, c.x, c.y, c.w, c.h, c.style});
    return out;
}

// The expected values that differ from dialog to dialog. The font is the same for the four and is
// checked directly in ExpectFrame.
struct Frame {
    int id;
    const char* caption;
    int x, y, w, h;
    unsigned style;
};

void ExpectFrame(const DialogTemplate& t, const Frame& f) {
    EXPECT_EQ(t.id, f.id);
    // A template without a caption must hold a null pointer; an empty string would fail here.
    if (f.caption == nullptr)
        EXPECT_EQ(t.caption, nullptr);
    else
        EXPECT_STREQ(t.caption, f.caption);
    EXPECT_EQ(t.x, f.x);
    EXPECT_EQ(t.y, f.y);
    EXPECT_EQ(t.w, f.w);
    EXPECT_EQ(t.h, f.h);
    EXPECT_EQ(t.style, f.style);
    EXPECT_STREQ(t.fontFace, "MS Sans Serif");
    EXPECT_EQ(t.fontPointSize, 8);
    // Compares addresses, not contents: looking the id up must give the very object that the
    // accessor returned, so a second equal copy of the template would fail.
    EXPECT_EQ(FindDialogTemplate(f.id), &t);
}

} // namespace

TEST(DialogTemplates, About100) {
    ExpectFrame(AboutDialogTemplate(), {100, "About...", 0, 0, 163, 70,
                                        kDlgPopup | kDlgCaption | kDlgModalFrame | kDlgSysMenu});
    const std::vector<Row> expected = {
        {-1, K::Static, "Pirandel 2 Version 3.1B", 21, 11, 123, 8, 0},
        {1, K::DefPushButton, "OK", 64, 45, 32, 14, kCtlTabStop | kCtlGroup},
    };
    EXPECT_EQ(Rows(AboutDialogTemplate()), expected);
}

TEST(DialogTemplates, Form103) {
    // The form is a child window, not a popup, and is the one template here with no caption.
    ExpectFrame(FormTemplate(), {103, nullptr, 0, 0, 354, 252, kDlgChild | kDlgBorder});
    const unsigned list = kCtlBorder | kCtlVScroll | kCtlDisableNoScroll | kCtlNoIntegralHeight |
                          kCtlUseTabStops | kCtlNotify;
    const unsigned value = kCtlNoWordWrap | kCtlCenterVertical | kCtlNoPrefix | kCtlExRight;
    // The two buttons at the end sit edge to edge above the list: 1045 starts at x 6 and is 61
    // wide, so it ends at 67, where 1046 begins. Changing one width means moving the other button.
    const std::vector<Row> expected = {
        {1017, K::Static, "", 90, 3, 261, 116, kCtlBorder | kCtlNotify},
        {1008, K::PushButton, "REL", 91, 120, 49, 15, 0},
        {1009, K::PushButton, "P-H", 161, 120, 49, 15, 0},
        {1010, K::PushButton, "M/M", 232, 120, 49, 15, 0},
        {1012, K::PushButton, "dB", 301, 119, 50, 15, 0},
        {1006, K::GroupBox, "REL REFERENCE", 5, 6, 81, 24, kCtlDisabled},
        {1007, K::GroupBox, "dB REFERENCE", 5, 38, 81, 23, kCtlDisabled},
        {1022, K::GroupBox, "PEAK HOLD", 5, 72, 81, 64, kCtlDisabled},
        {1023, K::ListBox, "", 6, 153, 344, 97, list},
        {1024, K::Static, "", 12, 16, 68, 8, kCtlCenter},
        {1000, K::Static, "", 16, 49, 58, 8, kCtlCenter},
        {1001, K::Static, "", 99, 47, 152, 47, value},
        {1002, K::Static, "", 256, 65, 80, 28, 0},
        {1003, K::Static, "", 256, 44, 45, 21, 0},
        {1004, K::Static, "", 143, 16, 106, 21, kCtlRight},
        {1005, K::Static, "", 251, 16, 57, 21, 0},
        {1013, K::Static, "", 10, 89, 72, 8, 0},
        {1014, K::Static, "", 10, 115, 72, 8, 0},
        {1019, K::Static, "", 9, 91, 73, 8, 0},
        {1020, K::Static, "", 10, 107, 72, 8, 0},
        {1021, K::Static, "", 9, 121, 72, 8, 0},
        {1045, K::PushButton, "Time", 6, 140, 61, 14, 0},
        {1046, K::PushButton, "Measured Value / Range", 67, 140, 284, 14, 0},
    };
    EXPECT_EQ(Rows(FormTemplate()), expected);
}

TEST(DialogTemplates, SampleRange107) {
    ExpectFrame(SampleRangeDialogTemplate(),
                {107, "Sample Range", 0, 0, 174, 94, kDlgPopup | kDlgCaption | kDlgModalFrame});
    // Both edit fields share this style, so they are expected to differ only in id and position.
    const unsigned edit = kCtlBorder | kCtlTabStop | kCtlAutoHScroll;
    const std::vector<Row> expected = {
        {1025, K::Edit, "", 50, 26, 40, 13, edit},
        {1044, K::Edit, "", 50, 50, 40, 13, edit},
        {1, K::DefPushButton, "OK", 127, 19, 31, 14, kCtlTabStop},
        {2, K::PushButton, "Cancel", 127, 54, 31, 14, kCtlTabStop},
        {-1, K::Static, "START", 17, 28, 25, 8, 0},
        {-1, K::Static, "END", 22, 52, 19, 8, 0},
    };
    EXPECT_EQ(Rows(SampleRangeDialogTemplate()), expected);
}

TEST(DialogTemplates, CommPort111) {
    ExpectFrame(CommPortDialogTemplate(),
                {111, "COMM PORT SET", 61, 19, 300, 166, kDlgPopup | kDlgCaption | kDlgModalFrame});
    // The four COM choices as ever, each with the device it leads to beside it, and below them
    // the chosen COM's device, picked from the ports present or typed.
    const unsigned path = kCtlNoWordWrap | kCtlNoPrefix;
    // Ids are unique only within a dialog: 1013 is a radio button here and a static text in form
    // 103. Each device text lies one unit below the top of its radio button, 27 and 28 in the
    // first row, 80 and 81 in the last. The group flag on COM1 and the next one on the group box
    // enclose the four radio buttons as one group.
    const std::vector<Row> expected = {
        {1, K::DefPushButton, "OK", 250, 25, 33, 14, kCtlTabStop},
        {2, K::PushButton, "Cancel", 250, 58, 34, 14, kCtlTabStop},
        {1013, K::AutoRadioButton, "COM&1", 19, 27, 34, 10, kCtlGroup},
        {1014, K::AutoRadioButton, "COM&2", 19, 44, 34, 10, 0},
        {1015, K::AutoRadioButton, "COM&3", 19, 62, 34, 10, 0},
        {1016, K::AutoRadioButton, "COM&4", 19, 80, 34, 10, 0},
        {-1, K::GroupBox, "COMM &PORT", 10, 12, 226, 88, kCtlGroup},
        {1030, K::Static, "", 56, 28, 176, 8, path},
        {1031, K::Static, "", 56, 45, 176, 8, path},
        {1032, K::Static, "", 56, 63, 176, 8, path},
        {1033, K::Static, "", 56, 81, 176, 8, path},
        {-1, K::Static, "Ports present:", 10, 110, 68, 8, 0},
        {1034, K::ComboBox, "", 82, 108, 208, 13, kCtlTabStop},
        {1036, K::Static, "", 10, 128, 68, 8, 0},
        {1035, K::Edit, "", 82, 126, 208, 13, kCtlBorder | kCtlTabStop | kCtlAutoHScroll},
        {1037, K::Static, "", 82, 142, 208, 17, kCtlNoPrefix},
    };
    EXPECT_EQ(Rows(CommPortDialogTemplate()), expected);
    // An id that has no template gives null, not some default dialog.
    EXPECT_EQ(FindDialogTemplate(104), nullptr);
}
