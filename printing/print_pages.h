#pragma once

#include "acquisition/reading_log.h"
#include "charts/draw_primitives.h"
#include "charts/dump_layout.h"
#include "charts/trend_chart.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Pages in twips: x to the right, y upward, origin at the top-left of the printable area.
namespace print {
constexpr int kFirstPageLines = 35;
constexpr int kLinesPerPage = 45;
constexpr int kMaxLines = 500;
constexpr int kLineStep = 300;
constexpr int kFirstPageTop = -4000;
constexpr int kPageTop = -1500;
constexpr int kTextX = 2000;
constexpr int kChartX = 1800;
constexpr int kFooterX = 5900;
constexpr int kFooterY = -15500;

enum class Job { Text, Chart, Dump };

// The job a view mode prints: 2 the dump, 3 and 4 the chart, anything else the text report.
Job JobOf(int viewMode);

// Pages of a job over lines reported lines (a negative count is none), never below 1 nor
// above what a 16-bit page number holds.
std::uint16_t PageCount(Job job, std::int64_t lines, int linesPerPage = kLinesPerPage);

// What the pass over the log yields: lines first to end - 1 reported, their extremes.
struct LogPass {
    int nFirst = 0;
    int nEnd = 0;
    float fMax = -4000.0f;
    float fMin = 4000.0f;
    // A chart job's range as chosen, which the chart spreads across its width.
    chart::SampleRange range;
    int Samples() const { return nEnd - nFirst; }
};

// The lines a job reports of a log of lineCount lines: a text job the first 500, a chart job
// those of rangeStart..rangeEnd - 1 within the first 500. An empty or inverted range is empty.
LogPass ReportedLines(Job job, std::size_t lineCount, int rangeStart, int rangeEnd);
// ReportedLines, then the value of every reported line i into values[i] and the extremes.
LogPass RunLogPass(const CReadingLog& log, Job job, int rangeStart, int rangeEnd,
                   std::span<float, kMaxLines> values);

// "%d Page" at (5900, -15500).
TextPrimitive PageFooter(int page);

// The header block of page 1 at x.
DrawList ReportHeader(int x, std::string_view fileName, const LogPass& pass);
// The log lines of page p (from 1) of a text job, or of a chart job from page 2 on.
DrawList LogLinesOfPage(const CReadingLog& log, Job job, const LogPass& pass, int page);

// The dump page: applies the display's marker to dump, then a black 100-twip square for every
// set bit that the display shows.
DrawList DumpPage(LogicDump& dump);

// One page as OnPrint draws it, before the page number line.
struct PrintedPage {
    DrawList primitives;
    bool bNoData = false; // empty log: nothing drawn, the user is told
    bool bFooter = false;
    int nLogCount = 0; // lines reported, for m_nLogCount (text and chart jobs)
};

struct PrintState {
    int nViewMode = 0;
    int nRangeStart = 0;
    int nRangeEnd = 500;
    std::string_view fileName;
};

PrintedPage LayoutPrintedPage(const CReadingLog& log, const PrintState& state, int page,
                              std::span<float, kMaxLines> values, LogicDump& dump);
} // namespace print
