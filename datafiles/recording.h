#pragma once

// The recording of a run: every logged sample as a CSV row, written to the file the moment it is
// logged, so that Stop, a crash or a pulled plug loses nothing that was logged. One file per
// run, named by the run's start time, made at its first sample; a change of function or range
// goes on in the same file, as it is in the data.

#include "acquisition/logged_sample.h"

#include <chrono>
#include <functional>
#include <string>

// $XDG_DATA_HOME/kelo/recordings (~/.local/share/kelo/recordings), or the platform's like.
std::string RecordingsFolder();

// "2026-12-22_09-05-07.csv" of a start time, in local time.
std::string RecordingFileName(std::chrono::system_clock::time_point start);

class CRecordingFile : public CSampleListener {
public:
    // Told once a run when the recording cannot be written; the run goes on without it, and a
    // file that got not even its header is not left behind.
    using Report = std::function<void(const std::string& text)>;

    CRecordingFile(std::string folder, Report report);
    ~CRecordingFile() override;
    CRecordingFile(const CRecordingFile&) = delete;
    CRecordingFile& operator=(const CRecordingFile&) = delete;

    // Off closes the file at once; on during a run starts a file at the next sample.
    void SetEnabled(bool on);
    bool Enabled() const { return m_bEnabled; }
    const std::string& Folder() const { return m_strFolder; }
    // The file of the present or last run; empty before its first sample.
    const std::string& Path() const { return m_strPath; }
    long RowsWritten() const { return m_nRows; }

    void OnSampleLogged(const LoggedSample& sample) override;
    void OnRunStarted(const RunStart& run) override;
    void OnRunEnded() override;

private:
    bool Open();
    bool WriteAll(const std::string& bytes);
    void Fail(const std::string& what, int error); // error 0: no reason to add
    void Close();

    std::string m_strFolder;
    Report m_report;
    bool m_bEnabled = true;
    bool m_bInRun = false;
    bool m_bFailed = false; // this run's recording has failed and was reported
    std::chrono::system_clock::time_point m_start;
    std::string m_strPath;
    int m_fd = -1;
    long m_nRows = 0;
    long long m_nBytes = 0; // bytes of whole rows in the file
};
