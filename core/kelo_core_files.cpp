// Open and Save of the data files.
#include "core/kelo_core.h"

#include "acquisition/log_record.h"
#include "datafiles/csv_rows.h"
#include "datafiles/data_files.h"
#include "platform/message_box.h"
#include "platform/whole_file.h"
#include "resources/ids.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <limits>

// Without a window there is no file dialog to choose a file in.

void CKeloCore::ShowFileName(const std::string& path) {
    m_strFilePath = path;
    const std::size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The name is cut to the buffer, never inside a UTF-8 character.
    std::size_t keep = std::min(name.size(), m_szFileName.size() - 1);
    while (keep > 0 && keep < name.size() &&
           (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
        --keep;
    m_szFileName.fill(0);
    std::memcpy(m_szFileName.data(), name.data(), keep);
    m_screen->SetStatusPaneText(ID_INDICATOR_FILE, m_szFileName.data());
}

namespace {

// A data file as read: its bytes lie in the slots of the log it may become.
struct DataFileBytes {
    CReadingLog::Slots slots;
    std::size_t size = 0;
    bool wholeLines = true;
};

bool ReadDataFile(const std::string& path, DataFileBytes& file) {
    const auto resize = [&file](std::size_t n) {
        file.slots.resize(n + kLogRecordSize);
        return file.slots.data();
    };
    // Whether every record is its slot as it stands is seen as the bytes come in.
    std::atomic<bool> wholeLines{true};
    const ReadWatch watch{kLogRecordSize, [&wholeLines](const char* bytes, std::size_t length) {
                              if (!datafiles::WholeLineRecords(bytes, length))
                                  wholeLines = false;
                          }};
    std::string error;
    if (!ReadWholeFileInto(path, resize, file.size, error, std::numeric_limits<std::size_t>::max(),
                           &watch)) {
        // The path goes to the terminal as it is; the box has only the reason, since the name
        // was just chosen and the box shows no file-system names.
        std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), error.c_str());
        KeloMessageBox("Cannot open the file: " + error);
        return false;
    }
    file.wholeLines = wholeLines;
    return true;
}

} // namespace

bool CKeloCore::OpenDataFile(const std::string& path) {
    // A log file is read straight into the slots of the log it becomes.
    DataFileBytes file;
    if (!ReadDataFile(path, file))
        return false;
    const std::string_view bytes(file.slots.data(), file.size);
    const bool dump = datafiles::IsDumpFile(bytes);
    // An empty file is an empty log, as Save writes one; damaged files open with what they hold.
    if (!dump && !bytes.empty() && !datafiles::HoldsLogLine(bytes)) {
        std::fprintf(stderr, "not a log file: %s\n", path.c_str());
        KeloMessageBox(datafiles::kNotALogFileText);
        return false;
    }
    if (m_bRunning != 0)
        OnRunStop();
    ShowFileName(path);
    m_bLogUnsaved = 0;
    m_bDumpUnsaved = 0;
    ResetSampleRange();
    if (dump)
        ShowOpenedDump(bytes);
    else
        AdoptOpenedLog(std::move(file.slots), file.size, file.wholeLines);
    return true;
}

void CKeloCore::ShowOpenedDump(std::string_view bytes) {
    m_bDumpShown = 1;
    const datafiles::DumpFileValues values = datafiles::ParseDumpFile(bytes);
    m_dump = values.bytes;
    // Save writes the dump area, so that saving what was opened writes it again.
    std::memcpy(m_com.m_dumpArea.data(), m_dump.data(), m_dump.size());
    SetViewMode(2);
    m_screen->InvalidateView();
    if (values.unreadable > 0)
        KeloMessageBox("The dump file is damaged: " + std::to_string(values.unreadable) +
                       " of its 1024 values are missing or not numbers, and show as 0.");
}

void CKeloCore::AdoptOpenedLog(CReadingLog::Slots slots, std::size_t size, bool wholeLines) {
    m_bDumpShown = 0;
    slots.resize(datafiles::RecordsToSlots(slots.data(), size, wholeLines) * kLogRecordSize);
    m_log.AdoptSlots(std::move(slots));
    m_lineTimes.clear();
    m_screen->SelectLogLine(LogLineCount() - 1);
    m_screen->SetItemFont(IDC_LOG_LIST, KeloFont::List);
    m_nLogCount = LogLineCount();
    m_bNoDataShown = 0; // a log just loaded is news, even an empty one
    SetViewMode(3);
    m_screen->InvalidateView();
}

bool CKeloCore::SaveDataFile(const std::string& path) {
    const bool dump = m_nViewMode == 2;
    const std::string dumpFile =
        dump ? datafiles::ComposeDumpFile(std::span<const char, datafiles::kDumpValues>(
                   m_com.m_dumpArea.data(), datafiles::kDumpValues))
             : std::string();
    // The log's slots are the file's records: they are written as they lie.
    const std::string_view bytes = dump ? std::string_view(dumpFile) : m_log.Records();
    std::string error;
    if (!WriteWholeFile(path, bytes, error)) {
        std::fprintf(stderr, "cannot save %s: %s\n", path.c_str(), error.c_str());
        // The old file is as it was; the box says why, below its fixed first line.
        KeloMessageBox("File Save Error!\n" + error);
        return false;
    }
    m_nLogCount = dump ? 0 : LogLineCount();
    m_bSaveEnabled = 0;
    (dump ? m_bDumpUnsaved : m_bLogUnsaved) = 0;
    ShowFileName(path);
    return true;
}

bool CKeloCore::HasUnsavedData() const {
    if (m_nViewMode == 2)
        return m_bDumpUnsaved != 0;
    return m_bLogUnsaved != 0 && !m_log.Empty();
}

bool CKeloCore::ExportCsvFile(const std::string& path, datafiles::CsvStyle style) {
    std::string error;
    if (!WriteWholeFile(
            path, datafiles::ComposeCsvFile(m_log, LineTimes(), m_limitWatch.InForce(), style),
            error)) {
        KeloMessageBox("File Save Error!\n" + error);
        return false;
    }
    return true;
}
