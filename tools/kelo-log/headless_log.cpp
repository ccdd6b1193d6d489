#include "headless_log.h"

#include "acquisition/reading_log.h"
#include "core/kelo_core.h"
#include "datafiles/csv_rows.h"
#include "platform/error_text.h"

#include <cerrno>

CHeadlessLog::CHeadlessLog(std::FILE* out, std::FILE* messages, bool csv)
    : m_out(out), m_messages(messages), m_bCsv(csv) {}

void CHeadlessLog::OnLogEmptied(std::string_view why) {
    const bool first = !m_bEmptiedBefore;
    m_bEmptiedBefore = true;
    // Every run starts with a range change, as its first sample sets the function and range;
    // and a meter that stays on an unlisted function empties the log on every sample, worth
    // saying once.
    const bool quiet = m_nInLog == 0 && ((first && why == kRangeChange) || why == m_lastEmptied);
    m_lastEmptied = why;
    if (quiet)
        return;
    std::fprintf(m_messages, "kelo-log: the log was emptied: %.*s (it held %ld lines)\n",
                 static_cast<int>(why.size()), why.data(), m_nInLog);
    m_nInLog = 0;
    std::fflush(m_messages);
}

void CHeadlessLog::OnSampleLogged(const LoggedSample& sample) {
    // The log keeps its newest lines only.
    if (m_nInLog < static_cast<long>(CReadingLog::kSampleLimit) - 1)
        ++m_nInLog;
    if (m_bOutputFailed)
        return;
    std::string row;
    if (m_bCsv) {
        if (!m_bHeaderWritten) {
            row = datafiles::CsvHeader(m_csvStyle);
            m_bHeaderWritten = true;
        }
        row += datafiles::CsvRow(datafiles::CsvTimeText(sample.time, m_csvStyle), sample.line,
                                 sample.valueAsReceived, sample.bOverRange, sample.limit);
    }
    // A LogFile record is the line and a line feed, put together in the stream's buffer.
    const bool written = m_bCsv ? std::fwrite(row.data(), 1, row.size(), m_out) == row.size()
                                : std::fwrite(sample.line.data(), 1, sample.line.size(), m_out) ==
                                          sample.line.size() &&
                                      std::fputc('\n', m_out) != EOF;
    if (!written || std::fflush(m_out) != 0) {
        m_bOutputFailed = true;
        // The reader closed the pipe (head): it has what it asked for, and the end is quiet.
        m_bPipeClosed = errno == EPIPE;
        if (m_bPipeClosed)
            return;
        const int why = errno;
        std::fprintf(m_messages, "kelo-log: cannot write the log to its output: %s Stopping.\n",
                     FileErrorText(why).c_str());
        std::fflush(m_messages);
        return;
    }
    ++m_nLogged;
}
