// Any bytes as a run for the viewer: read whole, and read in two pieces cut where the first
// byte says, as a recording being written arrives. Both must give the same samples; then the
// columns of a zoomed-out and a zoomed-in view and the statistics must stay within the run.
#include "tests/fuzz/fuzz_support.h"

#include "viewer/range_stats.h"
#include "viewer/run_model.h"
#include "viewer/trace_columns.h"

#include <cmath>
#include <cstdint>
#include <string_view>

namespace {

bool SameSamples(const viewer::RunModel& a, const viewer::RunModel& b) {
    if (a.Traces().size() != b.Traces().size() || a.SampleCount() != b.SampleCount())
        return false;
    for (std::size_t t = 0; t < a.Traces().size(); ++t) {
        const auto& x = a.Traces()[t].samples;
        const auto& y = b.Traces()[t].samples;
        if (x.size() != y.size() || !(a.Traces()[t].name == b.Traces()[t].name))
            return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i].time != y[i].time || x[i].row != y[i].row ||
                !(x[i].value == y[i].value || (std::isnan(x[i].value) && std::isnan(y[i].value))))
                return false;
    }
    return true;
}

void CheckViews(const viewer::RunModel& model) {
    const double t0 = model.FirstTime(), t1 = std::max(model.LastTime(), t0 + 1);
    for (const viewer::Trace& trace : model.Traces()) {
        for (std::size_t i = 1; i < trace.samples.size(); ++i)
            FUZZ_CHECK(trace.samples[i - 1].time <= trace.samples[i].time);
        for (const auto& [from, to] :
             {std::pair{t0, t1}, std::pair{t0 + (t1 - t0) / 3, t0 + (t1 - t0) / 2}}) {
            const viewer::TraceColumns cols =
                viewer::ColumnsOf(trace, from, to, 97, model.GapSeconds());
            FUZZ_CHECK(cols.spans.size() <= 97);
            for (const viewer::ColumnSpan& s : cols.spans)
                FUZZ_CHECK(s.column >= 0 && s.column < 97 && s.min <= s.max);
            const viewer::RangeStats stats =
                viewer::StatsOf(trace, from, to, model.GapSeconds(), LimitBand{0.0, 1.0});
            FUZZ_CHECK(stats.count <= trace.samples.size());
            FUZZ_CHECK(stats.count == 0 ||
                       (stats.min <= stats.mean + 1e-6 * std::fabs(stats.mean) + 1e-30 &&
                        stats.secondsOver >= 0 && stats.secondsUnder >= 0));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    viewer::RunModel whole;
    std::string refusal;
    const bool opened = whole.Start(bytes, "run", refusal);
    FUZZ_CHECK(opened == refusal.empty());
    if (!opened)
        return 0;
    CheckViews(whole);
    const std::size_t cut = std::min<std::size_t>(bytes.size(), data[0] * 7 + 1);
    viewer::RunModel pieces;
    if (!pieces.Start(bytes.substr(0, cut), "run", refusal))
        return 0; // the first piece alone may be too short to tell the kind
    pieces.Append(bytes.substr(cut));
    if (pieces.Format() == whole.Format())
        FUZZ_CHECK(SameSamples(whole, pieces));
    return 0;
}
