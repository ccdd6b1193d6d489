#include "headless_log.h"

#include "acquisition/reading_log.h"
#include "core/kelo_core.h"
#include "datafiles/csv_rows.h"
#include "platform/error_text.h"
#include "platform/tick_path.h"
#include "platform/write_all.h"

#include <cerrno>
#include <unistd.h>

CHeadlessLog::CHeadlessLog(std::FILE* out, std::FILE* messages, bool csv)
    : m_out(out), m_nFd(::fileno(out)), m_messages(messages), m_bCsv(csv) {}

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

KELO_TICK void CHeadlessLog::OnSampleLogged(const LoggedSample& sample) {
    // The log keeps its newest lines only.
    if (m_nInLog < static_cast<long>(CReadingLog::kSampleLimit) - 1)
        ++m_nInLog;
    if (m_bOutputFailed)
        return;
    ComposeRecord(sample);
    if (!WriteRecord()) {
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

KELO_TICK void CHeadlessLog::ComposeRecord(const LoggedSample& sample) {
    m_record.clear();
    if (!m_bCsv) {
        // A LogFile record is the line and a line feed.
        m_record.append(sample.line);
        m_record += '\n';
        return;
    }
    if (!m_bHeaderWritten) {
        m_record = datafiles::CsvHeader(m_csvStyle);
        m_bHeaderWritten = true;
    }
    m_record += datafiles::CsvRow(datafiles::CsvTimeText(sample.time, m_csvStyle), sample.line,
                                  sample.valueAsReceived, sample.bOverRange, sample.limit);
}

KELO_TICK bool CHeadlessLog::WriteRecord() {
    // Each record goes out whole with one call, past the stream's buffer, which is empty once
    // flushed: a record a tick, kept as soon as it is taken.
    if (!m_bStreamFlushed) {
        if (std::fflush(m_out) != 0)
            return false;
        m_bStreamFlushed = true;
    }
    return WriteAllTo(m_nFd, m_record);
}
