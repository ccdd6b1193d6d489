#pragma once

#include "resources/accelerators.h"
#include "resources/menus.h"

#include <QKeySequence>
#include <QList>

#include <span>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

// Menus and accelerator keys built from the resource tables. Every command action carries
// its command id in data(); separators and popup actions carry none.
//
// Menu items get no shortcut of their own: their labels already hold the key text after '\t',
// which QMenu shows as it is, and the keys belong to the accelerator actions of the window, so
// they work whichever menu is shown and never collide with a menu item's shortcut.

QMenuBar* BuildMenuBar(std::span<const MenuEntry> menu, QWidget* parent = nullptr);
void AddMenuEntries(QMenu* menu, std::span<const MenuEntry> entries);

// One action per command id of the table, holding all its keys, added to window with
// Qt::WindowShortcut context. Returned in the order the ids first appear.
QList<QAction*> InstallAccelerators(QWidget* window, std::span<const Accelerator> table);
QKeySequence ToKeySequence(const Accelerator& accel);

// The command id an action carries; 0 for separators, popups and foreign actions.
int CommandId(const QAction* action);

// The command actions of a menu bar or menu, in menu order, popups included recursively.
QList<QAction*> CommandActions(const QWidget* menuBarOrMenu);
