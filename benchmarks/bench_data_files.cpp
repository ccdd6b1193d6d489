// Opening and saving a LogFile of a million lines (68 MB): reading the records into the log,
// and composing the file from it.
#include "datafiles/data_files.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Each line is padded to 67 characters and gets a newline, so a million lines make 68,000,000
// bytes, just what reserve asks for; the string does not grow by copying.
std::string MillionLineFile() {
    std::string line = " 12:00:00       1.234 Vdc";
    line.resize(67, ' ');
    std::string file;
    file.reserve(68'000'000);
    for (int i = 0; i < 1'000'000; ++i) {
        file += line;
        file += '\n';
    }
    return file;
}

void BM_OpenMillionLines(benchmark::State& state) {
    const std::string file = MillionLineFile();
    CReadingLog log;
    for (auto _ : state) {
        const auto lines = datafiles::SplitLogFile(file);
        // The same log is refilled on each pass, so from the second pass on the time includes
        // replacing a full log.
        log.ReplaceAll(lines);
        benchmark::DoNotOptimize(log.Count());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_OpenMillionLines)->Unit(benchmark::kMillisecond);

// The log is filled before the loop, so composing the text alone is timed, with no disk writing.
void BM_SaveMillionLines(benchmark::State& state) {
    const std::string file = MillionLineFile();
    CReadingLog log;
    log.ReplaceAll(datafiles::SplitLogFile(file));
    for (auto _ : state) {
        const std::string out = datafiles::ComposeLogFile(log);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_SaveMillionLines)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
