/*
 * Turns a font request in logical units into a QFont with a pixel size. Base sets the face and
 * style, and Realize measures that face at a large reference size to work out the pixels and the
 * stretch. MakeGdiFont stores the result for scale 1 in font; changing a field afterwards does not
 * update it.
 */
#include "widgets/gdi_font.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kDefaultCellHeight = 16;
constexpr int kReferencePixels = 200;

QFont Base(const GdiFont& f) {
    QFont font;
    font.setFamily(SubstituteFace(f.face));
    // Weight 0 counts as normal, 400; the clamp keeps to the range QFont accepts.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(f.weight == 0 ? 400 : f.weight, 1, 1000)));
    font.setItalic(f.italic);
    font.setKerning(false);
    return font;
}

} // namespace

QString SubstituteFace(const std::string& face) {
    // The old platform's own sans faces have no namesake or alias here; "Courier New", "Arial"
    // and "Times New Roman" reach the Liberation faces through fontconfig.
    for (const char* sans : {"System", "MS Sans Serif", "Microsoft Sans Serif", "MS Shell Dlg", ""})
        if (face == sans)
            return QStringLiteral("Liberation Sans");
    return QString::fromLatin1(face.c_str());
}

QFont GdiFont::Realize(double unitScale) const {
    QFont result = Base(*this);
    result.setPixelSize(kReferencePixels);
    const QFontMetricsF reference(result);
    const double cellPerEm = (reference.ascent() + reference.descent()) / kReferencePixels;
    const double h = (height == 0 ? kDefaultCellHeight : std::abs(height)) * unitScale;
    // A positive height includes ascent and descent, so it is divided down to the em. If the face
    // measures 230 at 200 pixels, cellPerEm is 1.15: height 16 gives 14 pixels, height -16 gives
    // 16.
    const double em = height < 0 ? h : h / cellPerEm;
    const int pixels = std::max(1, static_cast<int>(std::lround(em)));
    if (width > 0) {
        // Stretch is a percentage of the natural average width at the final size: 14 wanted over 7
        // natural gives 200.
        const double natural = reference.averageCharWidth() * pixels / kReferencePixels;
        const int stretch = static_cast<int>(std::lround(100.0 * width * unitScale / natural));
        result.setStretch(std::clamp(stretch, 1, 4000));
    }
    result.setPixelSize(pixels);
    return result;
}

GdiFont MakeGdiFont(int height, int width, int escapement, int weight, bool italic, int charset,
                    const std::string& face) {
    GdiFont f;
    f.height = height;
    f.width = width;
    f.escapement = escapement;
    f.weight = weight;
    f.italic = italic;
    f.charset = charset;
    f.face = face;
    f.font = f.Realize(1.0);
    return f;
}
