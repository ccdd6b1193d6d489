#pragma once

// What the fuzz targets share: a private folder for their files, quiet messages, and a check
// that stops the run with the reason when a property does not hold.

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// A folder of its own for this process, made once; KELO_INI points into it.
const std::string& ScratchFolder();

[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
    std::abort();
}

} // namespace fuzz

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            ::fuzz::Broken(#condition, __FILE__, __LINE__);                                        \
    } while (false)
