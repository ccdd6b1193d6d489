/*
 * The constructor builds all the box's controls from its template and keeps them.
 */
#include "app/about_dlg.h"

#include "app/template_dialog.h"
#include "resources/dialog_templates.h"

CAboutDlg::CAboutDlg(QWidget* parent, const DialogColours& colours) : QDialog(parent) {
    m_controls = BuildTemplateDialog(this, AboutDialogTemplate(), colours);
}
