#pragma once

#include <span>
#include <string>

// Accelerator table 2, active whichever menu is shown. Keys are the old virtual-key codes:
// letters are their upper-case ASCII codes.
inline constexpr int kVkBack = 0x08;
inline constexpr int kVkTab = 0x09;
inline constexpr int kVkInsert = 0x2D;
inline constexpr int kVkDelete = 0x2E;
inline constexpr int kVkF1 = 0x70;
inline constexpr int kVkF6 = 0x75;
inline constexpr int kVkAdd = 0x6B;      // "+"
inline constexpr int kVkSubtract = 0x6D; // "-"
inline constexpr int kVkOemPlus = 0xBB;  // the "=" key that "+" shares

enum AccelModifier : unsigned {
    kAccelShift = 1u,
    kAccelCtrl = 2u,
    kAccelAlt = 4u,
};

struct Accelerator {
    int key;
    unsigned modifiers;
    int id;
};

std::span<const Accelerator> MainAccelerators();

// The key as menus show it, e.g. "Ctrl+N", "Shift+F6", "Alt+Backspace".
std::string AcceleratorText(const Accelerator& accel);
