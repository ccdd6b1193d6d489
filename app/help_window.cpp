/*
 * Shows a help page in a text browser window. ShowIndex and ShowUsingHelp each name a page and an
 * anchor. ShowAt finds the file, checks that it can be read, and only then loads it and brings the
 * window forward, so a failure leaves the window as it was.
 */
#include "app/help_window.h"

#include "platform/message_box.h"
#include "widgets/display_text.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

CHelpWindow::CHelpWindow(QWidget* parent) : QTextBrowser(parent) {
    setWindowTitle(QStringLiteral("Pirandel 2 Help"));
    setOpenExternalLinks(true);
    resize(640, 520);
}

QString CHelpWindow::HelpFilePath(const QString& page) {
    // Beside the program in the build tree; where the installation puts them otherwise, found
    // from the program's own place so that any install prefix works.
    const QDir programDir(QCoreApplication::applicationDirPath());
    QString beside = programDir.filePath(page);
    if (QFileInfo::exists(beside))
        return beside;
    // Returned without a check that it exists: ShowAt tests the path and names it in its message.
    return QDir::cleanPath(programDir.filePath(QStringLiteral(KELO_HELP_FROM_BIN) + '/' + page));
}

bool CHelpWindow::ShowIndex() {
    return ShowAt(QStringLiteral("kelo.html"), QStringLiteral("index"));
}

bool CHelpWindow::ShowUsingHelp() {
    return ShowAt(QStringLiteral("using-help.html"), QStringLiteral("using-help"));
}

bool CHelpWindow::ShowAt(const QString& page, const QString& anchor) {
    const QString path = HelpFilePath(page);
    // A missing file fails here as well as one without read permission.
    if (!QFileInfo(path).isReadable()) {
        KeloMessageBox("Cannot find the help file " + ToWin1253(QDir::toNativeSeparators(path)));
        return false;
    }
    QUrl url = QUrl::fromLocalFile(path);
    url.setFragment(anchor);
    setSource(url);
    scrollToAnchor(anchor);
    show();
    raise();
    activateWindow();
    return true;
}
