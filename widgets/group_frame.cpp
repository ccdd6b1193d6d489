/*
 * Paints the whole group box itself: two offset rectangles form the etched frame, then the title
 * is drawn over a filled band that interrupts the top line.
 */
#include "widgets/group_frame.h"

#include <QPainter>

void CGroupFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm(font());
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    // An etched line: a shadow with a highlight one pixel below and to the right.
    const QRect frame = rect().adjusted(0, fm.height() / 2, -2, -2);
    // The highlight goes first so that the shadow wins where they cross. The frame's margin of 2
    // keeps the shifted rectangle inside the widget.
    p.setPen(palette().color(group, QPalette::Light));
    p.drawRect(frame.translated(1, 1));
    p.setPen(palette().color(group, QPalette::Mid));
    p.drawRect(frame);
    if (title().isEmpty())
        return;
    const int indent = fm.averageCharWidth();
    const QRect text(indent, 0, fm.horizontalAdvance(title()) + 4, fm.height());
    p.fillRect(text, palette().brush(group, QPalette::Window));
    p.setPen(palette().color(group, QPalette::WindowText));
    p.drawText(text, Qt::AlignCenter | Qt::TextShowMnemonic, title());
}
