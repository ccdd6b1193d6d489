#pragma once

#include "widgets/gdi_font.h"

#include <QColor>
#include <QPoint>
#include <QSize>

#include <string_view>

class QPainter;

// A drawing surface with the old platform's semantics over a QPainter (a QImage for the
// screen's graph area, a QPrinter for pages). It starts with the old defaults: black pen one
// pixel wide, white brush, the default font, black text on an opaque white background,
// pixel mapping, current position (0,0).
//
// Rectangle(l,t,r,b) fills with the brush and outlines with the pen; both stay inside
// l..r-1 x t..b-1. LineTo leaves out its end point. TextOut puts the text's top-left corner
// at the point. In twips mode one logical unit is 1/1440 inch, x grows to the right and y
// upward from the top-left corner of the printable area; coordinates are mapped to device
// pixels and drawn there, so text is never drawn under a flipped transform.
class Surface {
public:
    enum class MapMode { Text, Twips };
    enum class BkMode { Transparent, Opaque };
    enum class StockBrush { White, LightGray, Gray, DarkGray, Black, Null };
    enum class StockPen { White, Black, Null };

    explicit Surface(QPainter& painter);
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    void SetMapMode(MapMode mode);

    void SelectPen(const QColor& colour, int width = 1);
    void SelectStockPen(StockPen pen);
    void SelectSolidBrush(const QColor& colour);
    void SelectStockBrush(StockBrush brush);
    void SelectFont(const GdiFont& font);
    // The surface's default font: a bold sans cell of 16 pixels on the screen, 10-point
    // "Courier New" in twips mode (log lines keep their columns on paper).
    void SelectDefaultFont();

    // Each returns the previous setting.
    QColor SetTextColor(const QColor& colour);
    QColor SetBkColor(const QColor& colour);
    BkMode SetBkMode(BkMode mode);

    void Rectangle(int left, int top, int right, int bottom);
    void FillRect(int left, int top, int right, int bottom, const QColor& colour);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);
    QPoint CurrentPosition() const { return m_position; }
    void SetPixel(int x, int y, const QColor& colour);
    void TextOut(int x, int y, std::string_view bytes);
    // The cell of the text in logical units, as TextOut would draw it unrotated.
    QSize TextExtent(std::string_view bytes) const;

private:
    QPoint Map(int x, int y) const;
    double DeviceScaleX() const;
    double DeviceScaleY() const;
    int PenPixels() const;
    QFont RealizedFont() const;
    const GdiFont& CurrentFont() const;
    void FillDevice(int x, int y, int w, int h, const QColor& colour);
    void DeviceLine(QPoint from, QPoint to);

    QPainter& m_painter;
    MapMode m_mapMode = MapMode::Text;
    bool m_penNull = false;
    QColor m_penColour = Qt::black;
    int m_penWidth = 1;
    bool m_brushNull = false;
    QColor m_brushColour = Qt::white;
    bool m_defaultFont = true;
    GdiFont m_font;
    QColor m_textColour = Qt::black;
    QColor m_bkColour = Qt::white;
    BkMode m_bkMode = BkMode::Opaque;
    QPoint m_position;
};
