#include "platform/whole_file.h"

#include "platform/error_text.h"
#include "platform/parallel_pieces.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

bool Fail(std::string& error, int errnum) {
    error = FileErrorText(errnum);
    return false;
}

bool Fail(std::string& error, const char* text) {
    error = text;
    return false;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path names once the symbolic links of its last part are followed; the target
// need not exist yet.
bool FollowLinks(std::string path, std::string& target, std::string& error) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target = path;
            return true;
        }
        std::string link(4096, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0)
            return Fail(error, errno);
        if (static_cast<std::size_t>(n) >= link.size())
            return Fail(error, ENAMETOOLONG);
        link.resize(static_cast<std::size_t>(n));
        path = !link.empty() && link.front() == '/' ? link : FolderOf(path) + "/" + link;
    }
    return Fail(error, ELOOP);
}

WholeFileWriteSeam& Seam() {
    static WholeFileWriteSeam seam;
    return seam;
}

bool WriteAll(const std::string& file, int fd, std::string_view bytes, off_t at,
              std::string& error) {
    if (Seam())
        if (const int why = Seam()(file, fd, bytes); why != 0)
            return Fail(error, why);
    while (!bytes.empty()) {
        const ssize_t n = pwrite(fd, bytes.data(), bytes.size(), at);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(error, errno);
        }
        if (n == 0)
            return Fail(error, ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(n));
        at += n;
    }
    return true;
}

// Close reports what a delayed write found (NFS, quotas); it counts like any write error. The
// first error is the one told.
bool CloseChecked(int fd, bool ok, std::string& error) {
    if (close(fd) != 0 && errno != EINTR)
        return ok ? Fail(error, errno) : false;
    return ok;
}

bool SyncChecked(int fd, std::string& error) {
    if (fsync(fd) == 0 || errno == EINVAL || errno == EROFS || errno == ENOTSUP)
        return true;
    return Fail(error, errno);
}

// A terminal or /dev/null takes the bytes as a stream; nothing is replaced.
bool WriteToDevice(const std::string& target, std::string_view bytes, std::string& error) {
    const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, errno);
    bool ok = true;
    while (ok && !bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ok = Fail(error, n < 0 ? errno : ENOSPC);
        else
            bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    ok = ok && SyncChecked(fd, error);
    return CloseChecked(fd, ok, error);
}

// What others may do with a private file is taken away; its owner's rights stay.
mode_t ModeFor(const struct stat& old, FileAccess access) {
    return access == FileAccess::Private ? old.st_mode & 0700 : old.st_mode & 07777;
}

// The last resort in a folder that takes no new files. Room for the new length is taken
// first, so that a full disk refuses before any old byte is overwritten; a private file is
// closed to others before its first byte.
bool WriteInPlace(const std::string& target, const struct stat& old, std::string_view bytes,
                  FileAccess access, std::string& error) {
    const int fd = open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, errno);
    if (access == FileAccess::Private && fchmod(fd, ModeFor(old, access)) != 0) {
        const int why = errno;
        close(fd);
        return Fail(error, why);
    }
    const off_t size = static_cast<off_t>(bytes.size());
    if (size > old.st_size) {
#ifdef __linux__
        if (fallocate(fd, 0, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
            const int reserved = errno;
            if (ftruncate(fd, old.st_size) != 0) {
                // Nothing more to undo: the old bytes were not touched.
            }
            close(fd);
            return Fail(error, reserved);
        }
#endif
    }
    bool ok = WriteAll(target, fd, bytes, 0, error);
    if (ok && ftruncate(fd, size) != 0)
        ok = Fail(error, errno);
    ok = ok && SyncChecked(fd, error);
    return CloseChecked(fd, ok, error);
}

// A new file beside the target, with the mode a new file gets from the umask, or its owner's
// only when it is to be private: never readable by others, not even for a moment.
int CreateTemporary(const std::string& target, FileAccess access, std::string& temp) {
    const std::size_t slash = target.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    // Cut, so that a name near the system's limit still leaves room for the temporary's.
    const std::string name =
        (slash == std::string::npos ? target : target.substr(slash + 1)).substr(0, 200);
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const unsigned long tag = static_cast<unsigned long>(getpid()) * 7919u +
                                  static_cast<unsigned long>(std::time(nullptr)) + ++counter;
        temp = folder + "." + name + "." + std::to_string(tag % 1000000u) + ".tmp";
        const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                            access == FileAccess::Private ? 0600 : 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void SyncFolder(const std::string& target) {
    const int fd = open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // The data is safe already; a folder that cannot be flushed only delays the new name.
    [[maybe_unused]] const int synced = fsync(fd);
    close(fd);
}

// The first `known` bytes of a large file, read by several threads at once into buffer, each
// stretch handed to the watch as soon as it is read; size becomes known, or stays 0 where the
// file is small or ended sooner, to be read in one go from the start. The error number of a
// failed read, or 0.
int ReadInPieces(int fd, char* buffer, std::size_t known, std::size_t& size,
                 const ReadWatch* watch) {
    const unsigned pieces = PiecesFor(known);
    if (pieces < 2)
        return 0;
    // Stretches small enough to be still in the cache when looked at, and whole grains
    const std::size_t grain = watch ? std::max<std::size_t>(watch->grain, 1) : 1;
    const std::size_t stretch = ((std::size_t(1) << 20) + grain - 1) / grain * grain;
    std::atomic<int> failure{0};
    std::atomic<bool> shorter{false};
    RunPieces(pieces, [&](unsigned index) {
        const std::size_t end = PieceStart(known, stretch, index + 1, pieces);
        for (std::size_t from = PieceStart(known, stretch, index, pieces); from < end;) {
            const std::size_t until = std::min(end, from + stretch);
            for (std::size_t at = from; at < until;) {
                const ssize_t n = pread(fd, buffer + at, until - at, static_cast<off_t>(at));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0 || failure != 0 || shorter) {
                    if (n < 0)
                        failure = errno;
                    else if (n == 0)
                        shorter = true;
                    return;
                }
                at += static_cast<std::size_t>(n);
            }
            if (watch)
                watch->look(buffer + from, until - from);
            from = until;
        }
    });
    if (failure == 0 && !shorter)
        size = known;
    return failure;
}

// A regular file of at most maxBytes, opened for reading, and its size; false with the reason
// otherwise.
bool OpenRegularFile(const std::string& path, std::size_t maxBytes, int& fd, std::size_t& known,
                     std::string& error) {
    // Not blocking: a pipe with no writer would hold the open for ever.
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Fail(error, errno);
    struct stat st;
    int why = fstat(fd, &st) != 0 ? errno : 0;
    if (why == 0 && !S_ISREG(st.st_mode))
        why = S_ISDIR(st.st_mode) ? EISDIR : -1;
    if (why == 0 && st.st_size > 0 && static_cast<std::uintmax_t>(st.st_size) > maxBytes)
        why = EFBIG;
    if (why != 0) {
        close(fd);
        fd = -1;
        return why == -1 ? Fail(error, kNotRegularFileText) : Fail(error, why);
    }
    known = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
    return true;
}

// Reads on from size to the end of the file, growing the buffer of room bytes as it must. The
// error number of a failed read, or 0; size beyond maxBytes stops the reading.
int ReadToTheEnd(int fd, const std::function<char*(std::size_t)>& resize, char*& buffer,
                 std::size_t& room, std::size_t& size, std::size_t maxBytes) {
    while (size <= maxBytes) {
        if (size == room) {
            room += std::max<std::size_t>(room, 65536); // it grew while it was read
            buffer = resize(room);
        }
        const ssize_t n = read(fd, buffer + size, room - size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : 0;
        size += static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

bool ReadWholeFileInto(const std::string& path, const std::function<char*(std::size_t)>& resize,
                       std::size_t& size, std::string& error, std::size_t maxBytes,
                       const ReadWatch* watch) {
    size = 0;
    if (watch && !watch->look)
        watch = nullptr;
    int fd = -1;
    std::size_t known = 0;
    if (!OpenRegularFile(path, maxBytes, fd, known, error))
        return false;
    // Room for the size the file has now, and one byte more to see that it has not grown.
    std::size_t room = known + 1;
    char* buffer = resize(room);
    int why = ReadInPieces(fd, buffer, known, size, watch);
    if (why == 0 && size > 0 && lseek(fd, static_cast<off_t>(size), SEEK_SET) < 0)
        size = 0; // read it again from the start, as a file that cannot seek is read
    // What the watch has not seen yet: all, or what the file grew by, from a whole grain
    const std::size_t grain = watch ? std::max<std::size_t>(watch->grain, 1) : 1;
    const std::size_t seen = size / grain * grain;
    if (why == 0)
        why = ReadToTheEnd(fd, resize, buffer, room, size, maxBytes);
    close(fd);
    if (why != 0)
        return Fail(error, why);
    if (size > maxBytes)
        return Fail(error, kTooLargeFileText);
    buffer = resize(size);
    if (watch && size > seen)
        watch->look(buffer + seen, size - seen);
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error,
                   std::size_t maxBytes) {
    std::string all;
    std::size_t size = 0;
    const auto resize = [&all](std::size_t n) {
        all.resize(n);
        return all.data();
    };
    if (!ReadWholeFileInto(path, resize, size, error, maxBytes))
        return false;
    bytes = std::move(all);
    return true;
}

WholeFileWriteSeam SetWholeFileWriteSeam(WholeFileWriteSeam seam) {
    return std::exchange(Seam(), std::move(seam));
}

bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error,
                    FileAccess fileAccess) {
    std::string target;
    if (!FollowLinks(path, target, error))
        return false;

    struct stat old;
    const bool exists = stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return Fail(error, errno);
    if (exists) {
        if (S_ISDIR(old.st_mode))
            return Fail(error, EISDIR);
        if (S_ISCHR(old.st_mode))
            return WriteToDevice(target, bytes, error);
        if (!S_ISREG(old.st_mode))
            return Fail(error, kNotRegularFileText);
        // Replacing needs only the folder's permission; the file's own says whether it may
        // change at all. Root passes access(), so the mode is read as well.
        if (access(target.c_str(), W_OK) != 0)
            return errno == EACCES ? Fail(error, kReadOnlyFileText) : Fail(error, errno);
        if ((old.st_mode & 0222) == 0)
            return Fail(error, kReadOnlyFileText);
    }

    std::string temp;
    const int fd = CreateTemporary(target, fileAccess, temp);
    if (fd < 0) {
        const int why = errno;
        if (exists && (why == EACCES || why == EPERM))
            return WriteInPlace(target, old, bytes, fileAccess, error);
        return Fail(error, why);
    }
    bool ok = true;
    if (exists) {
        if (fchmod(fd, ModeFor(old, fileAccess)) != 0)
            ok = Fail(error, errno);
        // Only root may give a file away; anyone may keep its group when a member of it, and
        // a file that keeps neither is still saved.
        if (ok && fchown(fd, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int group = fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
    }
    ok = ok && WriteAll(temp, fd, bytes, 0, error);
    ok = ok && SyncChecked(fd, error);
    ok = CloseChecked(fd, ok, error);
    if (ok && rename(temp.c_str(), target.c_str()) != 0)
        ok = Fail(error, errno);
    if (!ok) {
        unlink(temp.c_str());
        return false;
    }
    SyncFolder(target);
    return true;
}
