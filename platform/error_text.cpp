/*
 * Words errno values in English. SystemErrorText gives a bare phrase to build into a sentence,
 * while FileErrorText gives a finished sentence and falls back on the former, adding the full
 * stop.
 */
#include "platform/error_text.h"

#include <cerrno>
#include <cstring>

std::string SystemErrorText(int errnum) {
    // This glibc function returns the untranslated text, or null for an unknown number, which then
    // reads like "error 9999".
    const char* text = strerrordesc_np(errnum);
    return text ? text : "error " + std::to_string(errnum);
}

std::string FileErrorText(int errnum) {
    switch (errnum) {
    case ENOENT:
        return "No such file or folder.";
    case ENOSPC:
        return "The disk is full.";
    case EDQUOT:
        return "The disk quota is used up.";
    case EROFS:
        return "The file system is read-only.";
    case EACCES:
    case EPERM:
        return "Permission denied.";
    case EISDIR:
        return "It is a folder.";
    case ENOTDIR:
        return "A part of the path is not a folder.";
    case ENAMETOOLONG:
        return "The name is too long.";
    case ELOOP:
        return "Too many symbolic links.";
    case EIO:
        return "Input/output error.";
    case EFBIG:
        return kTooLargeFileText;
    default:
        return SystemErrorText(errnum) + ".";
    }
}
