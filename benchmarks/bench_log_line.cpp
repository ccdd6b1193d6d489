/*
 * Times how long one meter frame takes to become a log line, once for the whole path and once for
 * the composing step alone. The difference between the two is roughly the cost of decoding and
 * labelling.
 */
#include "acquisition/decode_frame.h"
#include "acquisition/function_table.h"
#include "acquisition/log_line.h"

#include <benchmark/benchmark.h>

namespace {

// The literal is split after \x02 because a hex escape takes every hex digit that follows, and the
// E and A would become part of it.
const std::string kFrame = std::string("\x02") + "EA 12.34KOHM A 50.00 Hz \r";

// One due frame from text to LogLine: decode, label, compose.
void BM_DecodeLabelCompose(benchmark::State& state) {
    MeterReading reading;
    DecodedExtras extras;
    for (auto _ : state) {
        std::int32_t due = 1;
        DecodeFrame(kFrame, reading, due, extras);
        FunctionResult fr = HandleFunction(reading, extras);
        std::string line = ComposeLogLine(reading, fr, extras, "14:05:09");
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_DecodeLabelCompose);

void BM_ComposeLogLine(benchmark::State& state) {
    MeterReading reading;
    DecodedExtras extras;
    std::int32_t due = 1;
    DecodeFrame(kFrame, reading, due, extras);
    FunctionResult fr = HandleFunction(reading, extras);
    for (auto _ : state) {
        std::string line = ComposeLogLine(reading, fr, extras, "14:05:09");
        benchmark::DoNotOptimize(line.data());
    }
}
BENCHMARK(BM_ComposeLogLine);

} // namespace
