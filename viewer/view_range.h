#pragma once

// The stretch of time the viewer shows and how it moves: zoom around a point, a chosen box,
// pans, the whole run and the newest part, and the zooms taken back one at a time. While it
// shows the whole run or its newest part, it follows the run as it grows.

#include <cstddef>
#include <utility>
#include <vector>

namespace viewer {

class ViewRange {
public:
    enum class Follow {
        Whole,  // the whole run, growing with it
        Newest, // the same width, ending at the newest sample
        None,   // where the user put it
    };
    static constexpr double kMinSpan = 0.01; // seconds

    // The run now spans first..last (a first load, or rows that came since).
    void SetRun(double first, double last);
    double Start() const { return m_dStart; }
    double End() const { return m_dEnd; }
    double Span() const { return m_dEnd - m_dStart; }
    Follow Following() const { return m_follow; }
    double RunStart() const { return m_dRunStart; }
    double RunEnd() const { return WholeEnd(); }

    // factor below 1 zooms in, keeping `at` where it is on the screen.
    void ZoomAround(double at, double factor);
    void ZoomTo(double start, double end);
    void Pan(double seconds);
    void ScrollTo(double start);
    void Whole();
    void Newest();
    // Back to the range before the last zoom; false when there is none.
    bool Undo();
    std::size_t UndoDepth() const { return m_undo.size(); }

private:
    double WholeEnd() const;
    void Push();
    void Place(double start, double end); // clamped to the run, follow mode from the result

    double m_dRunStart = 0, m_dRunEnd = 0;
    double m_dStart = 0, m_dEnd = 1;
    Follow m_follow = Follow::Whole;
    std::vector<std::pair<double, double>> m_undo;
};

} // namespace viewer
