#pragma once

#include <string>

// The system's reason for an errno value in English, whatever the user's locale, as the rest of
// the program's messages are.
std::string SystemErrorText(int errnum);

// A short sentence for a file's errno value, in words a user at the bench knows.
std::string FileErrorText(int errnum);

inline constexpr const char* kNotRegularFileText = "It is not a regular file.";
inline constexpr const char* kReadOnlyFileText = "The file is read-only.";
inline constexpr const char* kTooLargeFileText = "The file is too large.";
