#include "app/help_window.h"

#include "platform/message_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

CHelpWindow::CHelpWindow(QWidget* parent) : QTextBrowser(parent) {
    setWindowTitle(QStringLiteral("Pirandel 2 Help"));
    setOpenExternalLinks(true);
    resize(640, 520);
}

QString CHelpWindow::HelpFilePath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kelo.html"));
}

bool CHelpWindow::ShowIndex() {
    return ShowAt(QStringLiteral("index"));
}

bool CHelpWindow::ShowUsingHelp() {
    return ShowAt(QStringLiteral("using-help"));
}

bool CHelpWindow::ShowAt(const QString& anchor) {
    const QString path = HelpFilePath();
    if (!QFileInfo(path).isReadable()) {
        KeloMessageBox("Cannot find the help file " + QDir::toNativeSeparators(path).toStdString());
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
