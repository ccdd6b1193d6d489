#pragma once

#include "app/template_dialog.h"
#include "platform/command_target.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>

#include <memory>
#include <string>
#include <vector>

class CMainFrame;
class CKeloDocTemplate;
class CKeloView;
class QPrinter;
class QWidget;

// The application object: start-up in its fixed order, the standard settings, the dialog
// colours, the printer, and the commands the application handles.
class CKeloApp : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    CKeloApp();
    ~CKeloApp() override;

    // False when the main window could not be created: the program then ends at once. Each of
    // files (paths as given) opens in a window of its own; without any, one new window opens.
    bool InitInstance(const std::vector<std::string>& files = {});
    // Writes the standard settings back; returns the exit code.
    int ExitInstance();

    CMainFrame* MainFrame() const { return m_pMainWnd.get(); }
    QPrinter* Printer();

    // Dialog boxes take these colours on the face, static texts, group and radio labels.
    void SetDialogBkColor(QColor background, QColor text);
    const DialogColours& DialogColoursInUse() const { return m_dialogColours; }

    bool OnUpdateCommand(int id, CCmdUI& ui) const override;
    bool OnCommand(int id) override;

    void OnFileNew();
    void OnFileOpen();
    void OnFilePrintSetup();
    void OnAppAbout();
    void OnAppExit();
    void OnOpenRecentFile(int id);
    // A new measurement window that opens path as File > Open does, refusals and messages
    // included; a file it refuses leaves the window empty.
    CKeloView* OpenFileInNewWindow(const std::string& path);

    // The recent-file list ("Recent File List"/"File1".."File4") and the preview page count
    // ("Settings"/"PreviewPages"), read at start and written at exit.
    void LoadStdProfileSettings(int maxRecentFiles);
    void SaveStdProfileSettings() const;
    // The names as the file holds them: bytes, which need not be UTF-8, and go back unchanged.
    QList<QByteArray> m_recentFiles;
    int m_nMaxRecentFiles = 4;
    int m_nNumPreviewPages = 0;

private:
    DialogColours m_dialogColours;
    std::unique_ptr<CKeloDocTemplate> m_pDocTemplate;
    std::unique_ptr<CMainFrame> m_pMainWnd;
    std::unique_ptr<QPrinter> m_printer;
};
