// CSV rows of readings: the cells of live rows and of rows read back from log lines, the
// date-time text, and whole files under a decimal-comma locale.
#include "datafiles/csv_rows.h"

#include "acquisition/decode_frame.h"
#include "acquisition/function_table.h"
#include "acquisition/log_line.h"
#include "tests/support/comma_locale.h"
#include "tests/support/frames.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <string>
#include <vector>

using namespace datafiles;

namespace {

// A logged reading as the tick makes it.
struct Logged {
    std::string line;
    // The value text from the frame, which CsvRow is given beside the line.
    std::string received;
    bool over;
};

// Decodes the frame, lets HandleFunction work on the reading and composes the line from both
// results. The over-range flag comes from HandleFunction and is not worked out here.
Logged LogFrame(const std::string& frame, const char* clock = "14:05:09") {
    MeterReading reading;
    DecodedExtras extras;
    std::int32_t due = 1;
    EXPECT_EQ(DecodeFrame(frame, reading, due, extras), DecodeResult::Due) << frame;
    FunctionResult fr = HandleFunction(reading, extras);
    std::string line = ComposeLogLine(reading, fr, extras, clock);
    return {line, std::string(extras.szValueAsReceived.data()), fr.bOverRange};
}

// Splits at every comma and drops the line feed. Quotes are not understood, so it fits only rows
// without a quoted cell. It starts with one cell, so a row with ten commas gives eleven and empty
// cells at the end are kept.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells(1);
    for (char c : row) {
        if (c == ',')
            cells.emplace_back();
        else if (c != '\n')
            cells.back() += c;
    }
    return cells;
}

// True when text is a number as from_chars reads it, with nothing left over.
bool IsNumber(const std::string& text) {
    double v = 0;
    // from_chars always expects a decimal point, whatever the locale: "1,5" would stop at the
    // comma and fail the check on end. It takes neither a leading blank nor a plus sign, so
    // padding left in a cell is caught too.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

TEST(CsvRows, LiveRowsHoldPlainNumbersAndUtf8Units) {
    UseDecimalCommaLocale();
    struct Case {
        std::string frame;
        std::string rowAfterTime;
    };
    // A bare point gains its zero, so " -.050" becomes -0.050 in both value columns. " 3.999" is
    // over range here: over_range is 1 and both value cells are empty, while unit and function
    // stay.
    const Case cases[] = {
        {MakeFrame('B', " 1.234"), ",1.234,Vdc,,,DCV,0,1.234,V,DC,\n"},
        {MakeFrame('B', " -.050"), ",-0.050,Vdc,,,DCV,0,-0.050,V,DC,\n"},
        {MakeFrame('B', " 3.999"), ",,Vdc,,,DCV,1,,V,DC,\n"},
    };
    for (const Case& c : cases) {
        const Logged l = LogFrame(c.frame);
        const std::string row = CsvRow("T", l.line, l.received, l.over);
        EXPECT_EQ(row, "T" + c.rowAfterTime) << "[" << l.line << "]";
    }
    // Temperatures carry the degree sign; the row has it in UTF-8 only.
    const Logged t = LogFrame(std::string("\x02") + "O  23.5  CEL   74.3 F    \r");
    const std::string row = CsvRow("T", t.line, t.received, t.over);
    EXPECT_NE(t.line.find('\xB0'), std::string::npos) << t.line;
    // Nine bytes: seven for "T,23.5," and two for the degree sign, which is the single byte B0 in
    // the line and C2 B0 in the row.
    EXPECT_EQ(row.substr(0, 9), "T,23.5,\xC2\xB0") << row;
    // A B0 without C2 before it would be a byte copied from the line undecoded. The row starts
    // with "T", so i - 1 stays inside it.
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (row[i] == '\xB0') {
            EXPECT_EQ(row[i - 1], '\xC2') << row;
        }
    }
    // Bytes above 0x9F decode as on the screen: Greek, not Latin-1.
    std::string greek = t.line;
    // Overwrites three bytes in place, so the columns behind them do not move. C1, E1 and F9 must
    // come out as the Greek letters CE 91, CE B1 and CF 89; the comma in the expected text shows
    // that they begin their cell.
    greek.replace(41, 3, "\xC1\xE1\xF9");
    EXPECT_NE(CsvRow("T", greek, t.received, t.over).find(",\xCE\x91\xCE\xB1\xCF\x89"),
              std::string::npos);
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_ALL, "C");
}

TEST(CsvRows, LogLinesGiveTheirClockValueAndOverRangeMark) {
    struct Case {
        const char* name;
        std::string frame;
        std::string row;
    };
    // 12.34 microamps is 0.00001234 A in the si_value column. The literals are broken after \xB5
    // because the A that follows is a hex digit and would be read as part of the escape. An empty
    // row means that only the comparison with the live row is made.
    const Case cases[] = {
        {"DCV", MakeFrame('B', "-1.234"), "14:05:09,-1.234,Vdc,,,DCV,0,-1.234,V,DC,\n"},
        {"over range", MakeFrame('B', " 3.999"), "14:05:09,,Vdc,,,DCV,1,,V,DC,\n"},
        {"micro amps", MakeFrame('J', " 12.34", 'u', "ADC"),
         "14:05:09,12.34,\xC2\xB5"
         "Adc,,,mA / \xC2\xB5"
         "A [DC],0,0.00001234,A,DC,\n"},
        {"logic keeps the value as received", MakeFrame('M', " 2.500"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Logged l = LogFrame(c.frame);
        // Only the line is passed here, so the value and the over-range mark have to be found
        // again in its text.
        const std::string fromLine = CsvRowOfLogLine(l.line);
        // Read back from the line, a row is the live row with the line's clock.
        EXPECT_EQ(fromLine, CsvRow("14:05:09", l.line, l.received, l.over));
        if (!c.row.empty()) {
            EXPECT_EQ(fromLine, c.row);
        }
    }
    const Logged logic = LogFrame(MakeFrame('M', " 2.500"));
    EXPECT_EQ(Cells(CsvRowOfLogLine(logic.line))[1], "2.500");
}

TEST(CsvRows, ADiodesStateWordLeavesTheValueEmptyAndDamagedLinesGiveEmptyCells) {
    const Logged diode = LogFrame(MakeFrame('G', " 0.512", ' ', "VDC", " 0.512", "VDC "));
    // Columns 15 to 20 must hold something, or the check of the value cell below would pass on a
    // blank field and prove nothing.
    ASSERT_NE(diode.line.substr(15, 6).find_first_not_of(" "), std::string::npos);
    const std::vector<std::string> cells = Cells(CsvRowOfLogLine(diode.line));
    ASSERT_EQ(cells.size(), 11u);
    // The cell may be empty or a number, but never the word from the line.
    EXPECT_TRUE(cells[1].empty() || IsNumber(cells[1])) << cells[1];

    // Even an empty line gives all eleven cells, with over_range at 0 as the only one filled.
    EXPECT_EQ(CsvRowOfLogLine(""), ",,,,,,0,,,,\n");
    // A clock cut short loses its leading blank and is otherwise passed on as it stands.
    EXPECT_EQ(CsvRowOfLogLine(" 09:00:0"), "09:00:0,,,,,,0,,,,\n");
    // A comma where the clock should be is quoted, so the row keeps its eleven cells.
    EXPECT_EQ(CsvRowOfLogLine(" 09,00\"00"), "\"09,00\"\"00\",,,,,,0,,,,\n");
}

TEST(CsvRows, TheHeaderNamesTheColumns) {
    EXPECT_EQ(
        CsvHeader(),
        "time,value,unit,aux_value,aux_unit,function,over_range,si_value,si_unit,coupling,limit\n");
}

TEST(CsvRows, TheLastCellIsTheVerdictAgainstTheLimits) {
    // A verdict handed to CsvRow goes into the last cell as it is; this call involves no limits.
    EXPECT_EQ(CsvRow("T", LogFrame(MakeFrame('B', "  5.30")).line, "  5.30", false, "high"),
              "T,5.30,Vdc,,,DCV,0,5.30,V,DC,high\n");
    Limits limits;
    limits.bEnabled = true;
    // Set by number, so the next line makes sure that row 1 is DCV before any verdict is read.
    limits.bands[1] = LimitBand{4.75, 5.25}; // DCV
    ASSERT_EQ(LimitRows()[1].key, "DCV");
    CReadingLog log;
    const char* values[] = {"  5.00", "  4.00", "  5.50", " 39.99"};
    for (const char* v : values)
        log.Append(LogFrame(MakeFrame('B', v)).line);
    log.Append(LogFrame(MakeFrame('A', " 230.0", ' ', "VAC")).line);
    // Against 4.75 to 5.25, 5.00 is in, 4.00 is low, and 5.50 and 39.99 are high. The VAC line has
    // no band, so its cell is empty.
    const char* words[] = {"in", "low", "high", "high", ""};
    const std::string csv = ComposeCsvFile(log, limits);
    // Starts behind the header; each pass then cuts one row without its line feed.
    std::size_t at = csv.find('\n') + 1;
    for (const char* word : words) {
        const std::size_t nl = csv.find('\n', at);
        ASSERT_NE(nl, std::string::npos) << csv;
        const std::vector<std::string> cells = Cells(csv.substr(at, nl - at));
        ASSERT_EQ(cells.size(), 11u);
        EXPECT_EQ(cells[10], word) << csv.substr(at, nl - at);
        at = nl + 1;
    }
    limits.bEnabled = false;
    EXPECT_EQ(ComposeCsvFile(log, limits), ComposeCsvFile(log)) << "off: no verdict at all";
    EXPECT_EQ(ComposeCsvFile(log).find(",in\n"), std::string::npos);
}

TEST(CsvRows, AFileOfTheLogParsesAsNumbersWithADecimalPointUnderACommaLocale) {
    // Required here: without a decimal-comma locale the file would show a point in any case and
    // the test would prove nothing.
    ASSERT_TRUE(UseDecimalCommaLocale()) << "kelo.sh generates de_DE.UTF-8 for this test";
    CReadingLog log;
    for (const char* v : {" 1.234", "-0.005", " 12.34", " 3.999", "  .500", "-300.0"})
        log.Append(LogFrame(MakeFrame('B', v)).line);
    const std::string csv = ComposeCsvFile(log);
    // Set back as soon as the file is composed, because a failing ASSERT below leaves the test at
    // once.
    std::setlocale(LC_ALL, "C");
    std::vector<std::string> rows;
    for (std::size_t at = 0, nl; (nl = csv.find('\n', at)) != std::string::npos; at = nl + 1)
        rows.push_back(csv.substr(at, nl - at));
    ASSERT_EQ(rows.size(), 7u) << csv;
    EXPECT_EQ(rows[0] + "\n", CsvHeader());
    // The fourth reading is over range and has no value; "  .500" gains its leading zero.
    const char* values[] = {"1.234", "-0.005", "12.34", "", "0.500", "-300.0"};
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> cells = Cells(rows[i]);
        ASSERT_EQ(cells.size(), 11u) << rows[i];
        EXPECT_EQ(cells[1], values[i - 1]) << rows[i];
        if (cells[6] == "0") {
            EXPECT_TRUE(IsNumber(cells[1])) << rows[i];
            EXPECT_NE(cells[1].find('.'), std::string::npos) << rows[i];
        } else {
            EXPECT_EQ(cells[1], "") << "over range has no value";
        }
    }
}

// The times of a live run give each row its date and milliseconds; a time that is not its
// line's second, or a log without times (a file), leaves the line's clock.
TEST(CsvRows, ALiveLogsTimesGiveFullTimesAndAFileKeepsItsClocks) {
    // The expected texts hold a local hour and an offset, so the zone is fixed. tzset makes the C
    // library read TZ again, which is also why it follows the unsetenv at the end.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    using namespace std::chrono;
    const system_clock::time_point t0{milliseconds(1798013107123)}; // 2026-12-23 09:05:07.123
    CReadingLog log;
    std::vector<system_clock::time_point> times;
    for (int i = 0; i < 3; ++i) {
        // The steps of 250 ms end at .623, so all three lines carry the clock 09:05:07 and only
        // the times tell them apart.
        const auto t = t0 + milliseconds(250 * i);
        log.Append(
            LogFrame(MakeFrame('B', " 1.234"), LocalClockText(system_clock::to_time_t(t)).c_str())
                .line);
        times.push_back(t);
    }
    std::vector<std::string> rows;
    const auto split = [&rows](const std::string& csv) {
        rows.clear();
        for (std::size_t at = 0, nl; (nl = csv.find('\n', at)) != std::string::npos; at = nl + 1)
            rows.push_back(csv.substr(at, nl - at));
    };
    split(ComposeCsvFile(log, times));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(Cells(rows[1])[0], "2026-12-23T09:05:07.123+01:00");
    EXPECT_EQ(Cells(rows[3])[0], "2026-12-23T09:05:07.623+01:00");
    split(ComposeCsvFile(log, times, {}, CsvStyle::Spreadsheet));
    // The spreadsheet style puts the three-byte UTF-8 mark before the header, hence eight bytes
    // for "time,". Its times keep the milliseconds but have no offset.
    EXPECT_EQ(rows[0].substr(0, 8), "\xEF\xBB\xBFtime,");
    EXPECT_EQ(Cells(rows[2])[0], "2026-12-23T09:05:07.373");
    // The second time is now 09:05:12 while its line says 09:05:07, so that row falls back to the
    // line's clock.
    times[1] += seconds(5);
    split(ComposeCsvFile(log, times));
    EXPECT_EQ(Cells(rows[2])[0], "09:05:07") << "a time of another second";
    // Two times for three lines cannot be matched, so none is used: even the first row, whose time
    // would still fit, shows its clock.
    times.pop_back();
    split(ComposeCsvFile(log, times));
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(Cells(rows[i])[0], "09:05:07") << "no time for each line";
    unsetenv("TZ");
    tzset();
}

TEST(CsvRows, ADateMakesAClockAFullTimeWithTheOffsetOfThatDay) {
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const CivilDate winter = *ParseCivilDate("2026-12-22");
    const CivilDate summer = *ParseCivilDate("2026-07-01");
    // The offset belongs to the date given and not to today: +01:00 in December, +02:00 in July.
    EXPECT_EQ(DatedClockText(winter, "09:05:07", CsvStyle::Plain), "2026-12-22T09:05:07+01:00");
    EXPECT_EQ(DatedClockText(summer, "23:59:59", CsvStyle::Plain), "2026-07-01T23:59:59+02:00");
    EXPECT_EQ(DatedClockText(winter, "09:05:07", CsvStyle::Spreadsheet), "2026-12-22T09:05:07");
    for (const char* bad : {"9:05:07", "24:00:00", "09:60:00", "09-05-07", "", "09:05:07x"})
        EXPECT_FALSE(DatedClockText(winter, bad, CsvStyle::Plain).has_value()) << bad;
    // 2026 is no leap year, so February 29 is refused, while 2028 has that day. Dates before 1970
    // are refused as well.
    for (const char* bad : {"2026-02-29", "2026-13-01", "2026-12-32", "26-12-22", "2026/12/22",
                            "2026-12-2x", "1969-12-31"})
        EXPECT_FALSE(ParseCivilDate(bad).has_value()) << bad;
    EXPECT_TRUE(ParseCivilDate("2028-02-29").has_value());
    // The step carries over month and year: the day after 2026-12-31 is 2027-01-01.
    const CivilDate last = NextDay(*ParseCivilDate("2026-12-31"));
    EXPECT_EQ(DatedClockText(last, "00:00:01", CsvStyle::Spreadsheet), "2027-01-01T00:00:01");
    const CivilDate leap = NextDay(*ParseCivilDate("2028-02-28"));
    EXPECT_EQ(leap.day, 29);
    unsetenv("TZ");
    tzset();
}

} // namespace
