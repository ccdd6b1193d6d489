// Draws the program's icon at the sizes of the desktop's icon theme, as
// OUTDIR/<size>x<size>/apps/<name>.png: make_icons OUTDIR NAME SIZE...
#include "resources/app_icon.h"

#include <QDir>
#include <QImage>

#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

// Whole multiples of the drawn size keep the pixels square and sharp; any other size is
// smoothed down from the next whole multiple above it.
QImage IconAt(const QImage& drawn, int size) {
    const int base = drawn.width();
    const int whole = (size + base - 1) / base * base;
    QImage sharp = drawn.scaled(whole, whole, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (whole == size)
        return sharp;
    return sharp.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: make_icons OUTDIR NAME SIZE...\n", stderr);
        return 2;
    }
    const QImage drawn = QImage(AppIconXpm()).convertToFormat(QImage::Format_ARGB32);
    if (drawn.isNull() || drawn.width() != drawn.height()) {
        std::fputs("make_icons: the icon does not read as a square image\n", stderr);
        return 1;
    }
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const std::string_view text(argv[i]);
        int size = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
        if (ec != std::errc() || end != text.data() + text.size() || size < 1 || size > 1024) {
            std::fprintf(stderr, "make_icons: bad size %s\n", argv[i]);
            return 2;
        }
        const QString dir =
            QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString file = QDir(dir).filePath(name + QStringLiteral(".png"));
        if (!QDir().mkpath(dir) || !IconAt(drawn, size).save(file, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
