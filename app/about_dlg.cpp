#include "app/about_dlg.h"

#include "app/kelo_app.h"
#include "resources/dialog_templates.h"
#include "resources/ids.h"

#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    const DialogTemplate& t = AboutDialogTemplate();
    m_controls = BuildDialog(t, this);
    ApplyDialogFrame(this, t);
    if (CKeloApp* app = CKeloApp::Instance())
        app->ApplyDialogColours(this);
    setModal(true);
    if (auto* ok = m_controls.ItemAs<QPushButton>(IDOK))
        connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
