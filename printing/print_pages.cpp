/*
 * Works out which log lines a print job reports, how many pages they need and what each page
 * shows. LayoutPrintedPage is the entry for one page: JobOf picks the job, RunLogPass fills values
 * and the extremes, and the header, chart or log lines are laid out from that pass. PageCount and
 * LogLinesOfPage share the same page sizes and must be changed together. A dump job takes a
 * separate path that uses only the dump bytes.
 */
#include "printing/print_pages.h"

#include "acquisition/log_line.h"
#include "charts/trend_chart.h"
#include "printing/print_chart.h"

#include <algorithm>
#include <charconv>
#include <limits>

// GCC 12 warns that a moved std::variant holding a std::string "may be used uninitialized" when
// the draw list grows; the variant is always constructed, and the warning is a known false one.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace print {
namespace {

TextPrimitive Text(int x, int y, std::string text) {
    TextPrimitive t;
    t.x = x;
    t.y = y;
    t.text = std::move(text);
    t.bOpaque = true; // the page's white text background
    return t;
}

// printf("%f") whatever the locale: Qt's setlocale would give a German user a decimal comma.
std::string Fixed(float v) {
    // The longest float has 39 digits before the point; with a sign, the point and six decimals
    // that is 47 characters, so 64 is enough.
    char buf[64];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 6);
    return r.ec == std::errc() ? std::string(buf, r.ptr) : std::string();
}

// Rounds up for a count that is not negative, which is what PageCount passes: 45 lines at 45 a
// page give 1, 46 give 2.
int CeilDiv(std::int64_t a, int b) {
    return static_cast<int>(a / b + (a % b ? 1 : 0));
}

} // namespace

Job JobOf(int viewMode) {
    if (viewMode == 2)
        return Job::Dump;
    if (viewMode == 3 || viewMode == 4)
        return Job::Chart;
    return Job::Text;
}

std::uint16_t PageCount(Job job, std::int64_t lines, int linesPerPage) {
    if (linesPerPage <= 0)
        linesPerPage = kLinesPerPage;
    lines = std::max<std::int64_t>(lines, 0);
    // A text job has room for 35 lines under its header, so 35 lines take 1 page, 36 take 2 and 81
    // take 3. A chart job gives page 1 to the chart and starts its lines on page 2: 45 lines take
    // 2 pages, 46 take 3.
    std::int64_t pages = 1;
    if (job == Job::Text && lines > kFirstPageLines)
        pages = 1 + CeilDiv(lines - kFirstPageLines, linesPerPage);
    else if (job == Job::Chart)
        pages = CeilDiv(lines, linesPerPage) + 1;
    return static_cast<std::uint16_t>(
        std::clamp<std::int64_t>(pages, 1, std::numeric_limits<std::uint16_t>::max()));
}

LogPass ReportedLines(Job job, std::size_t lineCount, int rangeStart, int rangeEnd) {
    LogPass pass;
    const int count = static_cast<int>(std::min<std::size_t>(lineCount, kMaxLines));
    if (job == Job::Chart) {
        // The end is clamped first and then bounds the start, so nFirst cannot pass nEnd. A range
        // of 300 to 100 over a full log gives 100 and 100, which is no samples.
        pass.nEnd = std::clamp(rangeEnd, 0, count);
        pass.nFirst = std::clamp(rangeStart, 0, pass.nEnd);
        // The range is not cut to the log's length: with 200 lines and a range of 0 to 500, the
        // plot stops two fifths of the way across.
        pass.range = chart::SampleRange::Of(rangeStart, rangeEnd);
    } else {
        pass.nEnd = count;
    }
    return pass;
}

// The extremes keep their starting values of -4000 and 4000 when no line is reported. A NaN is
// stored in values but leaves both extremes alone, since its comparisons are false.
LogPass RunLogPass(const CReadingLog& log, Job job, int rangeStart, int rangeEnd,
                   std::span<float, kMaxLines> values) {
    LogPass pass = ReportedLines(job, log.Count(), rangeStart, rangeEnd);
    for (int i = pass.nFirst; i < pass.nEnd; ++i) {
        const float v =
            chart::SampleValue(ReadLogLine(log.Line(static_cast<std::size_t>(i))).valueText, 0);
        values[static_cast<std::size_t>(i)] = v;
        pass.fMax = std::max(pass.fMax, v);
        pass.fMin = std::min(pass.fMin, v);
    }
    return pass;
}

TextPrimitive PageFooter(int page) {
    return Text(kFooterX, kFooterY, std::to_string(page) + " Page");
}

// The block ends at -3500 because the text job's first log line and the chart's title both stand
// at -4000.
DrawList ReportHeader(int x, std::string_view fileName, const LogPass& pass) {
    return {
        Text(x, -1500, "Printing Filename    " + std::string(fileName)),
        Text(x, -2500, "Number of Samples  : " + std::to_string(pass.Samples())),
        Text(x, -3000, "Value of Maximum   : " + Fixed(pass.fMax)),
        Text(x, -3500, "Value of Minimum   : " + Fixed(pass.fMin)),
    };
}

DrawList LogLinesOfPage(const CReadingLog& log, Job job, const LogPass& pass, int page) {
    DrawList out;
    int first = 0;
    int last = 0; // one past
    int top = kPageTop;
    int x = kTextX;
    if (job == Job::Chart) {
        if (page < 2)
            return out;
        x = kChartX;
        // Chart lines start from the chosen range, whereas a text job's pass starts at 0 and needs
        // no offset. A page past the end gets last no greater than first and comes out empty.
        first = pass.nFirst + kLinesPerPage * (page - 2);
        last = std::min(first + kLinesPerPage, pass.nEnd);
    } else if (page <= 1) {
        top = kFirstPageTop;
        last = std::min(kFirstPageLines, pass.nEnd);
    } else {
        first = kFirstPageLines + kLinesPerPage * (page - 2);
        last = std::min(first + kLinesPerPage, pass.nEnd);
    }
    for (int i = first; i < last; ++i)
        out.push_back(Text(x, top - kLineStep * (i - first),
                           std::string(log.Line(static_cast<std::size_t>(i)))));
    return out;
}

// The bytes are seven columns of 128 rows, read from offset 2 of the dump; row 0 of each column is
// skipped and the last column shows three bits. Byte i = 130 is column 1, row 2, and its bit 3
// becomes a square at x 4100, y -13800. Higher rows stand higher on the page.
DrawList DumpPage(LogicDump& dump) {
    ApplyDumpMarker(dump);
    DrawList out;
    for (int i = 0; i < 896; ++i) {
        const int r = i % 128;
        if (r == 0)
            continue;
        const int g = i / 128;
        const int b = dump[static_cast<std::size_t>(i) + 2];
        const int bits = g == 6 ? 3 : 8;
        for (int k = 0; k < bits; ++k) {
            if (!(b & (1 << k)))
                continue;
            const int x = 3000 + 800 * g + 100 * k;
            const int y = 100 * (r - 140);
            out.push_back(RectanglePrimitive{x, y, x + 100, y + 100, kBlack, kBlack});
        }
    }
    return out;
}

PrintedPage LayoutPrintedPage(const CReadingLog& log, const PrintState& state, int page,
                              std::span<float, kMaxLines> values, LogicDump& dump) {
    PrintedPage out;
    const Job job = JobOf(state.nViewMode);
    // The dump comes before the check for an empty log because it does not read the log.
    if (job == Job::Dump) {
        out.primitives = DumpPage(dump);
        return out;
    }
    if (log.Empty()) {
        out.bNoData = true;
        return out;
    }
    // The pass is made again for each page, so values are fresh from the log when ChartPage
    // rewrites them, and the header shows the extremes of the main readings even for a diode
    // chart.
    const LogPass pass = RunLogPass(log, job, state.nRangeStart, state.nRangeEnd, values);
    out.nLogCount = pass.Samples();
    out.bFooter = true;
    if (page <= 1) {
        out.primitives = ReportHeader(job == Job::Chart ? kChartX : kTextX, state.fileName, pass);
        DrawList rest = job == Job::Chart ? ChartPage(log, pass, state.nViewMode == 4, values)
                                          : LogLinesOfPage(log, job, pass, page);
        out.primitives.insert(out.primitives.end(), rest.begin(), rest.end());
    } else {
        out.primitives = LogLinesOfPage(log, job, pass, page);
    }
    return out;
}
} // namespace print
