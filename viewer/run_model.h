#pragma once

// A run as the viewer holds it: the file's rows read into one trace per function, each with
// its min/max pyramid, what was skipped and why, and the rows still unfinished at the file's
// end (a recording being written), which wait for the rest of their bytes.

#include "viewer/minmax_pyramid.h"
#include "viewer/row_reader.h"
#include "viewer/run_samples.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace viewer {

struct Trace {
    TraceName name;
    std::vector<ViewSample> samples; // in time order
    // Where the trace resumes after another function was measured: never joined to the sample
    // before. Always starts with 0.
    std::vector<std::uint32_t> segmentStarts;
    MinMaxPyramid pyramid;
    std::size_t sameSecondStart = 0; // first sample of the last second of a clock-only file

    bool StartsSegment(std::size_t index) const;
    std::size_t Bytes() const;
};

struct SkipTally {
    static constexpr std::size_t kReasons = std::size_t(SkipReason::Count);
    std::array<std::uint64_t, kReasons> count{};
    std::array<std::uint64_t, kReasons> firstLine{}; // as the user counts lines, from 1
    std::uint64_t Total() const;
};

enum class FileFormat { Recording, LogFile };

class RunModel {
public:
    // Starts on the bytes of the file (all there are so far); false with one sentence about
    // name when they are neither a recording nor a log file.
    bool Start(std::string_view bytes, std::string_view name, std::string& refusal);
    // The bytes the file grew by since. Only whole rows are taken; a part row waits.
    void Append(std::string_view more);
    // Gives back the room kept for samples to come, once the file is read.
    void ShrinkToFit();

    const std::vector<Trace>& Traces() const { return m_traces; }
    FileFormat Format() const { return m_format; }
    TimeKind Kind() const { return m_kind; }
    // East of UTC, of the first row of a recording: the time its axis shows.
    int UtcOffset() const { return m_nUtcOffset; }
    bool Empty() const { return m_nSamples == 0; }
    double FirstTime() const { return m_dFirst; }
    double LastTime() const { return m_dLast; }
    // Two samples further apart than this are not joined: a pause or a stop lies between.
    double GapSeconds() const { return m_dGap; }
    const SkipTally& Skipped() const { return m_skipped; }
    bool Unfinished() const { return !m_pending.empty(); }
    std::uint64_t BytesGiven() const { return m_nBytesGiven; }
    std::size_t SampleCount() const { return m_nSamples; }
    // Memory held for the samples and their pyramids.
    std::size_t Bytes() const;
    const CsvColumns& Columns() const { return m_columns; }
    // True when the times of its samples cross a midnight of the time shown.
    bool CrossesMidnight() const;

private:
    void Take(std::string_view wholeRows);
    void Merge(const RowPiece& piece, std::uint64_t firstLine);
    void AddSample(std::size_t trace, ParsedRow row, std::uint64_t line);
    double ClockTime(double secondsOfDay);
    void SpreadSecond(Trace& trace);
    void UpdateGap();

    FileFormat m_format = FileFormat::Recording;
    CsvColumns m_columns;
    TimeKind m_kind = TimeKind::WallClock;
    bool m_bKindKnown = false;
    int m_nUtcOffset = 0;
    std::vector<Trace> m_traces;
    std::size_t m_nLastTrace = SIZE_MAX;
    std::string m_pending;
    std::uint64_t m_nLinesTaken = 0; // lines (records) before the pending bytes
    std::uint64_t m_nBytesGiven = 0;
    std::size_t m_nSamples = 0;
    std::size_t m_nGapSamples = 0; // samples when the gap was last measured
    double m_dFirst = 0, m_dLast = 0, m_dGap = 0;
    double m_dDayBase = 0;
    SkipTally m_skipped;
};

// What was left out, in one sentence for the user: "Skipped 3 rows: 2 with a time that is no
// time (the first on line 17), 1 with cells missing (line 40)." Empty when nothing was.
std::string SkipReportText(const RunModel& model);

} // namespace viewer
