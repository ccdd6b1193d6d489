#pragma once

// All of bytes to a descriptor, however the system splits the write. False, with errno set
// (ENOSPC for a write that took nothing), when it stops short.

#include <cerrno>
#include <cstddef>
#include <string_view>
#include <unistd.h>

inline bool WriteAllTo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}
