#include "app/kelo_app.h"

#include "app/about_dlg.h"
#include "app/doc_template.h"
#include "app/kelo_view.h"
#include "app/main_frame.h"
#include "platform/kelo_settings.h"
#include "resources/dialog_templates.h"
#include "resources/ids.h"
#include "resources/strings.h"
#include "widgets/dialog_builder.h"
#include "widgets/display_text.h"
#include "widgets/resource_images.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageSetupDialog>
#include <QPalette>
#include <QPrinter>
#include <QWidget>

CKeloApp::CKeloApp() = default;

CKeloApp::~CKeloApp() {
    // Windows first: their views still reach the template and the frame while they go.
    m_pMainWnd.reset();
    m_pDocTemplate.reset();
}

bool CKeloApp::InitInstance(const std::vector<std::string>& files) {
    SetDialogBkColor(QColor(0, 0, 255), QColor(255, 255, 0));
    // The program's own look wherever it runs: the dialogs' face for menus, status bar and
    // message boxes too, whatever fontconfig would choose for a plain "sans-serif"; and its
    // icon on every window, the measurement window and dialogs included.
    QApplication::setFont(DialogFont(FormTemplate()));
    QApplication::setWindowIcon(AppIcon());
    LoadStdProfileSettings(4);

    auto frame = std::make_unique<CMainFrame>(this, &m_recentFiles);
    if (!frame->LoadFrame())
        return false;
    m_pMainWnd = std::move(frame);
    m_pDocTemplate =
        std::make_unique<CKeloDocTemplate>(m_pMainWnd.get(), Printer(), m_dialogColours);

    if (files.empty())
        OnFileNew();

    m_pMainWnd->show();
    m_pMainWnd->repaint();
    // After the window is up, so that a refusal's message has a window to stand over.
    for (const std::string& path : files)
        OpenFileInNewWindow(path);
    return true;
}

int CKeloApp::ExitInstance() {
    SaveStdProfileSettings();
    return 0;
}

QPrinter* CKeloApp::Printer() {
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return m_printer.get();
}

void CKeloApp::SetDialogBkColor(QColor background, QColor text) {
    m_dialogColours = {background, text};
}

void CKeloApp::LoadStdProfileSettings(int maxRecentFiles) {
    m_nMaxRecentFiles = maxRecentFiles;
    m_recentFiles.clear();
    for (int i = 1; i <= maxRecentFiles; ++i) {
        const std::string key = "File" + std::to_string(i);
        const std::string path = Profile::GetString("Recent File List", key.c_str(), "");
        // The list runs to its first gap; entries after one are left in the file as they are.
        if (path.empty())
            break;
        m_recentFiles.append(QByteArray::fromStdString(path));
    }
    m_nNumPreviewPages = Profile::GetInt("Settings", "PreviewPages", 0);
}

void CKeloApp::SaveStdProfileSettings() const {
    // Nobody asked for these writes: a file the run has told about already is not told again.
    const Profile::CommandWrites atExit(Profile::CommandWrites::Tell::UnlessToldThisRun);
    for (int i = 0; i < m_recentFiles.size() && i < m_nMaxRecentFiles; ++i) {
        const std::string key = "File" + std::to_string(i + 1);
        Profile::WriteString("Recent File List", key.c_str(), m_recentFiles[i].toStdString());
    }
    if (m_nNumPreviewPages != 0)
        Profile::WriteInt("Settings", "PreviewPages", m_nNumPreviewPages);
}

bool CKeloApp::OnUpdateCommand(int id, CCmdUI& ui) const {
    switch (id) {
    case ID_FILE_NEW:
    case ID_FILE_OPEN:
    case ID_FILE_PRINT_SETUP:
    case ID_APP_ABOUT:
    case ID_APP_EXIT:
        return true;
    case ID_FILE_MRU_FILE1:
        ui.Enable(!m_recentFiles.isEmpty());
        return true;
    case ID_FILE_MRU_FILE2:
    case ID_FILE_MRU_FILE3:
    case ID_FILE_MRU_FILE4:
        ui.Enable(id - ID_FILE_MRU_FILE1 < m_recentFiles.size());
        return true;
    default:
        return false;
    }
}

bool CKeloApp::OnCommand(int id) {
    switch (id) {
    case ID_FILE_NEW:
        OnFileNew();
        return true;
    case ID_FILE_OPEN:
        OnFileOpen();
        return true;
    case ID_FILE_PRINT_SETUP:
        OnFilePrintSetup();
        return true;
    case ID_APP_ABOUT:
        OnAppAbout();
        return true;
    case ID_APP_EXIT:
        OnAppExit();
        return true;
    case ID_FILE_MRU_FILE1:
    case ID_FILE_MRU_FILE2:
    case ID_FILE_MRU_FILE3:
    case ID_FILE_MRU_FILE4:
        OnOpenRecentFile(id);
        return true;
    default:
        return false;
    }
}

void CKeloApp::OnFileNew() {
    if (m_pDocTemplate)
        m_pDocTemplate->OpenDocumentFile(QString());
}

void CKeloApp::OnFileOpen() {
    // Reached only while no measurement window exists; the document reads nothing, so the
    // file only names the new window.
    const QString filter =
        FromWin1253(DocumentStringField(DocField::FilterName)) + QStringLiteral(" (*") +
        FromWin1253(DocumentStringField(DocField::FilterExt)) + QStringLiteral(")");
    const QString path =
        QFileDialog::getOpenFileName(m_pMainWnd.get(), QString(), QString(), filter);
    if (!path.isEmpty() && m_pDocTemplate)
        m_pDocTemplate->OpenDocumentFile(path);
}

CKeloView* CKeloApp::OpenFileInNewWindow(const std::string& path) {
    // The window is named after its file, so that a refusal's message is seen over the window
    // of the file it is about.
    CKeloView* view =
        m_pDocTemplate
            ? m_pDocTemplate->OpenDocumentFile(QFile::decodeName(QByteArray::fromStdString(path)))
            : nullptr;
    if (view)
        view->Core().OpenDataFile(path);
    return view;
}

void CKeloApp::OnFilePrintSetup() {
    QPageSetupDialog dialog(Printer(), m_pMainWnd.get());
    dialog.exec();
}

void CKeloApp::OnAppAbout() {
    CAboutDlg dialog(m_pMainWnd.get(), m_dialogColours);
    dialog.exec();
}

void CKeloApp::OnAppExit() {
    if (m_pMainWnd)
        m_pMainWnd->close();
}

void CKeloApp::OnOpenRecentFile(int id) {
    const int index = id - ID_FILE_MRU_FILE1;
    if (index < 0 || index >= m_recentFiles.size() || !m_pDocTemplate)
        return;
    m_pDocTemplate->OpenDocumentFile(QFile::decodeName(m_recentFiles[index]));
}
