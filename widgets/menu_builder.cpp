/*
 * Turns the resource tables for menus and accelerators into Qt actions and reads the command ids
 * back from them. Menu entries and accelerators with the same id become separate actions that
 * share only the number in data(), so a handler must be connected to both sets. CommandId is the
 * one test of what counts as a command, and both the menu walk and the accelerator lookup rely on
 * it.
 */
#include "widgets/menu_builder.h"

#include "widgets/display_text.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>

namespace {

void ApplyFlags(QAction* action, unsigned flags) {
    if (flags & (kMenuGrayed | kMenuInactive))
        action->setEnabled(false);
}

// Translates a virtual key code into a Qt key. Codes without a case or a place in the function key
// range pass through unchanged, so a key whose codes differ needs its own case.
int QtKey(int vk) {
    switch (vk) {
    case kVkBack:
        return Qt::Key_Backspace;
    case kVkTab:
        return Qt::Key_Tab;
    case kVkInsert:
        return Qt::Key_Insert;
    case kVkDelete:
        return Qt::Key_Delete;
    case kVkAdd:
        return Qt::Key_Plus;
    case kVkSubtract:
        return Qt::Key_Minus;
    case kVkOemPlus:
        return Qt::Key_Equal;
    default:
        break;
    }
    // Both sets number the 24 function keys consecutively, so the offset carries over: kVkF1 + 2
    // gives Qt::Key_F3.
    if (vk >= kVkF1 && vk < kVkF1 + 24)
        return Qt::Key_F1 + (vk - kVkF1);
    // Letters and digits have the same codes in both.
    return vk;
}

void Collect(const QWidget* menu, QList<QAction*>& out) {
    for (QAction* a : menu->actions()) {
        // A popup's own action is never listed, only the commands below it; separators drop out
        // because their id is 0.
        if (QMenu* sub = a->menu())
            Collect(sub, out);
        else if (CommandId(a) != 0)
            out.append(a);
    }
}

} // namespace

void AddMenuEntries(QMenu* menu, std::span<const MenuEntry> entries) {
    for (const MenuEntry& e : entries) {
        switch (e.kind) {
        case MenuKind::Separator:
            menu->addSeparator();
            break;
        case MenuKind::Popup: {
            QMenu* sub = menu->addMenu(FromWin1253(e.label));
            AddMenuEntries(sub, e.Children());
            break;
        }
        case MenuKind::Item: {
            QAction* a = menu->addAction(FromWin1253(e.label));
            a->setData(e.id);
            ApplyFlags(a, e.flags);
            break;
        }
        }
    }
}

// The parent, if given, owns the bar; with a null parent the caller does.
QMenuBar* BuildMenuBar(std::span<const MenuEntry> menu, QWidget* parent) {
    auto* bar = new QMenuBar(parent);
    for (const MenuEntry& e : menu) {
        if (e.kind == MenuKind::Popup) {
            QMenu* sub = bar->addMenu(FromWin1253(e.label));
            AddMenuEntries(sub, e.Children());
        } else if (e.kind == MenuKind::Item) {
            QAction* a = bar->addAction(FromWin1253(e.label));
            a->setData(e.id);
            ApplyFlags(a, e.flags);
        } else {
            bar->addSeparator();
        }
    }
    return bar;
}

QKeySequence ToKeySequence(const Accelerator& accel) {
    Qt::KeyboardModifiers mods;
    if (accel.modifiers & kAccelCtrl)
        mods |= Qt::ControlModifier;
    if (accel.modifiers & kAccelAlt)
        mods |= Qt::AltModifier;
    if (accel.modifiers & kAccelShift)
        mods |= Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(mods, static_cast<Qt::Key>(QtKey(accel.key))));
}

QList<QAction*> InstallAccelerators(QWidget* window, std::span<const Accelerator> table) {
    QList<QAction*> actions;
    for (const Accelerator& accel : table) {
        // Ids 5, 7, 5 give two actions, the first holding two keys.
        auto it = std::find_if(actions.begin(), actions.end(),
                               [&](QAction* a) { return CommandId(a) == accel.id; });
        QAction* a = nullptr;
        if (it == actions.end()) {
            a = new QAction(window);
            a->setData(accel.id);
            a->setShortcutContext(Qt::WindowShortcut);
            window->addAction(a);
            actions.append(a);
        } else {
            a = *it;
        }
        // setShortcuts replaces the whole list, so the earlier keys are read first and written
        // back with the new one.
        QList<QKeySequence> keys = a->shortcuts();
        keys.append(ToKeySequence(accel));
        a->setShortcuts(keys);
    }
    return actions;
}

int CommandId(const QAction* action) {
    if (action == nullptr || action->isSeparator() || action->menu() != nullptr)
        return 0;
    bool ok = false;
    // An action without data fails the conversion and reports 0, so 0 cannot serve as a real
    // command id.
    const int id = action->data().toInt(&ok);
    return ok ? id : 0;
}

QList<QAction*> CommandActions(const QWidget* menuBarOrMenu) {
    QList<QAction*> out;
    if (menuBarOrMenu != nullptr)
        Collect(menuBarOrMenu, out);
    return out;
}
