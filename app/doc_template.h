#pragma once

#include <QString>

class CKeloApp;
class CKeloView;

// Ties the document, its plain child window and the measurement view together (resource 3).
class CKeloDocTemplate {
public:
    explicit CKeloDocTemplate(CKeloApp* app);

    // A new document with its child window and view; path only names the window. Returns
    // nullptr when the view could not be created.
    CKeloView* OpenDocumentFile(const QString& path);

private:
    CKeloApp* m_app;
    int m_nUntitledCount = 0;
};
