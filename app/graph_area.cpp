#include "app/graph_area.h"

#include "resources/ids.h"

#include <QPainter>

CGraphArea::CGraphArea(QWidget* parent)
    : QFrame(parent), m_image(kGraphWidth, kGraphHeight, QImage::Format_RGB32) {
    m_image.fill(QColor(0, 255, 0));
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    // The image covers the whole client, so nothing beneath needs repainting.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CGraphArea::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(contentsRect().topLeft(), m_image);
}
