// A day of recording at "250 mSEC": 345,600 logged samples through the recording listener into
// a real file, with a change of function every hour. It reports the CPU the day costs (as a
// share of the day) and whether the memory grows with the rows written.
#include "datafiles/recording.h"

#include "acquisition/decode_frame.h"
#include "acquisition/function_table.h"
#include "acquisition/log_line.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>

namespace {

constexpr long kDaySamples = 24L * 60 * 60 * 4; // 345,600

struct Sample {
    std::string line;
    std::string received;
    bool over;
};

Sample Make(const std::string& frame) {
    MeterReading reading;
    DecodedExtras extras;
    std::int32_t due = 1;
    DecodeFrame(frame, reading, due, extras);
    const FunctionResult fr = HandleFunction(reading, extras);
    return {ComposeLogLine(reading, fr, extras, "09:05:07"),
            std::string(extras.szValueAsReceived.data()), fr.bOverRange};
}

long PeakRssKiB() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return use.ru_maxrss;
}

double CpuSeconds() {
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
           static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

void BM_RecordADayAt250ms(benchmark::State& state) {
    const Sample samples[] = {
        Make(std::string("\x02") + "B  1.234 VDC              \r"),
        Make(std::string("\x02") + "A  230.1 VAC    50.00 Hz  \r"),
        Make(std::string("\x02") + "O  23.5  CEL   74.3 F    \r"),
    };
    char pattern[] = "/tmp/kelo-bench-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    long rssBefore = 0, rssAfterFirstHour = 0, rssAfter = 0;
    double cpu = 0;
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        CRecordingFile recorder(
            folder, [](const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); });
        RunStart run;
        run.time = std::chrono::system_clock::now();
        rssBefore = PeakRssKiB();
        const double cpuBefore = CpuSeconds();
        recorder.OnRunStarted(run);
        LoggedSample logged;
        for (long i = 0; i < kDaySamples; ++i) {
            const Sample& s = samples[(i / 14400) % 3]; // another function every hour
            logged.line = s.line;
            logged.valueAsReceived = s.received;
            logged.bOverRange = s.over;
            logged.time = run.time + std::chrono::milliseconds(250 * i);
            recorder.OnSampleLogged(logged);
            if (i == 14400)
                rssAfterFirstHour = PeakRssKiB();
        }
        recorder.OnRunEnded();
        cpu = CpuSeconds() - cpuBefore;
        rssAfter = PeakRssKiB();
        bytes = std::filesystem::file_size(recorder.Path());
        if (recorder.RowsWritten() != kDaySamples)
            state.SkipWithError("rows were lost");
        std::filesystem::remove(recorder.Path());
    }
    std::filesystem::remove_all(folder);
    state.counters["rows"] = static_cast<double>(kDaySamples);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["cpu_s_per_day"] = cpu;
    state.counters["cpu_ppm_of_day"] = cpu / 86400.0 * 1e6; // millionths of the day's time
    state.counters["us_per_row"] = cpu / static_cast<double>(kDaySamples) * 1e6;
    state.counters["peak_rss_KiB"] = static_cast<double>(rssAfter);
    // Growth after the first hour: what a longer run would add. It should stay near zero.
    state.counters["rss_growth_KiB"] = static_cast<double>(rssAfter - rssAfterFirstHour);
    state.counters["rss_at_start_KiB"] = static_cast<double>(rssBefore);
}
BENCHMARK(BM_RecordADayAt250ms)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
