/*
 * Holds the shown range inside the run and works out from where it lands whether it follows new
 * samples. SetRun moves the range by the current follow mode; the user's moves all go through
 * Place, which clamps them and sets that mode anew. Zooms and Whole save the old range first,
 * while pans and scrolls leave no undo step.
 */
#include "viewer/view_range.h"

#include <algorithm>

namespace viewer {

double ViewRange::WholeEnd() const {
    // A run of one sample still has a second to be seen in.
    return std::max(m_dRunEnd, m_dRunStart + 1.0);
}

void ViewRange::SetRun(double first, double last) {
    m_dRunStart = first;
    m_dRunEnd = last;
    switch (m_follow) {
    case Follow::Whole:
        m_dStart = m_dRunStart;
        m_dEnd = WholeEnd();
        break;
    case Follow::Newest: {
        const double span = Span();
        m_dEnd = WholeEnd();
        m_dStart = std::max(m_dRunStart, m_dEnd - span);
        break;
    }
    case Follow::None:
        break;
    }
}

void ViewRange::Push() {
    m_undo.emplace_back(m_dStart, m_dEnd);
}

void ViewRange::Place(double start, double end) {
    const double whole = WholeEnd() - m_dRunStart;
    // WholeEnd keeps the run at least a second long, so the upper bound stays above kMinSpan.
    double span = std::clamp(end - start, kMinSpan, whole);
    if (span >= whole) {
        m_dStart = m_dRunStart;
        m_dEnd = WholeEnd();
        m_follow = Follow::Whole;
        return;
    }
    // The width is kept and the start gives way: in a run of 0 to 100, asking for 95 to 115 shows
    // 80 to 100.
    start = std::clamp(start, m_dRunStart, WholeEnd() - span);
    m_dStart = start;
    m_dEnd = start + span;
    // Taken to the end by hand, the view follows the newest again.
    m_follow = m_dEnd >= WholeEnd() ? Follow::Newest : Follow::None;
}

void ViewRange::ZoomAround(double at, double factor) {
    if (factor <= 0)
        return;
    const double before = Span();
    const double after = std::max(kMinSpan, before * factor);
    // Already at the smallest span: no undo step is stored for a zoom that changes nothing.
    if (after == before)
        return;
    Push();
    const double f = after / before;
    // With 0 to 10 shown, factor 0.5 around 2 gives 1 to 6, and 2 still lies a fifth of the way
    // in.
    Place(at - (at - m_dStart) * f, at + (m_dEnd - at) * f);
}

void ViewRange::ZoomTo(double start, double end) {
    if (end < start)
        std::swap(start, end);
    Push();
    Place(start, end);
}

void ViewRange::Pan(double seconds) {
    Place(m_dStart + seconds, m_dEnd + seconds);
}

void ViewRange::ScrollTo(double start) {
    Place(start, start + Span());
}

void ViewRange::Whole() {
    Push();
    Place(m_dRunStart, WholeEnd());
}

void ViewRange::Newest() {
    const double span = Span();
    Place(WholeEnd() - span, WholeEnd());
}

bool ViewRange::Undo() {
    if (m_undo.empty())
        return false;
    const auto [start, end] = m_undo.back();
    m_undo.pop_back();
    // Only the range was saved; the follow mode is judged against the run as it is now.
    Place(start, end);
    return true;
}

} // namespace viewer
