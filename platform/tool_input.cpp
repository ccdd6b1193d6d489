#include "platform/tool_input.h"

#include "platform/echo_text.h"
#include "platform/error_text.h"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <getopt.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A stream has no size to read up to: it is read until its writer is done.
bool ReadStream(int fd, std::string& bytes, int& why, off_t size = 0) {
    bytes.clear();
    if (size > 0)
        bytes.reserve(static_cast<std::size_t>(size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = errno;
            return false;
        }
        if (n == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace

bool ReadToolInput(const std::string& path, std::string& bytes, std::string& error) {
    int why = 0;
    if (path == "-") {
        if (ReadStream(STDIN_FILENO, bytes, why))
            return true;
        error = "cannot read standard input: " + SystemErrorText(why);
        return false;
    }
    // Blocking, unlike the program's own reads: a tool waits for the writer of a FIFO.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0) {
        why = errno;
    } else if (::fstat(fd, &st) != 0) {
        why = errno;
    } else if (S_ISDIR(st.st_mode)) {
        why = EISDIR;
    } else if (ReadStream(fd, bytes, why, S_ISREG(st.st_mode) ? st.st_size : 0)) {
        ::close(fd);
        return true;
    }
    if (fd >= 0)
        ::close(fd);
    error = "cannot read " + path + ": " + SystemErrorText(why);
    return false;
}

std::string GetoptRefusal(int c, int argc, char** argv) {
    std::string given = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    const bool isLong = given.starts_with("--");
    if (isLong)
        given = given.substr(0, given.find('='));
    const bool shortOption = optopt > 0 && optopt < CHAR_MAX && !isLong;
    // Cut: a pasted file given as an option would otherwise fill the terminal.
    const std::string shown =
        EchoText(shortOption ? std::string("-") + static_cast<char>(optopt) : given);
    if (c == ':')
        return "option '" + shown + "' requires an argument";
    if (isLong && optopt != 0)
        return "option '" + shown + "' takes no argument";
    if (isLong || optopt == 0)
        return "unrecognized option '" + shown + "'";
    return "invalid option '" + shown + "'";
}
