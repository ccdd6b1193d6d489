#include "receiver/frame_receiver.h"

#include <algorithm>
#include <cstring>

std::array<char, kRxBufferSize> g_rxBuffer{};
std::uint32_t g_nRxLength = 0;
std::uint32_t g_nBytesRead = 0;

namespace {

void DropFront(std::size_t count) {
    std::memmove(g_rxBuffer.data(), g_rxBuffer.data() + count, g_nRxLength - count);
    g_nRxLength -= static_cast<std::uint32_t>(count);
}

// Only valid bytes count: the bytes behind g_nRxLength are stale, and a stale 'Z' there must
// not pass for the start of a dump.
bool DumpFrameAtFront() {
    return StartsDumpFrame(g_rxBuffer.data(), g_nRxLength);
}

} // namespace

std::size_t FindDumpStart(const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i + 1 < length; ++i)
        if (StartsDumpFrame(bytes + i, length - i))
            return i;
    return length;
}

void CFrameReceiver::TakeFrameText() {
    // The frame text runs to the first NUL, never past the buffer.
    const char* begin = g_rxBuffer.data();
    const char* end = static_cast<const char*>(std::memchr(begin, '\0', g_rxBuffer.size()));
    m_strFrame.assign(begin, end ? end : begin + g_rxBuffer.size());
}

int CFrameReceiver::ReceiveFrame() {
    if (m_nPortIndex < 0)
        return RECV_NO_PORT;

    const std::size_t waiting = BytesWaiting();
    if (waiting == 0) {
        m_bFrameStale = true;
        return RECV_NONE;
    }

    std::array<char, kPollReadSize> local;
    std::size_t got = ReadWaiting(local.data(), std::min(waiting, local.size()));
    // The buffer never holds more than a partial dump of under 1000 bytes when a read comes
    // in, so a read always fits; the clamp only guards the invariant.
    got = std::min<std::size_t>(got, g_rxBuffer.size() - g_nRxLength);
    g_nBytesRead = static_cast<std::uint32_t>(got);
    std::memcpy(g_rxBuffer.data() + g_nRxLength, local.data(), got);
    g_nRxLength += g_nBytesRead;

    if (DumpFrameAtFront()) {
        if (g_nRxLength < kDumpTakeLength)
            return RECV_NONE;
        std::memcpy(m_dumpArea.data(), g_rxBuffer.data(),
                    std::min<std::size_t>(g_nRxLength, m_dumpArea.size()));
        g_nRxLength = 0;
        TakeFrameText();
        m_nSampleCountdown = m_nReloadTicks;
        m_bSampleDue = 1;
        return RECV_READY;
    }

    const char* stx = static_cast<const char*>(std::memchr(g_rxBuffer.data(), kStx, g_nRxLength));
    DropFront(stx ? static_cast<std::size_t>(stx - g_rxBuffer.data()) : g_nRxLength);

    if (DumpFrameAtFront())
        return RECV_NONE;

    if (g_nRxLength >= kFrameLength) {
        TakeFrameText();
        m_bFrameStale = false;
        DropFront(kFrameLength);
        if (m_nSampleCountdown <= 0) {
            m_bSampleDue = 1;
            m_nSampleCountdown = m_nReloadTicks;
        }
        // Keep one whole frame for later; a longer backlog is stale. A dump frame that starts
        // in it is not: dropping it would lose the meter's one dump.
        if (g_nRxLength > kFrameLength)
            DropFront(FindDumpStart(g_rxBuffer.data(), g_nRxLength));
        return RECV_READY;
    }

    // Only part of a frame: a due sample takes the last whole frame again, unless the line was
    // quiet since, when that frame may be seconds old; the sample then waits for this one.
    if (m_nSampleCountdown <= 0 && !m_bFrameStale) {
        m_nSampleCountdown = m_nReloadTicks;
        m_bSampleDue = 1;
    }
    return RECV_READY;
}
