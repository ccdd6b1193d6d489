/*
 * Turns a dialog template into a working Qt dialog. BuildTemplateDialog makes the controls first,
 * then sets frame, colours and button connections on the result; PlaceOnOwner is a separate step
 * that needs the dialog's parent.
 */
#include "app/template_dialog.h"

#include "resources/ids.h"

#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>

void ApplyDialogColours(QWidget* dialog, const DialogColours& colours) {
    // An invalid background also leaves the text colour unapplied.
    if (!dialog || !colours.background.isValid())
        return;
    QPalette palette = dialog->palette();
    palette.setColor(QPalette::Window, colours.background);
    palette.setColor(QPalette::WindowText, colours.text);
    dialog->setPalette(palette);
    dialog->setAutoFillBackground(true);
}

DialogControls BuildTemplateDialog(QDialog* dialog, const DialogTemplate& t,
                                   const DialogColours& colours, const ControlFactory& custom) {
    DialogControls controls = BuildDialog(t, dialog, custom);
    ApplyDialogFrame(dialog, t);
    ApplyDialogColours(dialog, colours);
    dialog->setModal(true);
    // A template may lack this button, hence the test. accept is virtual, so the click reaches an
    // override such as CSampleRangeDlg::accept.
    if (auto* ok = controls.ItemAs<QPushButton>(IDOK))
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    if (auto* cancel = controls.ItemAs<QPushButton>(IDCANCEL))
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return controls;
}

void PlaceOnOwner(QDialog* dialog, const DialogTemplate& t) {
    QWidget* parent = dialog->parentWidget();
    QWidget* owner = parent ? parent->window() : nullptr;
    if (!owner)
        return;
    QPoint origin = owner->mapToGlobal(QPoint(0, 0));
    // Qt counts the menu bar as part of the main window's area, so its height is added: an origin
    // at y 100 with a menu 22 high gives 122, before the template's own offset.
    if (auto* main = qobject_cast<QMainWindow*>(owner); main && main->menuWidget())
        origin.ry() += main->menuWidget()->height();
    dialog->move(origin + DialogPositionToPixels(t));
}
