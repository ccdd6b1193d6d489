#include "app/kelo_app.h"
#include "app/main_frame.h"
#include "app/message_sink.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pirandel 2"));
    InstallWidgetMessageSink(nullptr);

    CKeloApp app;
    if (!app.InitInstance())
        return 0;
    InstallWidgetMessageSink(app.MainFrame());
    const int code = QApplication::exec();
    app.ExitInstance();
    return code;
}
