#include "headless_log.h"

#include "csv_row.h"

#include <ctime>

CHeadlessLog::CHeadlessLog(std::FILE* out, std::FILE* messages, bool csv)
    : m_out(out), m_messages(messages), m_bCsv(csv) {}

void CHeadlessLog::OnLogEmptied(std::string_view why) {
    // Every run starts with one: its first sample sets the function and range.
    if (m_nInLog == 0)
        return;
    std::fprintf(m_messages, "kelo-log: the log was emptied: %.*s (it held %ld lines)\n",
                 static_cast<int>(why.size()), why.data(), m_nInLog);
    m_nInLog = 0;
    std::fflush(m_messages);
}

void CHeadlessLog::OnLineLogged(std::string_view line, const DecodedExtras& extras,
                                const FunctionResult& function) {
    ++m_nLogged;
    ++m_nInLog;
    if (m_bCsv) {
        if (!m_bHeaderWritten) {
            std::fputs(kelolog::CsvHeader().c_str(), m_out);
            m_bHeaderWritten = true;
        }
        const std::string row = kelolog::CsvRow(
            std::time(nullptr), line, extras.szValueAsReceived.data(), function.bOverRange);
        std::fwrite(row.data(), 1, row.size(), m_out);
    } else {
        // A LogFile record: the line and a line feed.
        std::fwrite(line.data(), 1, line.size(), m_out);
        std::fputc('\n', m_out);
    }
    std::fflush(m_out);
}
