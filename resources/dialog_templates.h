#pragma once

#include <cstddef>
#include <span>

// Dialog templates 100, 103, 107 and 111 as data. Positions and sizes are dialog units of the
// template's font; texts are 8-bit.

enum class ControlKind {
    Static,
    PushButton,
    DefPushButton,
    AutoRadioButton,
    GroupBox,
    Edit,
    ListBox,
    ComboBox, // a drop-down list to choose from, without an edit field
};

enum ControlStyle : unsigned {
    kCtlTabStop = 1u << 0,
    kCtlGroup = 1u << 1, // first control of a group
    kCtlDisabled = 1u << 2,
    kCtlBorder = 1u << 3,
    kCtlCenter = 1u << 4, // text alignment; neither this nor kCtlRight means left
    kCtlRight = 1u << 5,
    kCtlNoWordWrap = 1u << 6,
    kCtlCenterVertical = 1u << 7,
    kCtlNoPrefix = 1u << 8, // '&' shown as it is
    kCtlNotify = 1u << 9,
    kCtlExRight = 1u << 10, // extended style: right-aligned
    kCtlVScroll = 1u << 11,
    kCtlDisableNoScroll = 1u << 12, // scroll bar always shown, disabled when not needed
    kCtlNoIntegralHeight = 1u << 13,
    kCtlUseTabStops = 1u << 14,
    kCtlAutoHScroll = 1u << 15,
};

enum DialogStyle : unsigned {
    kDlgChild = 1u << 0,
    kDlgPopup = 1u << 1,
    kDlgCaption = 1u << 2,
    kDlgModalFrame = 1u << 3,
    kDlgSysMenu = 1u << 4,
    kDlgBorder = 1u << 5,
};

struct ControlTemplate {
    int id; // IDC_STATIC (-1) for controls nothing refers to
    ControlKind kind;
    const char* text;
    int x, y, w, h;
    unsigned style;
};

struct DialogTemplate {
    int id;
    const char* caption; // nullptr: no caption
    int x, y, w, h;
    const char* fontFace;
    int fontPointSize;
    unsigned style;
    const ControlTemplate* controls;
    std::size_t controlCount;

    std::span<const ControlTemplate> Controls() const { return {controls, controlCount}; }
};

const DialogTemplate& AboutDialogTemplate();       // 100
const DialogTemplate& FormTemplate();              // 103
const DialogTemplate& SampleRangeDialogTemplate(); // 107
const DialogTemplate& CommPortDialogTemplate();    // 111
// By resource id; nullptr for an id without a template.
const DialogTemplate* FindDialogTemplate(int id);
