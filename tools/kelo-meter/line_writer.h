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
    bool OpenPty(const std::string& link, std::string& error);
    // An existing serial device, set to 9600 8N1 raw when it is a terminal.
    bool OpenDevice(const std::string& path, std::string& error);

    const std::string& Path() const { return m_path; }

    // Queues bytes behind those not yet on the line.
    void Queue(std::string_view bytes) { m_pending.append(bytes); }
    std::size_t PendingBytes() const { return m_pending.size(); }

    // Puts on the line what the baud rate allows since the line last fell idle. Bytes the other
    // side has no room for are lost, as on a real line that nobody reads.
    void Pump(Clock::time_point now);

    // When the bytes queued now will all have left the line.
    Clock::time_point DrainTime(Clock::time_point now) const;

    std::size_t BytesSent() const { return m_sent; }
    std::size_t BytesDropped() const { return m_dropped; }

private:
    void CloseAll();

    int m_fd = -1;
    int m_slave = -1;
    std::string m_path;
    std::string m_link;
    std::string m_pending;
    bool m_busy = false;
    Clock::time_point m_nextByteDone; // when the byte now on the line has been sent
    std::size_t m_sent = 0;           // bytes put on the line (written or lost)
    std::size_t m_dropped = 0;        // of those, bytes the other side had no room for
};

} // namespace kelosim
