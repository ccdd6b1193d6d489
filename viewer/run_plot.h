#pragma once

// The viewer's drawing: one lane a shown trace, stacked, each with its own value axis, over a
// shared time axis. The wheel zooms around the mouse, a dragged box zooms to its times, a click
// places cursor A and then B, the keys move the view; Paint draws the same picture on any
// device (the screen, a PNG, an SVG).

#include "viewer/range_stats.h"
#include "viewer/run_model.h"
#include "viewer/view_range.h"

#include <QColor>
#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <vector>

class QPainter;

class CRunPlot : public QWidget {
    Q_OBJECT
public:
    CRunPlot(const viewer::RunModel& model, viewer::ViewRange& range, QWidget* parent = nullptr);

    // Which traces have a lane; one flag a trace of the model.
    void SetShown(std::vector<bool> shown);
    const std::vector<bool>& Shown() const { return m_shown; }
    // A limit band for the traces of a function: drawn in its lane and counted in its
    // statistics. nullopt takes it away.
    void SetLimitBand(const std::string& function, std::optional<LimitBand> band);
    std::optional<LimitBand> LimitBandOf(const std::string& function) const;

    // The cursors' times; B is set only after A.
    std::optional<double> CursorA() const { return m_cursorA; }
    std::optional<double> CursorB() const { return m_cursorB; }
    void PlaceCursor(double t);
    void ClearCursors();

    // Where the traces are drawn, in widget pixels, and the time of a column of it.
    QRect PlotRect() const { return PlotRectIn(size()); }
    QRect PlotRectIn(QSize size) const;
    double TimeAtX(int x) const;
    int XOfTime(double t) const;
    // The lanes of the shown traces, top to bottom, with the trace each draws.
    std::vector<std::pair<std::size_t, QRect>> Lanes(QSize size) const;

    void Paint(QPainter& painter, QSize size) const;
    static QColor TraceColor(std::size_t trace);

    void ZoomIn();
    void ZoomOut();
    void PanBy(double fractionOfView);

signals:
    void ViewChanged();
    void CursorsChanged();
    // What lies under the mouse: its time and each shown trace's value there.
    void Hovered(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PaintTimeAxis(QPainter& painter, const QRect& plot) const;
    void PaintLane(QPainter& painter, std::size_t trace, const QRect& lane) const;
    void PaintCursors(QPainter& painter, const QRect& plot) const;
    QString HoverText(QPoint at) const;
    void Changed();

    const viewer::RunModel& m_model;
    viewer::ViewRange& m_range;
    std::vector<bool> m_shown;
    std::map<std::string, LimitBand> m_bands;
    std::optional<double> m_cursorA, m_cursorB;
    std::optional<int> m_dragFrom;
    int m_dragTo = 0;
};
