#include "tests/fuzz/fuzz_support.h"

#include "platform/message_box.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fuzz {

namespace {

struct Folder {
    std::string path;
    ~Folder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

} // namespace

const std::string& ScratchFolder() {
    static const Folder folder{[] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/kelo-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        setenv("KELO_INI", (pattern + "/kelo.ini").c_str(), 1);
        // A message box is a line on stderr for every damaged input: far too many.
        SetMessageSink([](const std::string&) {});
        return pattern;
    }()};
    return folder.path;
}

} // namespace fuzz
