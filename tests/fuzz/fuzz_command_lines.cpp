// Any words as the command lines of kelo-log and kelo-meter: each parse ends in Run, Help or
// an error with a reason, and a Run carries options in their ranges.
#include "tests/fuzz/fuzz_support.h"

#include "log_options.h"
#include "meter_options.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The input's NUL bytes part the words; at most 24 of them.
std::vector<std::string> Words(const std::uint8_t* data, std::size_t size) {
    // Starts with one empty word, so empty input still passes one empty argument. "a", NUL, "b"
    // gives two words; the 24th NUL adds an empty last word and ends the loop.
    std::vector<std::string> words(1);
    for (std::size_t i = 0; i < size && words.size() <= 24; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    return words;
}

// The pointers lead into the strings of words, which must outlive the result and not be changed in
// length meanwhile. The closing null matches what main receives, so callers pass size() - 1 as the
// count.
std::vector<char*> Argv(const char* program, std::vector<std::string>& words) {
    std::vector<char*> argv{const_cast<char*>(program)};
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        // Each parser gets its own copy of the words, since it is handed writable pointers. One
        // word gives a count of 2: program name and word.
        std::vector<std::string> words = Words(data, size);
        std::vector<char*> argv = Argv("kelo-log", words);
        kelolog::LogOptions options;
        std::string error;
        const kelolog::LogParse result = kelolog::ParseLogOptions(static_cast<int>(argv.size() - 1),
                                                                  argv.data(), options, error);
        if (result == kelolog::LogParse::Error)
            FUZZ_CHECK(!error.empty());
        if (result == kelolog::LogParse::Run) {
            FUZZ_CHECK(options.ticks >= 1 && options.ticks <= 1000000);
            FUZZ_CHECK(!options.port || (*options.port >= 0 && *options.port <= 3));
            FUZZ_CHECK(options.samples >= 0 && options.seconds >= 0);
            FUZZ_CHECK(options.device.empty() || !options.port);
            // The order of the limits is checked only when both are given; one alone is allowed.
            FUZZ_CHECK(!options.low || !options.high || *options.low <= *options.high);
        }
    }
    {
        std::vector<std::string> words = Words(data, size);
        std::vector<char*> argv = Argv("kelo-meter", words);
        kelosim::Options options;
        std::string error;
        const kelosim::ParseResult result =
            kelosim::ParseOptions(static_cast<int>(argv.size() - 1), argv.data(), options, error);
        if (result == kelosim::ParseResult::Error)
            FUZZ_CHECK(!error.empty());
        if (result == kelosim::ParseResult::Run) {
            // Must hold before front() is called on the schedule below.
            FUZZ_CHECK(!options.schedule.empty());
            FUZZ_CHECK(options.link.empty() || options.device.empty());
            // 0 is accepted beside the range 0.01 to 1000. A NaN would fail, as its comparisons
            // are false.
            FUZZ_CHECK(options.rate == 0 || (options.rate >= 0.01 && options.rate <= 1000));
            FUZZ_CHECK(options.garbage >= 0 && options.garbage <= 1);
            FUZZ_CHECK(options.malformed >= 0 && options.malformed <= 1);
            for (const kelosim::ScheduleEntry& e : options.schedule)
                FUZZ_CHECK(e.function >= 'A' && e.function <= 'T' && e.seconds >= 0);
            // What the simulator then builds from them.
            kelosim::SetupFor(options, options.schedule.front().function);
            // The result is dropped: the call is there to show a crash or a sanitizer report for a
            // time of 12.5.
            kelosim::ScheduleIndex(options.schedule, 12.5);
        }
    }
    return 0;
}
