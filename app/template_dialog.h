#pragma once

#include "widgets/dialog_builder.h"

#include <QColor>

class QDialog;
class QWidget;

// The face and text colours of the program's dialogs; invalid ones leave the system's.
struct DialogColours {
    QColor background;
    QColor text;
};
// Only the face and the label roles: buttons, edit fields, lists and scroll bars keep theirs.
void ApplyDialogColours(QWidget* dialog, const DialogColours& colours);

// A modal dialog from its template: controls, frame and caption, the blue and yellow dialog
// colours, and OK and Cancel wired to accept and reject.
// custom makes the controls that are not the standard ones, as BuildDialog's factory does.
DialogControls BuildTemplateDialog(QDialog* dialog, const DialogTemplate& dialogTemplate,
                                   const DialogColours& colours, const ControlFactory& custom = {});

// Moves the dialog to the template's place: dialog units from the top-left of its owner's
// client area, below the owner's menu.
void PlaceOnOwner(QDialog* dialog, const DialogTemplate& dialogTemplate);
