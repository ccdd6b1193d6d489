#include "datafiles/recording.h"

#include "datafiles/csv_rows.h"
#include "platform/error_text.h"
#include "platform/iso_time.h"
#include "platform/write_all.h"

#include <QStandardPaths>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void TwoDigits(std::string& out, int v) {
    out += static_cast<char>('0' + v / 10 % 10);
    out += static_cast<char>('0' + v % 10);
}

} // namespace

std::string RecordingsFolder() {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Without a home there is no such folder; "/kelo/recordings" would be a guess at the root.
    return data.isEmpty() ? std::string() : data.toStdString() + "/kelo/recordings";
}

std::string RecordingFileName(std::chrono::system_clock::time_point start) {
    const std::time_t t = std::chrono::system_clock::to_time_t(start);
    std::tm local{};
    localtime_r(&t, &local);
    std::string name = std::to_string(local.tm_year + 1900);
    for (int part : {local.tm_mon + 1, local.tm_mday}) {
        name += '-';
        TwoDigits(name, part);
    }
    name += '_';
    TwoDigits(name, local.tm_hour);
    for (int part : {local.tm_min, local.tm_sec}) {
        name += '-';
        TwoDigits(name, part);
    }
    return name + ".csv";
}

CRecordingFile::CRecordingFile(std::string folder, Report report)
    : m_strFolder(std::move(folder)), m_report(std::move(report)) {}

CRecordingFile::~CRecordingFile() {
    Close();
}

void CRecordingFile::SetEnabled(bool on) {
    if (on == m_bEnabled)
        return;
    m_bEnabled = on;
    // Switching off and on again therefore gives a failed recording another try within the same
    // run.
    m_bFailed = false;
    if (!on) {
        Close();
        return;
    }
    // Turned on during a run: the file is named by the moment recording began.
    if (m_bInRun)
        m_start = std::chrono::system_clock::now();
}

void CRecordingFile::OnRunStarted(const RunStart& run) {
    // Closes a file still open from a run whose end was not announced, so that its rows and the
    // new run's stay apart.
    Close();
    m_bInRun = true;
    m_bFailed = false;
    m_start = run.time;
    m_strPath.clear();
    m_nRows = 0;
}

void CRecordingFile::OnRunEnded() {
    Close();
    m_bInRun = false;
}

void CRecordingFile::OnSampleLogged(const LoggedSample& sample) {
    if (!m_bEnabled || m_bFailed)
        return;
    std::string bytes;
    if (m_fd < 0) {
        if (!Open())
            return;
        bytes = datafiles::CsvHeader();
    }
    bytes += datafiles::CsvRow(IsoLocalTimeMs(sample.time), sample.line, sample.valueAsReceived,
                               sample.bOverRange, sample.limit);
    if (WriteAll(bytes))
        ++m_nRows;
}

bool CRecordingFile::Open() {
    if (m_strFolder.empty()) {
        Fail("there is no folder for it (HOME is not set)", 0);
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(m_strFolder, ec);
    if (ec) {
        Fail("cannot make the folder " + m_strFolder, ec.value());
        return false;
    }
    const std::string name = RecordingFileName(m_start);
    const std::string stem = name.substr(0, name.size() - 4);
    // Two meters started in the same second each get a file of their own.
    for (int n = 1; n < 100; ++n) {
        const std::string path =
            m_strFolder + "/" + (n == 1 ? name : stem + "-" + std::to_string(n) + ".csv");
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            m_fd = fd;
            m_strPath = path;
            m_nBytes = 0;
            return true;
        }
        if (errno != EEXIST) {
            Fail("cannot make the file " + path, errno);
            return false;
        }
    }
    Fail("cannot make a file in " + m_strFolder, EEXIST);
    return false;
}

bool CRecordingFile::WriteAll(const std::string& bytes) {
    if (WriteAllTo(m_fd, bytes)) {
        m_nBytes += static_cast<long long>(bytes.size());
        return true;
    }
    const int error = errno;
    // A row cut short would read as a reading that never was.
    [[maybe_unused]] const int cut = ::ftruncate(m_fd, m_nBytes);
    if (m_nBytes > 0) {
        Fail("cannot write to " + m_strPath, error);
        return false;
    }
    // Not even the header went in: an empty file would only be one more to look into.
    Fail("cannot write a recording in " + m_strFolder, error);
    ::unlink(m_strPath.c_str());
    m_strPath.clear();
    return false;
}

void CRecordingFile::Fail(const std::string& what, int error) {
    Close();
    m_bFailed = true;
    // The reason in the words Save uses for it ("The disk is full.").
    if (m_report)
        m_report("The recording of this run stopped: " + what + ". " +
                 (error != 0 ? FileErrorText(error) + " " : std::string()) +
                 "The run goes on, and the log keeps its lines.");
}

void CRecordingFile::Close() {
    if (m_fd < 0)
        return;
    // The rows are in the system's hands since each was written; this puts them on the disk.
    ::fdatasync(m_fd);
    ::close(m_fd);
    m_fd = -1;
}
