#pragma once

// What the measurement core logs, written to a stream as LogFile records or CSV rows.

#include "acquisition/logged_sample.h"

#include <cstdio>
#include <string>

class CHeadlessLog : public CSampleListener {
public:
    CHeadlessLog(std::FILE* out, std::FILE* messages, bool csv);

    long Logged() const { return m_nLogged; }
    // A record could not be written (a closed pipe, a full disk): nothing more can be kept.
    bool OutputFailed() const { return m_bOutputFailed; }

    void OnSampleLogged(const LoggedSample& sample) override;
    void OnLogEmptied(std::string_view why) override;

private:
    std::FILE* m_out;
    std::FILE* m_messages;
    bool m_bCsv;
    bool m_bHeaderWritten = false;
    bool m_bOutputFailed = false;
    long m_nLogged = 0;
    long m_nInLog = 0; // lines the log holds now
    bool m_bEmptiedBefore = false;
    std::string m_lastEmptied;
};
