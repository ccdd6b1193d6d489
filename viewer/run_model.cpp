/*
 * Turns the bytes of a recording or a log file into traces of timed samples. Start picks the
 * format and passes the rows to Append, which puts a part row left from before in front of the new
 * bytes. Take cuts the whole rows into pieces that are parsed in parallel, then merges them in
 * file order, because line numbers, midnights and segments all depend on the rows before.
 * AddSample settles each sample's time and trace, and UpdateGap then measures how far apart joined
 * samples may lie.
 */
#include "viewer/run_model.h"

#include "acquisition/log_record.h"
#include "datafiles/data_files.h"
#include "platform/parallel_pieces.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace viewer {

// The search needs segmentStarts in ascending order, which holds because AddSample appends the
// trace's growing sample count.
bool Trace::StartsSegment(std::size_t index) const {
    return std::binary_search(segmentStarts.begin(), segmentStarts.end(),
                              static_cast<std::uint32_t>(index));
}

// Counts capacity rather than size, since room reserved for samples to come is held as well.
std::size_t Trace::Bytes() const {
    return samples.capacity() * sizeof(ViewSample) + pyramid.Bytes() +
           segmentStarts.capacity() * sizeof(std::uint32_t) + sizeof(*this);
}

std::uint64_t SkipTally::Total() const {
    std::uint64_t total = 0;
    for (std::uint64_t n : count)
        total += n;
    return total;
}

namespace {

std::string Quoted(std::string_view name) {
    return "\"" + std::string(name) + "\"";
}

// Where piece i of n of the bytes starts: after a line feed, or at a whole record.
std::size_t PieceCut(std::string_view bytes, FileFormat format, unsigned i, unsigned n) {
    if (format == FileFormat::LogFile)
        return PieceStart(bytes.size(), kLogRecordSize, i, n);
    if (i == 0)
        return 0;
    const std::size_t at = bytes.find('\n', PieceStart(bytes.size(), 1, i, n));
    return at == std::string_view::npos ? bytes.size() : at + 1;
}

} // namespace

// The model is reset before the bytes are looked at, so a refusal leaves it empty rather than as
// it was.
bool RunModel::Start(std::string_view bytes, std::string_view name, std::string& refusal) {
    *this = RunModel();
    if (bytes.empty()) {
        refusal = Quoted(name) + " is empty: it holds no readings.";
        return false;
    }
    if (datafiles::IsDumpFile(bytes)) {
        refusal = Quoted(name) + " is a logic dump, not a run of readings (File > Open shows it).";
        return false;
    }
    const std::size_t eol = bytes.find('\n');
    const auto columns = ReadCsvHeader(bytes.substr(0, eol));
    // A header counts only with its line feed: without it the last column name could still be cut
    // short.
    if (columns && eol != std::string_view::npos) {
        m_format = FileFormat::Recording;
        m_columns = *columns;
        m_nLinesTaken = 1;
        m_nBytesGiven = eol + 1;
        Append(bytes.substr(eol + 1));
        return true;
    }
    if (!columns && datafiles::HoldsLogLine(bytes)) {
        m_format = FileFormat::LogFile;
        Append(bytes);
        return true;
    }
    refusal = Quoted(name) +
              " is neither a recording nor a log file: it begins with neither the header of a "
              "recording's readings nor a log line.";
    return false;
}

void RunModel::Append(std::string_view more) {
    m_nBytesGiven += more.size();
    if (m_pending.empty()) {
        Take(more);
        return;
    }
    // Joined in a string of its own, because Take assigns m_pending while it still reads from the
    // bytes it was given.
    std::string joined = std::move(m_pending);
    joined.append(more);
    m_pending.clear();
    Take(joined);
}

void RunModel::ShrinkToFit() {
    for (Trace& trace : m_traces) {
        trace.samples.shrink_to_fit();
        trace.segmentStarts.shrink_to_fit();
        trace.pyramid.ShrinkToFit();
    }
    m_pending.shrink_to_fit();
}

void RunModel::Take(std::string_view bytes) {
    // A log is cut at whole records, a recording after its last line feed. Of a recording's bytes
    // "1,2\n3," the first four are taken and "3," waits in m_pending.
    std::size_t whole = bytes.size() / kLogRecordSize * kLogRecordSize;
    if (m_format == FileFormat::Recording) {
        const std::size_t eol = bytes.rfind('\n');
        whole = eol == std::string_view::npos ? 0 : eol + 1;
    }
    m_pending.assign(bytes.substr(whole));
    const std::string_view rows = bytes.substr(0, whole);
    if (rows.empty())
        return;
    // Reading rows is work for the processor rather than the memory: a piece for every 2 MiB.
    const unsigned n = unsigned(std::clamp<std::size_t>(
        rows.size() >> 21, 1, std::min(8u, std::max(1u, std::thread::hardware_concurrency()))));
    std::vector<RowPiece> pieces(n);
    RunPieces(n, [&](unsigned i) {
        const std::size_t from = PieceCut(rows, m_format, i, n);
        const std::size_t to = i + 1 == n ? rows.size() : PieceCut(rows, m_format, i + 1, n);
        const std::string_view part = rows.substr(from, to - from);
        // Each piece writes only its own element of a vector sized beforehand, so no lock is
        // needed.
        pieces[i] =
            m_format == FileFormat::LogFile ? ReadLogPiece(part) : ReadCsvPiece(part, m_columns);
    });
    for (const RowPiece& piece : pieces) {
        Merge(piece, m_nLinesTaken);
        m_nLinesTaken += piece.lines;
    }
    UpdateGap();
}

void RunModel::Merge(const RowPiece& piece, std::uint64_t firstLine) {
    // Each piece numbers its names for itself; global turns those numbers into indexes of
    // m_traces, where a new name gets a trace at the end. Existing indexes never change.
    std::vector<std::size_t> global(piece.names.size());
    for (std::size_t k = 0; k < piece.names.size(); ++k) {
        const auto it = std::find_if(m_traces.begin(), m_traces.end(),
                                     [&](const Trace& t) { return t.name == piece.names[k]; });
        global[k] = std::size_t(it - m_traces.begin());
        if (it == m_traces.end())
            m_traces.push_back(Trace{piece.names[k], {}, {}, {}, 0});
    }
    // Room for what comes and half as much again, so that neither a file read in pieces nor
    // a run followed row by row copies its samples often, and the slack stays within bounds.
    std::vector<std::size_t> adds(m_traces.size());
    // Rows that AddSample later refuses for their form of time are counted too, so the room may be
    // more than is used.
    for (const ParsedRow& row : piece.rows)
        if (row.skip == SkipReason::None)
            ++adds[global[row.key]];
    for (std::size_t t = 0; t < m_traces.size(); ++t) {
        Trace& trace = m_traces[t];
        const std::size_t needed = trace.samples.size() + adds[t];
        if (trace.samples.capacity() < needed) {
            // With a capacity of 1000, a need of 1001 reserves 1500 and a need of 4000 reserves
            // 4000.
            const std::size_t room = std::max(needed, trace.samples.capacity() * 3 / 2);
            trace.samples.reserve(room);
            trace.pyramid.Reserve(room);
        }
    }
    for (const ParsedRow& row : piece.rows) {
        const std::uint64_t line = firstLine + row.line;
        if (row.skip != SkipReason::None) {
            const auto r = std::size_t(row.skip);
            if (m_skipped.count[r]++ == 0)
                m_skipped.firstLine[r] = line + 1;
            continue;
        }
        AddSample(global[row.key], row, line);
    }
}

void RunModel::AddSample(std::size_t index, ParsedRow row, std::uint64_t line) {
    // The first row taken fixes the kind of time and the UTC offset of the whole run. Rows of the
    // other kind are tallied and dropped, since their times cannot be put in one order with the
    // rest.
    if (!m_bKindKnown) {
        m_kind = row.kind;
        m_nUtcOffset = row.offsetSeconds;
        m_bKindKnown = true;
    } else if (row.kind != m_kind) {
        const auto r = std::size_t(SkipReason::OtherTimeForm);
        if (m_skipped.count[r]++ == 0)
            m_skipped.firstLine[r] = line + 1;
        return;
    }
    double t = m_kind == TimeKind::Clock ? ClockTime(row.time) : row.time;
    // A clock set back keeps its rows, in the order they were taken.
    if (m_nSamples > 0)
        t = std::max(t, m_kind == TimeKind::Clock ? std::floor(m_dLast) : m_dLast);
    Trace& trace = m_traces[index];
    const bool resumes = trace.samples.empty() || m_nLastTrace != index;
    // Taken before the sample is added, so the size is the index the sample will get; for a
    // trace's first sample that is 0.
    if (resumes)
        trace.segmentStarts.push_back(std::uint32_t(trace.samples.size()));
    trace.samples.push_back({t, row.value, std::uint32_t(line)});
    trace.pyramid.Append(row.value);
    if (m_kind == TimeKind::Clock)
        SpreadSecond(trace);
    m_nLastTrace = index;
    if (m_nSamples++ == 0)
        m_dFirst = trace.samples.back().time;
    // The maximum is needed because a sample of another trace can enter at 10 when the last time
    // is already 10.5.
    m_dLast = std::max(m_dLast, trace.samples.back().time);
}

// Moves m_dDayBase on as it goes, so it must be called once a reading, in file order. After 86399,
// a reading of 5 lies more than 43200 back and becomes 86405. A step from 7200 back to 3600 is no
// midnight; AddSample then holds it at 7200.
double RunModel::ClockTime(double secondsOfDay) {
    double t = secondsOfDay + m_dDayBase;
    // A log holds no date: a clock that goes back by more than half a day went past midnight.
    if (m_nSamples > 0 && t < m_dLast - 43200) {
        m_dDayBase += 86400;
        t += 86400;
    }
    return t;
}

void RunModel::SpreadSecond(Trace& trace) {
    // A log's clock counts whole seconds: the samples of one second share it out evenly.
    std::vector<ViewSample>& s = trace.samples;
    const std::size_t last = s.size() - 1;
    const double second = std::floor(s[last].time);
    std::size_t& first = trace.sameSecondStart;
    // A later second: a group of its own. The clock never goes back (see AddSample), so it
    // lies after every sample of the trace, also when another function came between.
    if (first >= last || std::floor(s[first].time) != second) {
        first = last;
        return;
    }
    // More than a meter sends in a second: the rest share the last time.
    if (last - first >= 64) {
        // The 65th sample of second 10 and those after it repeat 10 + 63/64, which also bounds the
        // work done for each sample.
        s[last].time = s[last - 1].time;
        return;
    }
    const double n = double(last - first + 1);
    for (std::size_t i = first; i <= last; ++i)
        s[i].time = second + double(i - first) / n;
}

void RunModel::UpdateGap() {
    // Below 4096 samples the gap is measured at each call, later only when the count has doubled:
    // after 5000, next at 10000.
    if (m_nSamples >= 4096 && m_nSamples < 2 * m_nGapSamples)
        return;
    m_nGapSamples = m_nSamples;
    std::vector<double> deltas;
    // Bounds the steps looked at in a long run: 81920 samples give a stride of 10. Steps into a
    // new segment are left out, as another function was measured in between.
    const std::size_t stride = std::max<std::size_t>(1, m_nSamples / 8192);
    for (const Trace& trace : m_traces)
        for (std::size_t i = 1; i < trace.samples.size(); i += stride)
            if (!trace.StartsSegment(i))
                deltas.push_back(trace.samples[i].time - trace.samples[i - 1].time);
    const double resolution = m_kind == TimeKind::Clock ? 1.0 : 0.1;
    if (deltas.empty()) {
        m_dGap = 10 * resolution;
        return;
    }
    auto mid = deltas.begin() + std::ptrdiff_t(deltas.size() / 2);
    std::nth_element(deltas.begin(), mid, deltas.end());
    // A median step of 2 s on a whole-second clock gives 6 s. At 0.25 s the second term wins, 1.25
    // s, so that one tick of the clock is not taken for a pause.
    m_dGap = std::max(3 * *mid, *mid + resolution);
}

std::size_t RunModel::Bytes() const {
    std::size_t bytes = sizeof(*this) + m_pending.capacity();
    for (const Trace& trace : m_traces)
        bytes += trace.Bytes();
    return bytes;
}

bool RunModel::CrossesMidnight() const {
    if (Empty())
        return false;
    // Wall clock times are shifted by the run's offset, so the midnight tested is the one on the
    // axis; a log's clock times are used as they are.
    const double shift = m_kind == TimeKind::WallClock ? m_nUtcOffset : 0;
    return std::floor((m_dFirst + shift) / 86400) != std::floor((m_dLast + shift) / 86400);
}

std::string SkipReportText(const RunModel& model) {
    const SkipTally& tally = model.Skipped();
    const bool log = model.Format() == FileFormat::LogFile;
    const std::string rows = log ? "record" : "row";
    const std::string line = log ? "record " : "line ";
    // Indexed by SkipReason, so a reason added to that enum needs its text at the same place here.
    // The loop below starts at 1 and passes over the blank entry.
    static constexpr const char* kWhy[SkipTally::kReasons] = {
        "",
        "with cells missing",
        "with a time that is no time",
        "with a time of another form than the first row's",
        "with a value that is no number",
        "without a function",
        "that hold no log line",
    };
    std::string text;
    if (const std::uint64_t total = tally.Total()) {
        text = "Skipped " + std::to_string(total) + " " + rows + (total == 1 ? "" : "s") + ":";
        const char* sep = " ";
        for (std::size_t r = 1; r < SkipTally::kReasons; ++r) {
            if (tally.count[r] == 0)
                continue;
            text += sep + std::to_string(tally.count[r]) + " " + kWhy[r] +
                    (tally.count[r] == 1 ? " (" : " (the first on ") + line +
                    std::to_string(tally.firstLine[r]) + ")";
            sep = ", ";
        }
        text += ".";
    }
    if (model.Unfinished()) {
        if (!text.empty())
            text += ' ';
        text += "The last " + rows + " is unfinished; it is shown once the rest of it is written.";
    }
    return text;
}

} // namespace viewer
