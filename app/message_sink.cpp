/*
 * Routes warning texts into a modal box; the guarded pointer turns null once the owner is
 * destroyed, leaving the box without parent.
 */
#include "app/message_sink.h"

#include "platform/message_box.h"
#include "widgets/display_text.h"

#include <QMessageBox>
#include <QPointer>

void InstallWidgetMessageSink(QWidget* owner) {
    QPointer<QWidget> guard(owner);
    SetMessageSink([guard](const std::string& text) {
        QMessageBox box(QMessageBox::Warning, FromWin1253(kAppTitle), FromWin1253(text),
                        QMessageBox::Ok, guard.data());
        box.exec();
    });
}
