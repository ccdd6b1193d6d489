#pragma once

// The sending side of the cable: a pseudo-terminal or serial device, fed at the pace a 9600
// baud 8N1 line carries bytes.

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace kelosim {

class LineWriter {
public:
    using Clock = std::chrono::steady_clock;

    LineWriter() = default;
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    // A new pseudo-terminal in raw mode; its slave stays open here, so the device lives as long
    // as the simulator and nothing the receiver sets is lost between its opens. With a link
    // name, that name becomes a symlink to the slave (an existing symlink is replaced, any other
    // file is not). Returns false with a message.
    bool openPty(const std::string& link, std::string& error);
    // An existing serial device, set to 9600 8N1 raw when it is a terminal.
    bool openDevice(const std::string& path, std::string& error);

    const std::string& path() const { return path_; }

    // Queues bytes behind those not yet on the line.
    void queue(std::string_view bytes) { pending_.append(bytes); }
    std::size_t pendingBytes() const { return pending_.size(); }

    // Puts on the line what the baud rate allows since the line last fell idle. Bytes the other
    // side has no room for are lost, as on a real line that nobody reads.
    void pump(Clock::time_point now);

    // When the bytes queued now will all have left the line.
    Clock::time_point drainTime(Clock::time_point now) const;

    std::size_t bytesSent() const { return sent_; }
    std::size_t bytesDropped() const { return dropped_; }

private:
    void closeAll();

    int fd_ = -1;
    int slave_ = -1;
    std::string path_;
    std::string link_;
    std::string pending_;
    bool busy_ = false;
    Clock::time_point nextByteDone_; // when the byte now on the line has been sent
    std::size_t sent_ = 0;           // bytes put on the line (written or lost)
    std::size_t dropped_ = 0;        // of those, bytes the other side had no room for
};

} // namespace kelosim
