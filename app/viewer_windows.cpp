/*
 * Opens viewer windows, finds those on screen and picks the recording that the open dialog starts
 * from. OpenViewer loads the file before showing anything, so a refused file leads only to a
 * message and a null result.
 */
#include "app/viewer_windows.h"

#include "app/data_file_dialogs.h"
#include "datafiles/recording.h"
#include "platform/message_box.h"
#include "viewer/row_reader.h"
#include "viewer/viewer_window.h"

#include <QApplication>
#include <QDir>
#include <QFile>

CViewerWindow* OpenViewer(const QString& path, QWidget* owner, const Limits& limits) {
    CViewerWindow::Dialogs dialogs;
    // NewestRecording runs at each use of the dialog, not once here, so a recording made since the
    // window opened is found.
    dialogs.openRecording = [](QWidget* parent, const CViewerWindow::Use& use) {
        return ChooseRecordingToOpen(parent, NewestRecording(), use);
    };
    dialogs.saveExport = &ChooseExportToSave;
    auto* window = new CViewerWindow(std::move(dialogs), owner);
    window->SetLimits(limits);
    QString refusal;
    if (!window->Load(path, refusal)) {
        // The window was never shown and nobody else receives it, so it is deleted here.
        delete window;
        KeloMessageBox(viewer::Utf8ToWin1253(refusal.toStdString()));
        return nullptr;
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

std::vector<CViewerWindow*> ViewerWindows() {
    std::vector<CViewerWindow*> windows;
    // Hidden viewers are left out, for instance one that is closed but not yet destroyed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<CViewerWindow*>(w); viewer && !viewer->isHidden())
            windows.push_back(viewer);
    return windows;
}

QString NewestRecording() {
    const QString folder = QFile::decodeName(QByteArray::fromStdString(RecordingsFolder()));
    // Named by their start time, the newest sorts last.
    const QStringList names =
        QDir(folder).entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    return names.isEmpty() ? folder : folder + QLatin1Char('/') + names.last();
}
