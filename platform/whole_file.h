#pragma once

#include "platform/error_text.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

// Whole files, read and written byte for byte; paths are the system's bytes as they stand.

// The whole of a regular file; false with the reason (see FileErrorText) when it cannot be
// read, is not a regular file, or holds more than maxBytes.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error,
                   std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

// A look at a file's bytes while it is read, when they are still in the cache: look(bytes,
// length) is handed stretches of the buffer that start at whole grains from the file's start,
// each once it holds what was read there, on several threads at once for a large file. Every
// byte read is in a stretch looked at after it was read; some may be looked at more than once.
struct ReadWatch {
    std::size_t grain = 1;
    std::function<void(const char*, std::size_t)> look;
};

// The same, read straight into the caller's buffer: resize(n) makes it n bytes long and gives
// its first byte (it may be asked for more than the file holds, and last for size). A large
// file is read by several threads at once; resize is only called on the calling thread.
bool ReadWholeFileInto(const std::string& path, const std::function<char*(std::size_t)>& resize,
                       std::size_t& size, std::string& error,
                       std::size_t maxBytes = std::numeric_limits<std::size_t>::max(),
                       const ReadWatch* watch = nullptr);

// Who may read a file that WriteWholeFile writes.
enum class FileAccess {
    Kept,    // an existing file keeps its mode; a new one gets the umask's
    Private, // its owner only, from the first byte written on, whatever its mode was
};

// Every file the programs write goes through here. The bytes go to a temporary beside the
// file, which replaces it only once every byte is on the disk (written, flushed and closed
// without an error), so a failed write leaves the old file byte for byte as it was. A symbolic
// link is written through to its target; an existing file keeps its mode, less what others
// may do for a private one. A read-only file, a folder, a pipe, a socket and a block device
// are refused; a character device (/dev/null, a terminal) is written to as what it is. Where
// the folder takes no temporary, a writable file is written in place, after the room for the
// new bytes has been reserved. False with the reason.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error,
                    FileAccess access = FileAccess::Kept);

// For tests, a look at every file WriteWholeFile writes into, the moment before its bytes go
// in: look(file, fd, bytes) returns 0, or an errno value that fails the write as the system
// would have. Returns the look it replaces.
using WholeFileWriteSeam =
    std::function<int(const std::string& file, int fd, std::string_view bytes)>;
WholeFileWriteSeam SetWholeFileWriteSeam(WholeFileWriteSeam seam);
