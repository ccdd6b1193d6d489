// What every machine shows alike: the program's icon on its windows, and its own interface
// face rather than whatever fontconfig picks for a plain "sans-serif".
#include "tests/app/app_fixture.h"

#include "app/message_sink.h"
#include "resources/ids.h"
#include "widgets/resource_images.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

namespace {

QImage IconImage(const QIcon& icon) {
    return icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The meter's yellow case: the toolkit's own logo has none of it.
int YellowPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == qRgb(0xFF, 0xFF, 0x00);
    return count;
}

} // namespace

class Look : public AppTest {};

TEST_F(Look, TheMaximisedMeasurementWindowShowsTheProgramsIcon) {
    Start();
    // A maximised sub-window shows its icon at the left end of the menu bar.
    QWidget* corner = Frame()->menuBar()->cornerWidget(Qt::TopLeftCorner);
    ASSERT_NE(corner, nullptr);
    ASSERT_TRUE(corner->isVisible());
    EXPECT_GT(YellowPixels(corner->grab().toImage().convertToFormat(QImage::Format_RGB32)), 20);
    EXPECT_TRUE(IconImage(View()->parentWidget()->windowIcon()) == IconImage(AppIcon()));
}

TEST_F(Look, EveryDialogCarriesTheProgramsIcon) {
    UseRealFileDialogs();
    Start();
    const QImage expected = IconImage(AppIcon());
    struct Case {
        const char* name;
        int id;
    };
    for (const Case& c : {Case{"About", ID_APP_ABOUT}, Case{"Comm Port", ID_COMM_PORT},
                          Case{"Open", ID_FILE_OPEN}, Case{"Print Setup", ID_FILE_PRINT_SETUP}}) {
        SCOPED_TRACE(c.name);
        QImage shown;
        OnModal([&](QWidget* modal) {
            shown = IconImage(modal->windowIcon());
            modal->close();
        });
        EXPECT_TRUE(Frame()->Route(c.id));
        EXPECT_TRUE(shown == expected);
    }
    // A message with no window to belong to yet, as during start-up.
    MessageSink testSink = SetMessageSink({});
    InstallWidgetMessageSink(nullptr);
    QImage shown;
    OnModal([&](QWidget* modal) {
        shown = IconImage(modal->windowIcon());
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->button(QMessageBox::Ok)->click();
        else
            modal->close();
    });
    KeloMessageBox("Failed to Open ComPort");
    SetMessageSink(testSink);
    EXPECT_TRUE(shown == expected);
}

TEST_F(Look, MenusStatusBarAndMessagesUseTheDialogFace) {
    Start();
    EXPECT_EQ(QApplication::font().family().toStdString(), "Liberation Sans");
    for (QWidget* w :
         {static_cast<QWidget*>(Frame()->menuBar()), static_cast<QWidget*>(Frame()->statusBar())}) {
        const QFontInfo info(w->font());
        EXPECT_EQ(info.family().toStdString(), "Liberation Sans") << w->metaObject()->className();
        EXPECT_FALSE(info.fixedPitch()) << w->metaObject()->className();
    }
    QMessageBox box(QMessageBox::Warning, "Pirandel 2", "Data not exist !");
    EXPECT_EQ(QFontInfo(box.font()).family().toStdString(), "Liberation Sans");
}
