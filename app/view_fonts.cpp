#include "app/view_fonts.h"

#include <QFontMetricsF>

ViewFontSpec ViewFontSpecFor(KeloFont font) {
    switch (font) {
    case KeloFont::Value:
        return {80, 40, 0, 700, 0};
    case KeloFont::Large:
        return {40, 20, 0, 700, 0};
    case KeloFont::Medium:
        return {30, 15, 0, 400, 161};
    case KeloFont::LargeGreek:
        return {40, 20, 0, 700, 161};
    case KeloFont::Axis:
        return {13, 10, 900, 600, 161};
    case KeloFont::List:
        break;
    }
    return {14, 10, 0, 600, 161};
}

QFont MakeViewFont(KeloFont which) {
    const ViewFontSpec spec = ViewFontSpecFor(which);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setWeight(static_cast<QFont::Weight>(spec.weight));
    // A positive height asks for the character cell, internal leading included.
    font.setPixelSize(spec.height);
    const QFontMetricsF first(font);
    const int em = qMax(1, qRound(spec.height * spec.height / first.height()));
    font.setPixelSize(em);
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(QLatin1Char('x'));
    if (advance > 0)
        font.setStretch(qBound(1, qRound(100.0 * spec.width / advance), 4000));
    return font;
}
