/*
 * Cuts single button images out of the toolbar strip and gathers the application icon from the
 * embedded resources. The strip is decoded again for each button requested.
 */
#include "widgets/resource_images.h"

#include "resources/toolbar.h"

#include <QDirIterator>
#include <QPixmap>

QImage ToolbarStripImage() {
    return QImage(ToolbarStripXpm());
}

// An index outside the strip gives a null image, which ToolbarIcon turns into an empty icon.
QImage ToolbarButtonImage(int image) {
    if (image < 0 || image >= kToolbarImageCount)
        return {};
    // Image 2 starts at twice the button width. The ARGB32 format provides the alpha channel and
    // lets setPixel take a colour rather than a palette index.
    QImage cut = ToolbarStripImage()
                     .copy(image * kToolbarImageWidth, 0, kToolbarImageWidth, kToolbarImageHeight)
                     .convertToFormat(QImage::Format_ARGB32);
    const QRgb face =
        qRgb((kToolbarFaceRgb >> 16) & 0xFF, (kToolbarFaceRgb >> 8) & 0xFF, kToolbarFaceRgb & 0xFF);
    for (int y = 0; y < cut.height(); ++y)
        for (int x = 0; x < cut.width(); ++x)
            if (cut.pixel(x, y) == face)
                cut.setPixel(x, y, qRgba(0, 0, 0, 0));
    return cut;
}

QIcon ToolbarIcon(int image) {
    const QImage cut = ToolbarButtonImage(image);
    return cut.isNull() ? QIcon() : QIcon(QPixmap::fromImage(cut));
}

QIcon AppIcon() {
    // Every size rendered from the drawing; the toolkit picks the nearest one.
    QIcon icon;
    QDirIterator it(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        icon.addFile(it.next());
    return icon;
}
