/*
 * Reads a one-line secret from a file, refusing whatever cannot be one; on each failure secret is
 * left empty, while a warning alone does not stop the read.
 */
#include "publish/secret_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr std::size_t kLongest = 4096;

} // namespace

bool ReadSecretFile(const std::string& path, std::string& secret, std::string& error,
                    std::string& warning) {
    secret.clear();
    warning.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // Asks about the open file, not the path, so the checks concern the very file that is read.
    if (fstat(fileno(f), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            std::fclose(f);
            error = path + " is not a regular file";
            return false;
        }
        if ((st.st_mode & (S_IRGRP | S_IROTH)) != 0)
            warning = path + " can be read by other users (chmod 600 " + path + ")";
    }
    char buf[kLongest + 2];
    // The buffer is longer than the limit, so an overlong file shows in n without being read
    // whole.
    const std::size_t n = std::fread(buf, 1, sizeof buf, f);
    std::fclose(f);
    if (n > kLongest) {
        error = path + " is too long for a password or token";
        return false;
    }
    secret.assign(buf, n);
    if (!secret.empty() && secret.back() == '\n')
        secret.pop_back();
    if (!secret.empty() && secret.back() == '\r')
        secret.pop_back();
    if (secret.empty()) {
        error = path + " is empty";
        return false;
    }
    // The explicit length 2 keeps the NUL in the set. Only one final break was removed, so
    // "abc\n\n" is refused here.
    if (secret.find_first_of(std::string("\n\0", 2)) != std::string::npos) {
        secret.clear();
        error = path + " holds more than one line";
        return false;
    }
    return true;
}
