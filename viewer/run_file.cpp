/*
 * Reads a regular file in pieces of up to 64 MiB and feeds them to a RunModel: the first piece
 * goes to Start, which settles whether this is a run at all, the later ones to Append. The work is
 * done on a local model that replaces the caller's only after the last piece, so a failure halfway
 * leaves the caller's model as it was.
 */
#include "viewer/run_file.h"

#include "platform/error_text.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace viewer {

namespace {

constexpr std::size_t kPiece = 64u << 20; // many rows for the threads, little to hold

std::string Unreadable(std::string_view name, std::string why) {
    // The reason may bring its own full stop; the sentence ends with exactly one.
    while (!why.empty() && why.back() == '.')
        why.pop_back();
    return "\"" + std::string(name) + "\" cannot be read: " + why + ".";
}

// Up to size bytes, fewer only at the end of the file; -1 on an error.
ssize_t ReadFull(int fd, char* into, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, into + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        // Fewer bytes than asked for is not yet the end; only zero bytes is.
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return ssize_t(done);
}

} // namespace

bool ReadRunFile(const std::string& path, std::string_view name, RunModel& model,
                 std::string& refusal) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        refusal = Unreadable(name, FileErrorText(errno));
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        refusal = Unreadable(name, kNotRegularFileText);
        return false;
    }
    RunModel next;
    // Not zeroed: every byte looked at was read.
    const std::unique_ptr<char[]> buffer(new char[kPiece]);
    bool started = false;
    for (;;) {
        const ssize_t n = ReadFull(fd, buffer.get(), kPiece);
        if (n < 0) {
            // The text is made before close, which may change errno.
            refusal = Unreadable(name, FileErrorText(errno));
            ::close(fd);
            return false;
        }
        const std::string_view piece(buffer.get(), std::size_t(n));
        if (!started && !next.Start(piece, name, refusal)) {
            ::close(fd);
            return false;
        }
        if (started)
            next.Append(piece);
        started = true;
        // A file of exactly 64 MiB takes a second pass, which reads and appends nothing.
        if (std::size_t(n) < kPiece)
            break;
    }
    ::close(fd);
    next.ShrinkToFit();
    model = std::move(next);
    return true;
}

} // namespace viewer
