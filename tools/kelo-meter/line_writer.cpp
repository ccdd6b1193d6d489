#include "line_writer.h"

#include "meter_sim.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace kelosim {

namespace {

// At 960 bytes a second, ten bits to a byte, this is about 1.04 ms.
constexpr auto kByteTime = std::chrono::duration_cast<LineWriter::Clock::duration>(
    std::chrono::duration<double>(1.0 / kBytesPerSecond));

void MakeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return; // not a terminal: a FIFO or file takes the bytes as they are
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd, TCSANOW, &tio);
}

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

LineWriter::~LineWriter() {
    CloseAll();
}

void LineWriter::CloseAll() {
    if (!m_link.empty())
        unlink(m_link.c_str());
    m_link.clear();
    if (m_slave >= 0)
        close(m_slave);
    if (m_fd >= 0)
        close(m_fd);
    m_slave = m_fd = -1;
}

bool LineWriter::OpenPty(const std::string& link, std::string& error) {
    CloseAll();
    char name[256] = {};
    if (openpty(&m_fd, &m_slave, name, nullptr, nullptr) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        m_fd = m_slave = -1;
        return false;
    }
    // Raw before anyone reads: a cooked slave would echo, translate CR and obey XON/XOFF bytes.
    MakeRaw(m_slave);
    SetNonBlocking(m_fd);
    m_path = name;
    if (!link.empty()) {
        struct stat st {};
        if (lstat(link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                error = link + " exists and is not a symlink; not replacing it";
                CloseAll();
                return false;
            }
            unlink(link.c_str());
        }
        if (symlink(m_path.c_str(), link.c_str()) != 0) {
            error = "cannot create the link " + link + ": " + std::strerror(errno);
            CloseAll();
            return false;
        }
        m_link = link;
    }
    return true;
}

bool LineWriter::OpenDevice(const std::string& path, std::string& error) {
    CloseAll();
    m_fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    MakeRaw(m_fd);
    m_path = path;
    return true;
}

void LineWriter::Pump(Clock::time_point now) {
    if (m_pending.empty()) {
        m_busy = false;
        return;
    }
    if (!m_busy || m_nextByteDone + std::chrono::milliseconds(100) < now) {
        // The line was idle, or this process was held up: the next byte starts now rather than
        // a burst making up for lost time.
        m_busy = true;
        m_nextByteDone = now + kByteTime;
    }
    std::size_t count = 0;
    while (count < m_pending.size() && m_nextByteDone <= now) {
        ++count;
        m_nextByteDone += kByteTime;
    }
    if (count == 0)
        return;
    std::size_t written = 0;
    while (m_fd >= 0 && written < count) {
        ssize_t n = write(m_fd, m_pending.data() + written, count - written);
        if (n > 0)
            written += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EAGAIN: nobody reads; EIO: nobody has the device open
    }
    m_dropped += count - written;
    m_sent += count;
    m_pending.erase(0, count);
    if (m_pending.empty())
        m_busy = false;
}

LineWriter::Clock::time_point LineWriter::DrainTime(Clock::time_point now) const {
    Clock::time_point from = m_busy && m_nextByteDone > now ? m_nextByteDone - kByteTime : now;
    return from + kByteTime * static_cast<long>(m_pending.size());
}

} // namespace kelosim
