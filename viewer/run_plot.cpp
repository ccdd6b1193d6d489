/*
 * Draws a run's shown traces as stacked lanes over one time axis and turns mouse and keys into
 * changes of the shared view range and the two cursors. Painting and input both go through
 * PlotRectIn and the range, so that a pixel and a time mean the same in both. Changes of range,
 * shown traces or limit bands end in Changed, which repaints and tells listeners; cursor changes
 * repaint and send a signal of their own. Paint depends on the given size and not on the widget's,
 * so it serves other devices too.
 */
#include "viewer/run_plot.h"

#include "viewer/axis_ticks.h"
#include "viewer/trace_columns.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace viewer;

namespace {

// The margins in pixels: the value labels stand in the left one, up to two lines of time and date
// in the bottom one.
constexpr int kLeft = 86, kRight = 12, kTop = 6, kBottom = 40, kLaneGap = 8;
constexpr double kWheelZoom = 0.8; // one notch of the wheel

QString Text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// Joints may lie far outside the view; the painter is given what it can hold.
double Clamped(double column) {
    return std::clamp(column, -1e6, 1e6);
}

} // namespace

// Model and range are held by reference, so both must outlive the widget; zooming and panning here
// change the caller's range.
CRunPlot::CRunPlot(const RunModel& model, ViewRange& range, QWidget* parent)
    : QWidget(parent), m_model(model), m_range(range) {
    setObjectName(QStringLiteral("runPlot"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, moves arrive only while a button is down and Hovered would stay silent
    // otherwise.
    setMouseTracking(true);
    setMinimumSize(320, 200);
    // Qt no longer clears the background, so Paint has to fill every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Chosen by the trace's index in the model, not by its lane, so hiding one trace does not recolour
// the others. The colours repeat after six.
QColor CRunPlot::TraceColor(std::size_t trace) {
    static const QColor kColors[] = {{0, 80, 200},  {200, 30, 30}, {0, 130, 50},
                                     {130, 0, 160}, {200, 110, 0}, {0, 130, 140}};
    return kColors[trace % std::size(kColors)];
}

void CRunPlot::SetShown(std::vector<bool> shown) {
    m_shown = std::move(shown);
    Changed();
}

void CRunPlot::SetLimitBand(const std::string& function, std::optional<LimitBand> band) {
    if (band)
        m_bands[function] = *band;
    else
        m_bands.erase(function);
    Changed();
}

std::optional<LimitBand> CRunPlot::LimitBandOf(const std::string& function) const {
    const auto it = m_bands.find(function);
    return it == m_bands.end() ? std::nullopt : std::optional<LimitBand>(it->second);
}

void CRunPlot::PlaceCursor(double t) {
    // A first, then B; with both set, the nearer one moves.
    const bool moveA =
        !m_cursorA || (m_cursorB && std::fabs(t - *m_cursorA) <= std::fabs(t - *m_cursorB));
    (moveA ? m_cursorA : m_cursorB) = t;
    update();
    emit CursorsChanged();
}

void CRunPlot::ClearCursors() {
    m_cursorA.reset();
    m_cursorB.reset();
    update();
    emit CursorsChanged();
}

// The smallest widget, 320 by 200, leaves a plot of 222 by 154. At least one pixel remains each
// way, since TimeAtX divides by the width.
QRect CRunPlot::PlotRectIn(QSize size) const {
    return QRect(kLeft, kTop, std::max(1, size.width() - kLeft - kRight),
                 std::max(1, size.height() - kTop - kBottom));
}

double CRunPlot::TimeAtX(int x) const {
    const QRect plot = PlotRect();
    // The half takes the middle of the pixel: with 100 pixels over 50 s from 0, the leftmost
    // column is 0.25 s. Columns outside the plot give times outside the view.
    return m_range.Start() + (x - plot.left() + 0.5) * m_range.Span() / plot.width();
}

int CRunPlot::XOfTime(double t) const {
    const QRect plot = PlotRect();
    return plot.left() + int(ColumnOf(t, m_range.Start(), m_range.End(), plot.width()));
}

std::vector<std::pair<std::size_t, QRect>> CRunPlot::Lanes(QSize size) const {
    std::vector<std::size_t> shown;
    for (std::size_t t = 0; t < m_model.Traces().size(); ++t)
        if (t >= m_shown.size() || m_shown[t])
            shown.push_back(t);
    std::vector<std::pair<std::size_t, QRect>> lanes;
    if (shown.empty())
        return lanes;
    const QRect plot = PlotRectIn(size);
    const int n = int(shown.size());
    // Three lanes in 154 pixels get (154 - 16) / 3 = 46 each. What the division leaves over stays
    // empty at the bottom. With very many lanes this can fall below 1, hence the maximum below.
    const int height = (plot.height() - kLaneGap * (n - 1)) / n;
    for (int i = 0; i < n; ++i)
        lanes.emplace_back(shown[std::size_t(i)],
                           QRect(plot.left(), plot.top() + i * (height + kLaneGap), plot.width(),
                                 std::max(1, height)));
    return lanes;
}

void CRunPlot::Paint(QPainter& painter, QSize size) const {
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const QRect plot = PlotRectIn(size);
    if (m_model.Empty()) {
        painter.setPen(Qt::black);
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("No readings yet"));
        return;
    }
    // The time grid goes first and the cursors last, so the traces lie over the one and under the
    // other.
    PaintTimeAxis(painter, plot);
    for (const auto& [trace, lane] : Lanes(size))
        PaintLane(painter, trace, lane);
    PaintCursors(painter, plot);
}

void CRunPlot::PaintTimeAxis(QPainter& painter, const QRect& plot) const {
    const auto ticks = TimeTicks(m_range.Start(), m_range.End(), plot.width(), 96, m_model.Kind(),
                                 m_model.UtcOffset(), m_model.CrossesMidnight());
    const int line = painter.fontMetrics().height();
    for (const Tick& tick : ticks) {
        const int x =
            plot.left() + int(ColumnOf(tick.at, m_range.Start(), m_range.End(), plot.width()));
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(Qt::black);
        // The label is centred on its tick; a date, where the tick has one, goes a line below.
        const QRect label(x - 60, plot.bottom() + 3, 120, line);
        painter.drawText(label, Qt::AlignHCenter | Qt::AlignTop, Text(tick.text));
        if (!tick.date.empty())
            painter.drawText(label.translated(0, line), Qt::AlignHCenter | Qt::AlignTop,
                             Text(tick.date));
    }
}

void CRunPlot::PaintLane(QPainter& painter, std::size_t index, const QRect& lane) const {
    const Trace& trace = m_model.Traces()[index];
    const TraceColumns cols =
        ColumnsOf(trace, m_range.Start(), m_range.End(), lane.width(), m_model.GapSeconds());
    // The value axis fits what is in view. With nothing in view it falls back on the range of the
    // whole trace, and for a trace without samples on 0 to 1, so there is always a scale to draw.
    RangeSummary all;
    if (!cols.any)
        all = trace.pyramid.Summary(trace.samples, 0, trace.samples.size());
    const double lo = cols.any ? cols.lo : (all.count ? all.min : 0.0);
    const double hi = cols.any ? cols.hi : (all.count ? all.max : 1.0);
    const ValueAxis axis = NiceValueAxis(lo, hi, lane.height(), 26, trace.name.unit);
    auto y = [&](double v) {
        // A lane of 101 pixels has 100 steps: on an axis from 0 to 10, the value 5 lies 50 pixels
        // above the bottom.
        const double up = (v - axis.lo) / (axis.hi - axis.lo) * (lane.height() - 1);
        // Off the lane's scale by far (a joint to a sample out of view): kept within reach.
        return lane.bottom() - int(std::lround(std::clamp(up, -1e6, 1e6)));
    };
    if (const auto band = LimitBandOf(trace.name.function)) {
        // A limit off the scale lands one pixel outside the lane. If both limits lie above it,
        // both rows are there and the intersection with the lane is empty, so nothing is filled. A
        // missing limit reaches to the lane's edge.
        auto row = [&](double v) { return std::clamp(y(v), lane.top() - 1, lane.bottom() + 1); };
        const int top = band->high ? row(*band->high) : lane.top();
        const int bottom = band->low ? row(*band->low) : lane.bottom();
        // Filled before the grid, the frame and the trace, which it would otherwise cover.
        painter.fillRect(QRect(QPoint(lane.left(), top), QPoint(lane.right(), bottom)) & lane,
                         QColor(225, 245, 225));
    }
    const int line = painter.fontMetrics().height();
    for (const Tick& tick : axis.ticks) {
        const int ty = y(tick.at);
        painter.setPen(QColor(225, 225, 225));
        painter.drawLine(lane.left(), ty, lane.right(), ty);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, ty - line / 2, lane.left() - 5, line),
                         Qt::AlignRight | Qt::AlignVCenter, Text(tick.text));
    }
    painter.setPen(QColor(150, 150, 150));
    painter.drawRect(lane.adjusted(0, 0, -1, -1));
    painter.save();
    // Joints run on to samples outside the view and must not draw over the labels or other lanes;
    // restore lifts the clip again before the name is written.
    painter.setClipRect(lane);
    painter.setPen(QPen(TraceColor(index), 0));
    QVector<QLine> lines;
    QVector<QPoint> points;
    lines.reserve(qsizetype(cols.spans.size()));
    for (const ColumnSpan& span : cols.spans) {
        const int x = lane.left() + span.column;
        // Compared in pixels, not in values: a column whose lowest and highest value fall on the
        // same row becomes a point, any other a vertical line.
        if (y(span.max) == y(span.min))
            points.push_back(QPoint(x, y(span.max)));
        else
            lines.push_back(QLine(x, y(span.max), x, y(span.min)));
    }
    QVector<QLineF> joints;
    for (const Joint& j : cols.joints)
        joints.push_back(QLineF(lane.left() + Clamped(j.column0), y(j.value0),
                                lane.left() + Clamped(j.column1), y(j.value1)));
    painter.drawLines(joints);
    painter.drawLines(lines);
    painter.drawPoints(points.data(), int(points.size()));
    painter.restore();
    painter.setPen(TraceColor(index));
    painter.drawText(lane.adjusted(6, 3, -6, -3), Qt::AlignLeft | Qt::AlignTop,
                     Text(trace.name.function + " (" + trace.name.unit + ")"));
}

void CRunPlot::PaintCursors(QPainter& painter, const QRect& plot) const {
    const std::pair<const std::optional<double>*, const char*> cursors[] = {{&m_cursorA, "A"},
                                                                            {&m_cursorB, "B"}};
    for (const auto& [cursor, name] : cursors) {
        if (!*cursor)
            continue;
        const int x =
            plot.left() + int(ColumnOf(**cursor, m_range.Start(), m_range.End(), plot.width()));
        // A cursor out of view stays set and shows again once the view comes back to it.
        if (x < plot.left() || x > plot.right())
            continue;
        painter.setPen(QPen(QColor(60, 60, 60), 0, Qt::DashLine));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        painter.setPen(Qt::black);
        painter.drawText(QPoint(x + 3, plot.top() + painter.fontMetrics().ascent()),
                         QString::fromLatin1(name));
    }
}

void CRunPlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, size());
    // The drag box is drawn here and not in Paint, so a picture made through Paint never holds it.
    // Both end columns belong to the box, hence the + 1.
    if (m_dragFrom) {
        const QRect plot = PlotRect();
        const int a = std::min(*m_dragFrom, m_dragTo), b = std::max(*m_dragFrom, m_dragTo);
        painter.fillRect(QRect(a, plot.top(), b - a + 1, plot.height()), QColor(0, 80, 200, 40));
    }
}

void CRunPlot::Changed() {
    update();
    emit ViewChanged();
}

void CRunPlot::ZoomIn() {
    m_range.ZoomAround((m_range.Start() + m_range.End()) / 2, 0.5);
    Changed();
}

void CRunPlot::ZoomOut() {
    m_range.ZoomAround((m_range.Start() + m_range.End()) / 2, 2.0);
    Changed();
}

// The fraction is of the visible span: 0.125 of an 80 s view moves it 10 s later, a negative one
// earlier.
void CRunPlot::PanBy(double fraction) {
    m_range.Pan(m_range.Span() * fraction);
    Changed();
}

void CRunPlot::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    // Qt gives 120 for one notch of a common wheel; finer devices send parts of it, which give
    // parts of a step.
    const double notches = (delta.y() != 0 ? delta.y() : delta.x()) / 120.0;
    // A sideways wheel, or Shift with the upright one, pans by a tenth of the view a notch,
    // earlier for a positive turn.
    if (delta.y() == 0 || (event->modifiers() & Qt::ShiftModifier)) {
        PanBy(-notches / 10);
    } else {
        // The factor multiplies the span: one notch up leaves 0.8 of it, one down gives 1.25, so
        // the two cancel out.
        m_range.ZoomAround(TimeAtX(int(event->position().x())), std::pow(kWheelZoom, notches));
        Changed();
    }
    event->accept();
}

void CRunPlot::mousePressEvent(QMouseEvent* event) {
    // A drag starts only inside the plot, and m_dragFrom being set is what marks it as under way;
    // m_dragTo means nothing without it.
    if (event->button() == Qt::LeftButton && PlotRect().contains(event->position().toPoint())) {
        m_dragFrom = int(event->position().x());
        m_dragTo = *m_dragFrom;
    }
}

void CRunPlot::mouseMoveEvent(QMouseEvent* event) {
    const QRect plot = PlotRect();
    if (m_dragFrom) {
        // The mouse may leave the plot while dragging; the box stops at its edge.
        m_dragTo = std::clamp(int(event->position().x()), plot.left(), plot.right());
        update();
    }
    // Sent during a drag as well, and with an empty text outside the plot, so that a listener can
    // clear what it shows.
    emit Hovered(HoverText(event->position().toPoint()));
}

void CRunPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragFrom || event->button() != Qt::LeftButton)
        return;
    const QRect plot = PlotRect();
    const int from = *m_dragFrom;
    const int to = std::clamp(int(event->position().x()), plot.left(), plot.right());
    // Ended before the view changes, so the repaint that follows shows no box.
    m_dragFrom.reset();
    // A few pixels of a shaking hand are a click.
    if (std::abs(to - from) < 4) {
        // The cursor goes where the button was pressed, not where it was let go.
        PlaceCursor(TimeAtX(from));
        return;
    }
    // Works for drags in both directions. The + 1 counts the last column in: from 10 to 19 the
    // view runs from the middle of column 10 to the middle of column 20, ten columns wide.
    m_range.ZoomTo(TimeAtX(std::min(from, to)), TimeAtX(std::max(from, to) + 1));
    Changed();
}

void CRunPlot::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Plus:
    // On many keyboards plus is Shift with the equals key, so the key works without Shift too.
    case Qt::Key_Equal:
        ZoomIn();
        break;
    case Qt::Key_Minus:
        ZoomOut();
        break;
    case Qt::Key_Left:
        PanBy(-0.125);
        break;
    case Qt::Key_Right:
        PanBy(0.125);
        break;
    case Qt::Key_Home:
        m_range.Whole();
        Changed();
        break;
    case Qt::Key_End:
        m_range.Newest();
        Changed();
        break;
    case Qt::Key_Backspace:
        // With nothing to undo the view is unchanged and no signal is sent, yet the key still
        // counts as handled.
        if (m_range.Undo())
            Changed();
        break;
    case Qt::Key_Escape:
        ClearCursors();
        break;
    default:
        // Other keys go to the base class, which leaves them to the parent widget; returning here
        // keeps them from being accepted below.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

QString CRunPlot::HoverText(QPoint at) const {
    const QRect plot = PlotRect();
    if (m_model.Empty() || !plot.contains(at))
        return {};
    const double t = TimeAtX(at.x());
    std::string text = InstantText(t, m_model.Kind(), m_model.UtcOffset());
    for (const auto& [index, lane] : Lanes(size())) {
        const Trace& trace = m_model.Traces()[index];
        const auto [first, last] = IndexRange(trace, t, INFINITY);
        std::size_t near = first;
        // Takes the sample before when none follows or when it is closer: between samples at 10
        // and 12, a time of 10.5 picks 10. At equal distance the later one wins.
        if (near == trace.samples.size() ||
            (near > 0 && t - trace.samples[near - 1].time < trace.samples[near].time - t))
            near = first - 1;
        // For a trace without samples, first - 1 wraps round to a huge index, which the size test
        // catches. A sample further off than the gap is left out, as the mouse is then over a
        // pause.
        if (near >= trace.samples.size() ||
            std::fabs(trace.samples[near].time - t) > m_model.GapSeconds())
            continue;
        text += "   " + trace.name.function + " " +
                ValueText(trace.samples[near].value, trace.name.unit);
    }
    return Text(text);
}
