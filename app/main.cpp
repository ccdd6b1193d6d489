/*
 * Answers help, version and bad options on the terminal, or starts the application, opens a viewer
 * for each "view" value and runs the event loop. The exit code is 2 for a bad command line, 0
 * after help or version or when InitInstance returns false, and otherwise the event loop's own.
 */
#include "app/command_line.h"
#include "app/display_guard.h"
#include "app/help_window.h"
#include "app/kelo_app.h"
#include "app/kelo_view.h"
#include "app/main_frame.h"
#include "app/message_sink.h"
#include "app/viewer_windows.h"
#include "resources/version.h"
#include "widgets/display_text.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    // --help and --version answer on the terminal, with no display needed.
    const KeloCommandLine line = ParseKeloCommandLine(argc, argv);
    switch (line.command) {
    case KeloCommand::Help: {
        // A QCoreApplication needs no display, which a QApplication would.
        QCoreApplication where(argc, argv);
        const QString page = CHelpWindow::HelpFilePath(QStringLiteral("kelo.html"));
        std::fputs(KeloUsageText(page.toStdString(), QFileInfo(page).isReadable()).c_str(), stdout);
        return 0;
    }
    case KeloCommand::Version:
        std::fputs(VersionText("kelo").c_str(), stdout);
        return 0;
    case KeloCommand::Error:
        std::fprintf(stderr, "kelo: %s\n(kelo --help lists the options)\n", line.error.c_str());
        return 2;
    case KeloCommand::Run:
        break;
    }

    // The guard covers just the construction of the QApplication. Being optional, it can end
    // before qapp does, though both live in the same scope.
    std::optional<CDisplayGuard> guard(std::in_place, argc, argv);
    QApplication qapp(argc, argv);
    guard.reset();
    QApplication::setApplicationName(QStringLiteral("Pirandel 2"));
    QApplication::setApplicationVersion(FromWin1253(ProgramVersion()));
    // Wayland compositors find the menu entry, and with it the icon, by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral(KELO_APP_ID));
    InstallWidgetMessageSink(nullptr);

    CKeloApp app;
    if (!app.InitInstance(line.files))
        return 0;
    InstallWidgetMessageSink(app.MainFrame());
    // There may be no view yet; the viewers then get empty Limits.
    CKeloView* view = app.MainFrame()->ActiveView();
    for (const auto& [option, value] : line.values)
        if (option == "view")
            OpenViewer(QFile::decodeName(QByteArray::fromStdString(value)), app.MainFrame(),
                       view ? view->Core().m_limitWatch.InForce() : Limits{});
    const int code = QApplication::exec();
    app.ExitInstance();
    return code;
}
