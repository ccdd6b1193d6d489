#pragma once

#include "platform/dialog_builder.h"

class QDialog;

// A modal dialog from its template: controls, frame and caption, the blue and yellow dialog
// colours, and OK and Cancel wired to accept and reject.
DialogControls BuildTemplateDialog(QDialog* dialog, const DialogTemplate& dialogTemplate);
