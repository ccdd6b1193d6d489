/*
 * Holds the About box's controls, which the constructor fills, and gives read-only access to them
 * for the dialog's lifetime.
 */
#pragma once

#include "app/template_dialog.h"
#include "widgets/dialog_builder.h"

#include <QDialog>

// The About box (template 100).
class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr, const DialogColours& colours = {});

    const DialogControls& Controls() const { return m_controls; }

private:
    DialogControls m_controls;
};
