// File > Open of any bytes, then what a user does with what opened: the chart, every printed
// page, Save, and Open of the saved file, which must give back what the first Open read.
#include "tests/fuzz/fuzz_support.h"

#include "core/kelo_core.h"
#include "datafiles/data_files.h"
#include "platform/whole_file.h"
#include "printing/print_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Its own screen, so that what the core shows can be read back.
class FuzzCore : public CKeloCore, public CKeloScreen {
public:
    FuzzCore() { SetScreen(this); }
    int drawings = 0;
    void PaintGraphArea(const DrawList& primitives) override {
        drawings += primitives.empty() ? 0 : 1;
    }
};

std::vector<std::string> Lines(const CKeloCore& core) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < core.m_log.Count(); ++i)
        lines.emplace_back(core.m_log.Line(i));
    return lines;
}

void PrintEveryPage(FuzzCore& core) {
    const std::size_t nameLength = strnlen(core.m_szFileName.data(), core.m_szFileName.size());
    const print::PrintState state{core.m_nViewMode, core.m_nRangeStart, core.m_nRangeEnd,
                                  std::string_view(core.m_szFileName.data(), nameLength)};
    const print::Job job = print::JobOf(core.m_nViewMode);
    const int lines =
        print::ReportedLines(job, core.m_log.Count(), core.m_nRangeStart, core.m_nRangeEnd)
            .Samples();
    const int pages = print::PageCount(job, lines);
    FUZZ_CHECK(pages >= 1 && pages <= 2 + print::kMaxLines / print::kLinesPerPage);
    for (int page = 1; page <= pages; ++page) {
        const print::PrintedPage out = print::LayoutPrintedPage(
            core.m_log, state, page, std::span<float, print::kMaxLines>(core.m_fChartValues),
            core.m_dump);
        FUZZ_CHECK(out.nLogCount >= 0 && out.nLogCount <= print::kMaxLines);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = fuzz::ScratchFolder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string opened = folder + "/opened.kvd";
    const std::string saved = folder + "/saved.kvd";
    std::string error;
    FUZZ_CHECK(WriteWholeFile(opened, bytes, error));

    FuzzCore first;
    first.OnCreateState();
    const bool dump = datafiles::IsDumpFile(bytes);
    // Bytes with no log line in them, and no dump, are refused and leave the window empty.
    if (!dump && !bytes.empty() && !datafiles::HoldsLogLine(bytes)) {
        FUZZ_CHECK(!first.OpenDataFile(opened));
        FUZZ_CHECK(first.m_log.Count() == 0 && first.m_nViewMode == 0);
        return 0;
    }
    FUZZ_CHECK(first.OpenDataFile(opened));
    FUZZ_CHECK(first.m_nViewMode == (dump ? 2 : 3));
    const std::vector<std::string> lines = Lines(first);
    FUZZ_CHECK(lines.size() == (bytes.size() + kLogRecordSize - 1) / kLogRecordSize || dump);
    const auto dumpArea = first.m_com.m_dumpArea;

    // The chart in both pictures, or the dump display; then the pages of the print job.
    first.OnDraw();
    if (!dump) {
        first.OnViewBar();
        first.OnViewLine();
    }
    PrintEveryPage(first);

    first.m_bSaveEnabled = 1;
    FUZZ_CHECK(first.SaveDataFile(saved));
    FUZZ_CHECK(first.m_bSaveEnabled == 0);
    std::string savedBytes;
    FUZZ_CHECK(ReadWholeFile(saved, savedBytes, error));

    FuzzCore second;
    second.OnCreateState();
    FUZZ_CHECK(second.OpenDataFile(saved));
    if (dump) {
        FUZZ_CHECK(savedBytes.size() == datafiles::kDumpFileSize);
        FUZZ_CHECK(second.m_com.m_dumpArea == dumpArea);
    } else {
        FUZZ_CHECK(savedBytes.size() == lines.size() * kLogRecordSize);
        FUZZ_CHECK(Lines(second) == lines);
    }
    // And saved once more, the bytes stay as they are.
    second.m_bSaveEnabled = 1;
    FUZZ_CHECK(second.SaveDataFile(saved));
    std::string again;
    FUZZ_CHECK(ReadWholeFile(saved, again, error));
    FUZZ_CHECK(again == savedBytes);
    return 0;
}
