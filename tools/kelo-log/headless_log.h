#pragma once

// What the measurement core logs, written to a stream as LogFile records or CSV rows.

#include "acquisition/logged_sample.h"
#include "datafiles/csv_rows.h"

#include <cstdio>
#include <string>

class CHeadlessLog : public CSampleListener {
public:
    CHeadlessLog(std::FILE* out, std::FILE* messages, bool csv);

    long Logged() const { return m_nLogged; }
    // A record could not be written (a closed pipe, a full disk): nothing more can be kept.
    bool OutputFailed() const { return m_bOutputFailed; }
    // The output was a pipe whose reader has gone: an end, not a failure.
    bool PipeClosed() const { return m_bPipeClosed; }
    void SetCsvStyle(datafiles::CsvStyle style) { m_csvStyle = style; }

    void OnSampleLogged(const LoggedSample& sample) override;
    void OnLogEmptied(std::string_view why) override;

private:
    // The sample as the output takes it, into m_record: a LogFile record, or a CSV row after
    // the header the first time.
    void ComposeRecord(const LoggedSample& sample);
    // m_record to the output; false with errno set.
    bool WriteRecord();

    std::FILE* m_out;
    int m_nFd; // m_out's, which the records are written to
    std::FILE* m_messages;
    bool m_bCsv;
    bool m_bHeaderWritten = false;
    bool m_bOutputFailed = false;
    bool m_bPipeClosed = false;
    bool m_bStreamFlushed = false;
    datafiles::CsvStyle m_csvStyle = datafiles::CsvStyle::Plain;
    long m_nLogged = 0;
    long m_nInLog = 0; // lines the log holds now
    bool m_bEmptiedBefore = false;
    std::string m_lastEmptied;
    std::string m_record; // its memory kept from one sample to the next
};
