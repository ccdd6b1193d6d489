#include "publish/secret_file.h"

#include "platform/error_text.h"
#include "platform/whole_file.h"

#include <cerrno>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr std::size_t kLongest = 4096;

// The reason the safe reader gave, in a sentence that names the file.
std::string ReadFailure(const std::string& path, const std::string& reason) {
    if (reason == kTooLargeFileText)
        return path + " is too long for a password or token";
    if (reason == FileErrorText(EISDIR))
        return path + " is a folder, not a regular file";
    if (reason == kNotRegularFileText)
        return path + " is not a regular file";
    return "cannot read " + path + ": " + reason;
}

} // namespace

bool ReadSecretFile(const std::string& path, std::string& secret, std::string& error,
                    std::string& warning) {
    secret.clear();
    warning.clear();
    std::string bytes;
    std::string reason;
    // The reader opens without blocking and refuses anything but a regular file, so a FIFO
    // put where the secret should be is told, not waited on.
    if (!ReadWholeFile(path, bytes, reason, kLongest)) {
        error = ReadFailure(path, reason);
        return false;
    }
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)) != 0)
        warning = path + " can be read by other users (chmod 600 " + path + ")";
    std::string_view text = bytes;
    if (!text.empty() && text.back() == '\n')
        text.remove_suffix(1);
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    if (text.empty()) {
        error = path + " is empty";
        return false;
    }
    if (text.find_first_of(std::string_view("\n\0", 2)) != std::string_view::npos) {
        error = path + " holds more than one line";
        return false;
    }
    secret.assign(text);
    return true;
}
