#pragma once

#include "widgets/dialog_builder.h"

class QDialog;

// A modal dialog from its template: controls, frame and caption, the blue and yellow dialog
// colours, and OK and Cancel wired to accept and reject.
// custom makes the controls that are not the standard ones, as BuildDialog's factory does.
DialogControls BuildTemplateDialog(QDialog* dialog, const DialogTemplate& dialogTemplate,
                                   const ControlFactory& custom = {});

// Moves the dialog to the template's place: dialog units from the top-left of its owner's
// client area, below the owner's menu.
void PlaceOnOwner(QDialog* dialog, const DialogTemplate& dialogTemplate);
