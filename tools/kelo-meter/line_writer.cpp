/*
 * Feeds a pseudo-terminal or a serial device at the pace of a real 9600 baud line. Opening either
 * one first closes what was open, then sets raw mode. Queued bytes wait in pending_ until pump,
 * called often with the current time, writes as many as the clock allows. nextByteDone_ carries
 * the pace from call to call, and drainTime uses it to foretell when the queue will be empty.
 */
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

void makeRaw(int fd) {
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return; // not a terminal: a FIFO or file takes the bytes as they are
    cfmakeraw(&tio);
    // CLOCAL ignores the modem control lines, so a cable without carrier still works.
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cflag &= ~static_cast<tcflag_t>(CSTOPB | PARENB | CRTSCTS);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tcsetattr(fd, TCSANOW, &tio);
}

void setNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

LineWriter::~LineWriter() {
    closeAll();
}

// link_ is set only once our own symlink exists, so a file that openPty refused to replace is not
// removed here.
void LineWriter::closeAll() {
    if (!link_.empty())
        unlink(link_.c_str());
    link_.clear();
    if (slave_ >= 0)
        close(slave_);
    if (fd_ >= 0)
        close(fd_);
    slave_ = fd_ = -1;
}

bool LineWriter::openPty(const std::string& link, std::string& error) {
    closeAll();
    char name[256] = {};
    if (openpty(&fd_, &slave_, name, nullptr, nullptr) != 0) {
        error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
        fd_ = slave_ = -1;
        return false;
    }
    // Raw before anyone reads: a cooked slave would echo, translate CR and obey XON/XOFF bytes.
    makeRaw(slave_);
    // A full buffer must give EAGAIN in pump rather than stall the caller.
    setNonBlocking(fd_);
    path_ = name;
    if (!link.empty()) {
        struct stat st {};
        // lstat looks at the link itself, so a symlink whose target is gone is found and replaced
        // too.
        if (lstat(link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                error = link + " exists and is not a symlink; not replacing it";
                closeAll();
                return false;
            }
            unlink(link.c_str());
        }
        if (symlink(path_.c_str(), link.c_str()) != 0) {
            error = "cannot create the link " + link + ": " + std::strerror(errno);
            closeAll();
            return false;
        }
        link_ = link;
    }
    return true;
}

bool LineWriter::openDevice(const std::string& path, std::string& error) {
    closeAll();
    // O_NOCTTY keeps the port from becoming the controlling terminal; O_NONBLOCK keeps open and
    // write from waiting.
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    makeRaw(fd_);
    path_ = path;
    return true;
}

void LineWriter::pump(Clock::time_point now) {
    if (pending_.empty()) {
        busy_ = false;
        return;
    }
    if (!busy_ || nextByteDone_ + std::chrono::milliseconds(100) < now) {
        // The line was idle, or this process was held up: the next byte starts now rather than
        // a burst making up for lost time.
        busy_ = true;
        nextByteDone_ = now + kByteTime;
    }
    std::size_t count = 0;
    // Called every 2 ms from idle, this gives 0 bytes, then 1, then 2: the fraction left over
    // stays in nextByteDone_.
    while (count < pending_.size() && nextByteDone_ <= now) {
        ++count;
        nextByteDone_ += kByteTime;
    }
    if (count == 0)
        return;
    std::size_t written = 0;
    while (fd_ >= 0 && written < count) {
        ssize_t n = write(fd_, pending_.data() + written, count - written);
        if (n > 0)
            written += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // EAGAIN: nobody reads; EIO: nobody has the device open
    }
    // Lost bytes count as sent and leave the queue as well, so the timing is the same with or
    // without a reader.
    dropped_ += count - written;
    sent_ += count;
    pending_.erase(0, count);
    if (pending_.empty())
        busy_ = false;
}

LineWriter::Clock::time_point LineWriter::drainTime(Clock::time_point now) const {
    // nextByteDone_ less one byte time is when the current byte began. Three pending bytes thus
    // end two byte times after nextByteDone_.
    Clock::time_point from = busy_ && nextByteDone_ > now ? nextByteDone_ - kByteTime : now;
    return from + kByteTime * static_cast<long>(pending_.size());
}

} // namespace kelosim
