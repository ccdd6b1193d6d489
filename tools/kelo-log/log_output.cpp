/*
 * Routes a run's lines to standard output, straight into a special file, or into a part file that
 * is renamed over its target at the end. Open picks the route, and a non-empty m_strPath
 * afterwards means a part file is pending. Finish or Discard then settles it and sets m_stream
 * back to stdout, so the destructor's Discard finds nothing left to do after either.
 */
#include "log_output.h"

#include "platform/error_text.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelolog {

CLogOutput::~CLogOutput() {
    Discard();
}

void CLogOutput::Discard() {
    if (m_stream == stdout)
        return;
    std::fclose(m_stream);
    m_stream = stdout;
    // A FIFO or device leaves m_strPath empty, so it is closed but not unlinked.
    if (!m_strPath.empty())
        ::unlink(m_strPart.c_str());
    m_strPath.clear();
}

bool CLogOutput::Open(const std::string& path, std::string& error) {
    if (path.empty() || path == "-")
        return true;
    m_strName = path;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        error = "cannot write " + path + ": " + SystemErrorText(EISDIR);
        return false;
    }
    int fd = -1;
    // No O_CREAT here, and O_NOCTTY keeps a terminal from becoming the controlling one.
    if (exists && !S_ISREG(st.st_mode)) {
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } else {
        // The rename brings the part's mode along, so it starts with FILE's: 0600 stays 0600,
        // while a new file's 0666 under umask 022 becomes 0644.
        m_strPart = path + ".part";
        // Never over another run's part: it may hold the only copy of that run's lines.
        fd = ::open(m_strPart.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    exists ? (st.st_mode & 07777) : 0666);
        if (fd < 0 && errno == EEXIST) {
            error = "cannot write " + path + ": " + m_strPart +
                    " is there (another kelo-log writing it, or the lines of one that died): " +
                    "move it away first";
            m_strPart.clear();
            return false;
        }
    }
    if (fd < 0) {
        error = "cannot write " + (m_strPart.empty() ? path : m_strPart) + ": " +
                SystemErrorText(errno);
        m_strPart.clear();
        return false;
    }
    m_stream = ::fdopen(fd, "w");
    if (!m_stream) {
        ::close(fd);
        m_stream = stdout;
        error = "cannot write " + path + ": " + SystemErrorText(errno);
        return false;
    }
    m_strPath = m_strPart.empty() ? std::string() : path;
    return true;
}

bool CLogOutput::IsTerminal() const {
    return ::isatty(::fileno(m_stream)) == 1;
}

bool CLogOutput::Finish(std::string& error) {
    // EPIPE counts as success: the reader closed the pipe early, as head does.
    if (m_stream == stdout)
        return std::fflush(stdout) == 0 || errno == EPIPE;
    bool ok = std::fflush(m_stream) == 0;
    int why = ok ? 0 : errno;
    // Synced before the rename, so that FILE's name does not come to stand for data still
    // unwritten after a power loss.
    if (ok && !m_strPath.empty() && ::fdatasync(::fileno(m_stream)) != 0) {
        ok = false;
        why = errno;
    }
    // Closes even after a failure; why keeps the first error.
    if (std::fclose(m_stream) != 0 && ok) {
        ok = false;
        why = errno;
    }
    m_stream = stdout;
    if (!m_strPath.empty()) {
        // What was written is kept either way: in FILE, or in FILE.part when it could not move.
        if (::rename(m_strPart.c_str(), m_strPath.c_str()) != 0 && ok) {
            ok = false;
            why = errno;
        }
        m_strPath.clear();
    }
    if (!ok)
        error = "cannot write " + (m_strPart.empty() ? m_strName : m_strPart) + ": " +
                SystemErrorText(why);
    return ok;
}

} // namespace kelolog
