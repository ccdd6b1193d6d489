#pragma once

#include <cstddef>
#include <span>

// Menus 2 and 3 as data. Labels are stored exactly: '&' marks the mnemonic, '\t' separates
// the key text shown at the right of the item.

enum class MenuKind { Item, Separator, Popup };

// Stored states; they hold only until the update pass first sets the item.
enum MenuFlag : unsigned {
    kMenuGrayed = 1u,   // shown greyed
    kMenuInactive = 2u, // cannot be chosen but drawn normally
};

struct MenuEntry {
    MenuKind kind;
    const char* label; // nullptr for a separator
    int id;            // 0 for separators and popups
    unsigned flags;
    const MenuEntry* children; // popup contents
    std::size_t childCount;

    std::span<const MenuEntry> Children() const { return {children, childCount}; }
};

// Menu 2: shown while no measurement window exists.
std::span<const MenuEntry> MainFrameMenu();
// Menu 3: the menu of the document type, shown while a measurement window exists.
std::span<const MenuEntry> DocumentMenu();
// The viewer's menu (File and View of a long run's window).
std::span<const MenuEntry> ViewerMenu();
// By resource id (2, 3 or 4); empty for any other id.
std::span<const MenuEntry> MenuResource(int id);
