#pragma once

#include "app/template_dialog.h"

#include <QString>

class CKeloView;
class CMainFrame;
class QPrinter;

// Ties the document, its plain child window and the measurement view together (resource 3).
class CKeloDocTemplate {
public:
    // Views go into frame's MDI area and print on printer, the program's one print setup;
    // both outlive the template.
    CKeloDocTemplate(CMainFrame* frame, QPrinter* printer, const DialogColours& colours);

    // A new document with its child window and view; path only names the window. Returns
    // nullptr when the view could not be created.
    CKeloView* OpenDocumentFile(const QString& path);

private:
    CMainFrame* m_frame;
    QPrinter* m_printer;
    DialogColours m_colours;
    int m_nUntitledCount = 0;
};
