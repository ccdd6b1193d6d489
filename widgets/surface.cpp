/*
 * Draws lines, rectangles and text on a QPainter by the old platform's pixel rules. The Select and
 * Set methods just store state, which the drawing methods read when they are called. Map turns
 * logical coordinates into device pixels: one to one in Text mode, 1/1440 inch with y pointing up
 * in Twips mode. Shapes are then filled as pixel blocks through FillDevice, so their exact
 * coverage does not depend on the painter's stroking; slanted lines in Twips mode and text are
 * left to the painter.
 */
#include "widgets/surface.h"

#include "widgets/display_text.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace {

constexpr double kTwipsPerInch = 1440.0;

// Built on first use and shared by all surfaces. Realizing a font needs the GUI application
// object, which a global constant could come before.
const GdiFont& ScreenDefaultFont() {
    static const GdiFont f = MakeGdiFont(16, 0, 0, 700, false, 0, "System");
    return f;
}

const GdiFont& PrinterDefaultFont() {
    // 10 points = 200 twips of em height.
    static const GdiFont f = MakeGdiFont(-200, 0, 0, 400, false, 0, "Courier New");
    return f;
}

} // namespace

// Saves the painter's state and works in raw device pixels until the destructor restores it. The
// painter must be active and outlive the surface, and saves made in between have to be balanced.
Surface::Surface(QPainter& painter) : m_painter(painter) {
    m_painter.save();
    m_painter.resetTransform();
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, false);
}

Surface::~Surface() {
    m_painter.restore();
}

void Surface::SetMapMode(MapMode mode) {
    m_mapMode = mode;
}

void Surface::SelectPen(const QColor& colour, int width) {
    m_penNull = false;
    m_penColour = colour;
    m_penWidth = std::max(1, width);
}

// Stock pens are one unit wide. The Null pen also gets a colour, but m_penNull keeps it from being
// drawn.
void Surface::SelectStockPen(StockPen pen) {
    m_penWidth = 1;
    m_penNull = pen == StockPen::Null;
    m_penColour = pen == StockPen::White ? QColor(Qt::white) : QColor(Qt::black);
}

void Surface::SelectSolidBrush(const QColor& colour) {
    m_brushNull = false;
    m_brushColour = colour;
}

void Surface::SelectStockBrush(StockBrush brush) {
    m_brushNull = brush == StockBrush::Null;
    switch (brush) {
    case StockBrush::White:
    case StockBrush::Null:
        m_brushColour = QColor(255, 255, 255);
        break;
    case StockBrush::LightGray:
        m_brushColour = QColor(192, 192, 192);
        break;
    case StockBrush::Gray:
        m_brushColour = QColor(128, 128, 128);
        break;
    case StockBrush::DarkGray:
        m_brushColour = QColor(64, 64, 64);
        break;
    case StockBrush::Black:
        m_brushColour = QColor(0, 0, 0);
        break;
    }
}

void Surface::SelectFont(const GdiFont& font) {
    m_font = font;
    m_defaultFont = false;
}

void Surface::SelectDefaultFont() {
    m_defaultFont = true;
}

// Hands back the previous value, as the next two setters do, so that a caller can restore it.
QColor Surface::SetTextColor(const QColor& colour) {
    return std::exchange(m_textColour, colour);
}
QColor Surface::SetBkColor(const QColor& colour) {
    return std::exchange(m_bkColour, colour);
}
Surface::BkMode Surface::SetBkMode(BkMode mode) {
    return std::exchange(m_bkMode, mode);
}

double Surface::DeviceScaleX() const {
    if (m_mapMode == MapMode::Text)
        return 1.0;
    // Device pixels per twip: at 600 dpi this is 600 / 1440, about 0.417.
    return m_painter.device()->logicalDpiX() / kTwipsPerInch;
}

double Surface::DeviceScaleY() const {
    if (m_mapMode == MapMode::Text)
        return 1.0;
    return m_painter.device()->logicalDpiY() / kTwipsPerInch;
}

QPoint Surface::Map(int x, int y) const {
    if (m_mapMode == MapMode::Text)
        return QPoint(x, y);
    // The minus sign turns y around: at 600 dpi, (720, -1440) becomes (300, 600), further down the
    // page.
    return QPoint(static_cast<int>(std::lround(x * DeviceScaleX())),
                  static_cast<int>(std::lround(-y * DeviceScaleY())));
}

int Surface::PenPixels() const {
    if (m_mapMode == MapMode::Text)
        return m_penWidth;
    // A one-pixel pen of a 1200 dpi printer is a line nobody sees; keep pens at 1/300 inch.
    const int minimum = std::max(1, m_painter.device()->logicalDpiX() / 300);
    return std::max(minimum, static_cast<int>(std::lround(m_penWidth * DeviceScaleX())));
}

const GdiFont& Surface::CurrentFont() const {
    if (!m_defaultFont)
        return m_font;
    // Chosen at drawing time, so a change of map mode after SelectDefaultFont still takes effect.
    return m_mapMode == MapMode::Text ? ScreenDefaultFont() : PrinterDefaultFont();
}

QFont Surface::RealizedFont() const {
    QFont f = CurrentFont().Realize(DeviceScaleY());
    if (m_mapMode == MapMode::Text)
        f.setStyleStrategy(QFont::NoAntialias);
    return f;
}

// Empty and negative sizes draw nothing; callers rely on this, for instance Rectangle without a
// pen on a zero-width area.
void Surface::FillDevice(int x, int y, int w, int h, const QColor& colour) {
    if (w > 0 && h > 0)
        m_painter.fillRect(x, y, w, h, colour);
}

void Surface::Rectangle(int left, int top, int right, int bottom) {
    const QPoint a = Map(left, top);
    const QPoint b = Map(right, bottom);
    // Sorted after mapping, because the flipped y axis of Twips mode can swap top and bottom.
    const int l = std::min(a.x(), b.x());
    const int r = std::max(a.x(), b.x());
    const int t = std::min(a.y(), b.y());
    const int bt = std::max(a.y(), b.y());
    if (m_penNull) {
        // Without a pen the old platform fills one pixel less to the right and below.
        if (!m_brushNull)
            FillDevice(l, t, r - l - 1, bt - t - 1, m_brushColour);
        return;
    }
    if (!m_brushNull)
        FillDevice(l, t, r - l, bt - t, m_brushColour);
    // The border is at most half the side, rounded up, so opposite strips stay inside the
    // rectangle: a height of 3 with a pen of 5 gives strips of 2 that cover all three rows. A side
    // of 0 gives 0 and no border.
    const int w = std::min({PenPixels(), (r - l + 1) / 2, (bt - t + 1) / 2});
    if (w <= 0)
        return;
    // Right and bottom are exclusive: Rectangle(0, 0, 10, 10) paints pixels 0 to 9 both ways.
    FillDevice(l, t, r - l, w, m_penColour);
    FillDevice(l, bt - w, r - l, w, m_penColour);
    FillDevice(l, t, w, bt - t, m_penColour);
    FillDevice(r - w, t, w, bt - t, m_penColour);
}

void Surface::FillRect(int left, int top, int right, int bottom, const QColor& colour) {
    const QPoint a = Map(left, top);
    const QPoint b = Map(right, bottom);
    FillDevice(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
               std::abs(b.y() - a.y()), colour);
}

void Surface::MoveTo(int x, int y) {
    // Kept in logical units and mapped when a line is drawn, so a later change of map mode
    // reinterprets it.
    m_position = QPoint(x, y);
}

void Surface::LineTo(int x, int y) {
    if (!m_penNull)
        DeviceLine(Map(m_position.x(), m_position.y()), Map(x, y));
    // The position moves even with the Null pen, so the next line starts at the right place.
    m_position = QPoint(x, y);
}

void Surface::DeviceLine(QPoint from, QPoint to) {
    const int w = PenPixels();
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    if (dx == 0 && dy == 0)
        return;
    // Lines along an axis are spans that stop one pixel short of the end.
    if (dy == 0) {
        // The start pixel is drawn and the end pixel is not, in either direction. From x = 10 to 4
        // the span begins at 5 and is 6 long, covering 5 to 10; the next LineTo then draws the
        // pixel at 4.
        const int x0 = dx > 0 ? from.x() : to.x() + 1;
        FillDevice(x0, from.y() - (w - 1) / 2, std::abs(dx), w, m_penColour);
        return;
    }
    if (dx == 0) {
        const int y0 = dy > 0 ? from.y() : to.y() + 1;
        FillDevice(from.x() - (w - 1) / 2, y0, w, std::abs(dy), m_penColour);
        return;
    }
    if (m_mapMode == MapMode::Twips) {
        // On paper one pixel more or less is invisible; let the printer draw the stroke.
        QPen pen(m_penColour, w, Qt::SolidLine, Qt::FlatCap);
        m_painter.setPen(pen);
        m_painter.drawLine(from, to);
        return;
    }
    // Bresenham from the start point up to, not including, the end point.
    const int sx = dx > 0 ? 1 : -1;
    const int sy = dy > 0 ? 1 : -1;
    const int ax = std::abs(dx);
    const int ay = std::abs(dy);
    int x = from.x();
    int y = from.y();
    // Tracks the distance from the ideal line. From (0,0) to (3,1) err starts at 2 and the loop
    // paints (0,0), (1,0) and (2,1), then stops on reaching (3,1).
    int err = ax - ay;
    while (x != to.x() || y != to.y()) {
        FillDevice(x - (w - 1) / 2, y - (w - 1) / 2, w, w, m_penColour);
        // Taken once before both tests, so that the x step does not influence the decision about
        // y; both may step in one round.
        const int e2 = 2 * err;
        if (e2 > -ay) {
            err -= ay;
            x += sx;
        }
        if (e2 < ax) {
            err += ax;
            y += sy;
        }
    }
}

void Surface::SetPixel(int x, int y, const QColor& colour) {
    const QPoint p = Map(x, y);
    // In Twips mode a single device pixel would be too fine to see, so the dot is a square as wide
    // as the pen.
    const int w = m_mapMode == MapMode::Text ? 1 : std::max(1, PenPixels());
    FillDevice(p.x(), p.y(), w, w, colour);
}

void Surface::TextOut(int x, int y, std::string_view bytes) {
    if (bytes.empty())
        return;
    const QString text = FromWin1253(bytes);
    const QFont font = RealizedFont();
    const QFontMetricsF metrics(font, m_painter.device());
    const QPoint origin = Map(x, y);
    m_painter.save();
    // Moving the origin to the text position first makes the rotation turn about that point.
    m_painter.translate(origin);
    // Escapement counts tenths of a degree counter-clockwise while QPainter turns clockwise, so
    // 900 becomes -90.
    if (const int esc = CurrentFont().escapement; esc != 0)
        m_painter.rotate(-esc / 10.0);
    if (m_bkMode == BkMode::Opaque)
        m_painter.fillRect(QRectF(0, 0, metrics.horizontalAdvance(text),
                                  std::ceil(metrics.ascent() + metrics.descent())),
                           m_bkColour);
    m_painter.setFont(font);
    m_painter.setPen(m_textColour);
    // The given position is the top left of the character cell, but drawText expects the baseline,
    // which lies one ascent lower.
    m_painter.drawText(QPointF(0, std::round(metrics.ascent())), text);
    m_painter.restore();
}

// Measures with the font TextOut would use and divides by the scale to return logical units: 300
// pixels at 600 dpi are 720 twips. Both values are positive in either map mode, and escapement is
// not considered.
QSize Surface::TextExtent(std::string_view bytes) const {
    const QFontMetricsF metrics(RealizedFont(), m_painter.device());
    const QString text = FromWin1253(bytes);
    const double w = metrics.horizontalAdvance(text) / DeviceScaleX();
    const double h = (metrics.ascent() + metrics.descent()) / DeviceScaleY();
    return QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}
