#include "app/template_dialog.h"

#include "app/kelo_app.h"
#include "resources/ids.h"

#include <QDialog>
#include <QPushButton>

DialogControls BuildTemplateDialog(QDialog* dialog, const DialogTemplate& t) {
    DialogControls controls = BuildDialog(t, dialog);
    ApplyDialogFrame(dialog, t);
    if (CKeloApp* app = CKeloApp::Instance())
        app->ApplyDialogColours(dialog);
    dialog->setModal(true);
    if (auto* ok = controls.ItemAs<QPushButton>(IDOK))
        QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    if (auto* cancel = controls.ItemAs<QPushButton>(IDCANCEL))
        QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return controls;
}
