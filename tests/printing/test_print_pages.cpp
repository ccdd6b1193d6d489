/*
 * Checks how a log is paged and reported for printing: how many pages a job takes, which log lines
 * count, what the extremes are, and which primitives a page holds at which coordinates. The small
 * functions are tried through tables of cases, and LayoutPrintedPage, which brings them together,
 * is then checked by its texts, rectangles and flags. Tests that need a value buffer or a dump
 * make their own, so neither passes from test to test. Y is negative and falls going down the
 * page.
 */
#include "printing/print_pages.h"
#include "tests/printing/print_fixture.h"
#include "tests/support/comma_locale.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using print::Job;

struct PageCase {
    Job job;
    std::int64_t lines;
    int pages;
};

TEST(PrintPageCount, PerJobAndLines) {
    // A text job fits 35 lines on page one and 45 on each later page: 80 lines fill two pages, 81
    // need a third, and 500 give 1 + 465 / 45 rounded up = 12. A chart has no log lines on page
    // one, so 500 give 1 + 500 / 45 rounded up = 13. Zero or negative counts still make one page,
    // and a huge count stops at 65535.
    const PageCase cases[] = {
        {Job::Text, 0, 1},     {Job::Text, 35, 1},
        {Job::Text, 36, 2},    {Job::Text, 80, 2},
        {Job::Text, 81, 3},    {Job::Text, 500, 12},
        {Job::Chart, 0, 1},    {Job::Chart, 45, 2},
        {Job::Chart, 46, 3},   {Job::Chart, 100, 4},
        {Job::Chart, 500, 13}, {Job::Dump, 0, 1},
        {Job::Dump, 500, 1},   {Job::Text, -5, 1},
        {Job::Chart, -5, 1},   {Job::Text, 10'000'000, 65535},
    };
    for (const PageCase& c : cases)
        EXPECT_EQ(print::PageCount(c.job, c.lines), c.pages)
            << static_cast<int>(c.job) << " with " << c.lines << " lines";
}

TEST(PrintPageCount, JobOfViewMode) {
    // Mode 7 belongs to no job of its own and falls back to text.
    const std::pair<int, Job> cases[] = {{0, Job::Text},  {1, Job::Text},  {2, Job::Dump},
                                         {3, Job::Chart}, {4, Job::Chart}, {7, Job::Text}};
    for (const auto& [mode, job] : cases)
        EXPECT_EQ(print::JobOf(mode), job) << mode;
}

TEST(PrintLogPass, ReportedLinesOfJobs) {
    // The range is half open. A text job ignores start and end: 40 lines with 100..10 still give
    // 0..40. A chart clamps them to the log and to 500 lines, and pulls a start past the end back
    // to it, so 30..10 gives the empty range 10..10 and not a negative count.
    struct Case {
        Job job;
        std::size_t count;
        int start, end;
        int first, last;
    } cases[] = {
        {Job::Text, 600, 0, 500, 0, 500},  {Job::Text, 40, 100, 10, 0, 40},
        {Job::Chart, 100, 0, 500, 0, 100}, {Job::Chart, 100, 20, 500, 20, 100},
        {Job::Chart, 600, 0, 700, 0, 500}, {Job::Chart, 100, 30, 10, 10, 10},
        {Job::Chart, 100, -5, 50, 0, 50},
    };
    for (const Case& c : cases) {
        const print::LogPass p = print::ReportedLines(c.job, c.count, c.start, c.end);
        EXPECT_EQ(p.nFirst, c.first) << c.count << " " << c.start << ".." << c.end;
        EXPECT_EQ(p.nEnd, c.last) << c.count << " " << c.start << ".." << c.end;
        EXPECT_GE(p.Samples(), 0);
    }
}

TEST(PrintLogPass, ExtremesAndValues) {
    // " OVER " holds no figure and reads as 0, which makes it the maximum beside -1.5.
    struct Case {
        std::vector<std::string> values;
        float max, min;
    } cases[] = {
        {{" 1.000", " 2.000", " 3.000"}, 3.0f, 1.0f},
        {{" 2.500"}, 2.5f, 2.5f},
        {{" OVER ", " -1.50"}, 0.0f, -1.5f},
    };
    for (const Case& c : cases) {
        CReadingLog log;
        for (const std::string& v : c.values)
            log.Append(ChartLine("DCV", v));
        std::array<float, 500> values{};
        // 99 lies above the values of these cases, so an entry read beyond the log would show up
        // as the maximum.
        values.fill(99.0f);
        const print::LogPass p = print::RunLogPass(log, Job::Text, 0, 500, values);
        EXPECT_EQ(p.fMax, c.max);
        EXPECT_EQ(p.fMin, c.min);
        EXPECT_EQ(values[c.values.size()], 99.0f) << "no entry beyond the log is written";
    }
}

TEST(PrintLogPass, ShortLineReadsNothingBeyondIt) {
    CReadingLog log;
    // The line ends after 65 characters, inside its value field, and the figure must come from
    // what is there.
    log.Append(std::string(63, ' ') + "7.");
    std::array<float, 500> values{};
    const print::LogPass p = print::RunLogPass(log, Job::Text, 0, 500, values);
    EXPECT_EQ(values[0], 7.0f);
    EXPECT_EQ(p.fMax, 7.0f);
}

TEST(PrintReport, HeaderOfTextAndChartJobs) {
    const CReadingLog log = LogOf({ChartLine("DCV", " 1.000"), ChartLine("DCV", " 3.000")});
    std::array<float, 500> values{};
    LogicDump dump{};
    // Both modes print the same four rows; only the left margin differs.
    for (const auto& [mode, x] : {std::pair{1, 2000}, std::pair{3, 1800}}) {
        const print::PrintedPage page =
            print::LayoutPrintedPage(log, {mode, 0, 500, "RUN1"}, 1, values, dump);
        const std::pair<std::string, int> rows[] = {
            {"Printing Filename    RUN1", -1500},
            {"Number of Samples  : 2", -2500},
            {"Value of Maximum   : 3.000000", -3000},
            {"Value of Minimum   : 1.000000", -3500},
        };
        for (const auto& [text, y] : rows) {
            const TextPrimitive* t = FindText(page.primitives, text);
            ASSERT_NE(t, nullptr) << text;
            EXPECT_EQ(t->x, x) << text;
            EXPECT_EQ(t->y, y) << text;
        }
        EXPECT_TRUE(page.bFooter);
        EXPECT_EQ(page.nLogCount, 2);
    }
}

TEST(PrintReport, FiguresKeepTheirPointInACommaLocale) {
    if (!UseDecimalCommaLocale())
        GTEST_SKIP() << "no locale with a decimal comma on this machine";
    const CReadingLog log = LogOf({ChartLine("DCV", "-2.250")});
    std::array<float, 500> values{};
    LogicDump dump{};
    const print::PrintedPage page =
        print::LayoutPrintedPage(log, {1, 0, 500, "F"}, 1, values, dump);
    // The locale is process-wide, so it goes back to "C" once the page is laid out; later tests
    // would otherwise run with the decimal comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_NE(FindText(page.primitives, "Value of Maximum   : -2.250000"), nullptr);
    EXPECT_NE(FindText(page.primitives, "Value of Minimum   : -2.250000"), nullptr);
}

TEST(PrintReport, EmptyRangeReportsStartValues) {
    const CReadingLog log = NumberedLog(10);
    std::array<float, 500> values{};
    LogicDump dump{};
    // Start 8 lies past end 4, so the range shrinks to 4..4 and no line is read. The extremes keep
    // the values they start from, -4000 and 4000.
    const print::PrintedPage page = print::LayoutPrintedPage(log, {3, 8, 4, "X"}, 1, values, dump);
    EXPECT_NE(FindText(page.primitives, "Number of Samples  : 0"), nullptr);
    EXPECT_NE(FindText(page.primitives, "Value of Maximum   : -4000.000000"), nullptr);
    EXPECT_NE(FindText(page.primitives, "Value of Minimum   : 4000.000000"), nullptr);
    EXPECT_EQ(page.nLogCount, 0);
}

// One page of one job: the log lines it must show and where the first of them stands. A firstLine
// of -1 goes with a count of 0, so it never serves as an index.
struct LinesCase {
    int mode;
    int logLines;
    int rangeStart;
    int page;
    int firstLine; // -1: none
    int count;
    int x;
    int top;
};

TEST(PrintReport, LogLinesOfPages) {
    const LinesCase cases[] = {
        {1, 40, 0, 1, 0, 35, 2000, -4000},    {1, 40, 0, 2, 35, 5, 2000, -1500},
        {1, 500, 0, 3, 80, 45, 2000, -1500},  {1, 600, 0, 12, 485, 15, 2000, -1500},
        {1, 600, 0, 13, -1, 0, 2000, 0},      {0, 10, 0, 1, 0, 10, 2000, -4000},
        {3, 100, 0, 1, -1, 0, 1800, 0},       {3, 100, 0, 2, 0, 45, 1800, -1500},
        {3, 100, 0, 3, 45, 45, 1800, -1500},  {4, 100, 0, 4, 90, 10, 1800, -1500},
        {3, 100, 20, 2, 20, 45, 1800, -1500},
    };
    for (const LinesCase& c : cases) {
        const CReadingLog log = NumberedLog(c.logLines);
        std::array<float, 500> values{};
        LogicDump dump{};
        const print::PrintedPage page =
            print::LayoutPrintedPage(log, {c.mode, c.rangeStart, 500, "F"}, c.page, values, dump);
        // Header texts share the page with the log lines; the fixed length of a log line tells
        // them apart.
        std::vector<TextPrimitive> lines;
        for (const TextPrimitive& t : Texts(page.primitives))
            if (t.text.size() == kLogLineLength)
                lines.push_back(t);
        ASSERT_EQ(static_cast<int>(lines.size()), c.count)
            << "mode " << c.mode << " page " << c.page;
        for (int k = 0; k < c.count; ++k) {
            EXPECT_EQ(lines[k].text, log.Line(static_cast<std::size_t>(c.firstLine + k)));
            EXPECT_EQ(lines[k].x, c.x);
            EXPECT_EQ(lines[k].y, c.top - 300 * k);
        }
        if (c.mode == 1 && c.page == 1) {
            // 35 lines spaced 300 apart end at -4000 - 34 * 300 = -14200.
            EXPECT_EQ(lines.back().y, -14200);
        }
    }
}

TEST(PrintReport, FooterTextAndPlace) {
    for (int page : {1, 12, 100}) {
        const TextPrimitive t = print::PageFooter(page);
        EXPECT_EQ(t.text, std::to_string(page) + " Page");
        EXPECT_EQ(t.x, 5900);
        EXPECT_EQ(t.y, -15500);
    }
}

TEST(PrintReport, EmptyLogDrawsNothing) {
    CReadingLog log;
    std::array<float, 500> values{};
    LogicDump dump{};
    // Mode 2 is left out because a dump is drawn even when the log is empty.
    for (int mode : {0, 1, 3, 4}) {
        const print::PrintedPage page =
            print::LayoutPrintedPage(log, {mode, 0, 500, "F"}, 1, values, dump);
        EXPECT_TRUE(page.bNoData) << mode;
        EXPECT_FALSE(page.bFooter) << mode;
        EXPECT_TRUE(page.primitives.empty()) << mode;
    }
}

TEST(PrintDump, SingleSquareOfByteThree) {
    LogicDump dump{};
    // Byte 2 is the first byte of group 0 and draws nothing even with all its bits set, so the one
    // square comes from byte 3.
    dump[2] = 255;
    dump[3] = 128;
    const LogicDump before = dump;
    const DrawList list = print::DumpPage(dump);
    EXPECT_EQ(dump, before);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(std::get<RectanglePrimitive>(list[0]),
              (RectanglePrimitive{3700, -13900, 3800, -13800, kBlack, kBlack}));
}

TEST(PrintDump, CellsOfGroupsAndTheirFirstByte) {
    // Groups of 128 bytes start at byte 2. The left edge is 3000 + 800 * group + 100 * bit and the
    // lower edge -14000 + 100 * r, so bit 7 of r = 1 in group 5 stands at 3000 + 4000 + 700 = 7700
    // and -13900.
    struct Case {
        std::size_t byte;
        std::uint8_t bits;
        std::size_t squares;
        int left, bottom; // of the first square
    } cases[] = {
        {2 + 127, 0x01, 1, 3000, -1300}, // group 0, r = 127
        {2 + 128 * 5 + 1, 0x80, 1, 7700, -13900},
        {2 + 128 * 6 + 1, 0xFF, 3, 7800, -13900}, // three bits in group 6
        {2 + 128 * 3, 0xFF, 0, 0, 0},             // first byte of a group
    };
    for (const Case& c : cases) {
        LogicDump dump{};
        dump[c.byte] = c.bits;
        const DrawList list = print::DumpPage(dump);
        ASSERT_EQ(list.size(), c.squares) << c.byte;
        if (c.squares) {
            const auto& r = std::get<RectanglePrimitive>(list[0]);
            EXPECT_EQ(r.left, c.left) << c.byte;
            // The field top holds the smaller y, which is the lower edge on paper.
            EXPECT_EQ(r.top, c.bottom) << c.byte;
            EXPECT_EQ(r.right - r.left, 100);
            EXPECT_EQ(r.bottom - r.top, 100);
        }
    }
}

TEST(PrintDump, DumpJobHasNoFooterEvenWithEmptyLog) {
    CReadingLog log;
    std::array<float, 500> values{};
    LogicDump dump{};
    dump[5] = 1;
    const print::PrintedPage page = print::LayoutPrintedPage(log, {2, 0, 500, ""}, 1, values, dump);
    EXPECT_FALSE(page.bNoData);
    EXPECT_FALSE(page.bFooter);
    EXPECT_EQ(page.primitives.size(), 1u);
}

} // namespace
