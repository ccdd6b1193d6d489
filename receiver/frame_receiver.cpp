#include "receiver/frame_receiver.h"

#include "platform/tick_path.h"

#include <algorithm>
#include <cstring>
#include <limits>

KELO_TICK void CFrameReceiver::DropFront(std::size_t count) {
    std::memmove(m_rxBuffer.data(), m_rxBuffer.data() + count, m_nRxLength - count);
    m_nRxLength -= static_cast<std::uint32_t>(count);
}

// Only valid bytes count: the bytes behind m_nRxLength are stale, and a stale 'Z' there must
// not pass for the start of a dump.
KELO_TICK bool CFrameReceiver::DumpFrameAtFront() const {
    return StartsDumpFrame(m_rxBuffer.data(), m_nRxLength);
}

KELO_TICK std::size_t FindDumpStart(const char* bytes, std::size_t length) {
    for (std::size_t i = 0; i + 1 < length; ++i)
        if (StartsDumpFrame(bytes + i, length - i))
            return i;
    return length;
}

KELO_TICK void CFrameReceiver::TakeFrameText() {
    // The frame text runs to the first NUL, never past the buffer.
    const char* begin = m_rxBuffer.data();
    const char* end = static_cast<const char*>(std::memchr(begin, '\0', m_rxBuffer.size()));
    m_strFrame.assign(begin, end ? end : begin + m_rxBuffer.size());
}

KELO_TICK void CFrameReceiver::CountDownTick(SteadyTime now) {
    m_lastTick = now;
    if (!m_bClockRunning || IntervalOfTicks(m_nReloadTicks).count() == 0) {
        // A countdown reloaded from the lowest count a settings file can hold stays there.
        if (m_nSampleCountdown > std::numeric_limits<std::int32_t>::min())
            --m_nSampleCountdown;
        return;
    }
    if (now >= m_nextDue) {
        m_nSampleCountdown = 0;
        return;
    }
    // Whole ticks left, rounded up: a sample is never early.
    const auto left = m_nextDue - now;
    m_nSampleCountdown =
        static_cast<std::int32_t>((left + kTickPeriod - SteadyTime::duration(1)) / kTickPeriod);
}

KELO_TICK void CFrameReceiver::ReloadCountdown() {
    m_nSampleCountdown = m_nReloadTicks;
    const std::chrono::milliseconds interval = IntervalOfTicks(m_nReloadTicks);
    if (interval.count() == 0) {
        m_bClockRunning = false;
        return;
    }
    // The next sample is due an interval after the last was due, so late ticks do not add up.
    // A sample late by a whole interval (a quiet line, a pause) starts the count anew.
    if (!m_bClockRunning || m_lastTick - m_nextDue >= interval)
        m_nextDue = m_lastTick + interval;
    else
        m_nextDue += interval;
    m_bClockRunning = true;
}

KELO_TICK int CFrameReceiver::ReceiveFrame() {
    if (m_nPortIndex < 0)
        return RECV_NO_PORT;

    if (AppendWaiting() == 0) {
        m_bFrameStale = true;
        return RECV_NONE;
    }
    if (DumpFrameAtFront())
        return TakeDumpFrame();

    const char* stx = static_cast<const char*>(std::memchr(m_rxBuffer.data(), kStx, m_nRxLength));
    DropFront(stx ? static_cast<std::size_t>(stx - m_rxBuffer.data()) : m_nRxLength);
    if (DumpFrameAtFront())
        return RECV_NONE;
    return TakeFrame();
}

KELO_TICK std::size_t CFrameReceiver::AppendWaiting() {
    // The buffer never holds more than a partial dump of under 1000 bytes when a read comes
    // in, so a poll's read always fits; the clamp only guards the invariant.
    const std::size_t room = std::min(kPollReadSize, m_rxBuffer.size() - m_nRxLength);
    const std::size_t got = std::min(ReadWaiting(m_rxBuffer.data() + m_nRxLength, room), room);
    if (got == 0)
        return 0;
    m_nBytesRead = static_cast<std::uint32_t>(got);
    m_nRxLength += m_nBytesRead;
    return got;
}

int CFrameReceiver::TakeDumpFrame() {
    if (m_nRxLength < kDumpTakeLength)
        return RECV_NONE;
    std::memcpy(m_dumpArea.data(), m_rxBuffer.data(),
                std::min<std::size_t>(m_nRxLength, m_dumpArea.size()));
    m_nRxLength = 0;
    TakeFrameText();
    ReloadCountdown();
    m_bSampleDue = 1;
    return RECV_READY;
}

// The buffer starts at an STX, or is empty.
KELO_TICK int CFrameReceiver::TakeFrame() {
    if (m_nRxLength >= kFrameLength) {
        TakeFrameText();
        m_bFrameStale = false;
        DropFront(kFrameLength);
        if (m_nSampleCountdown <= 0) {
            m_bSampleDue = 1;
            ReloadCountdown();
        }
        // Keep one whole frame for later; a longer backlog is stale. A dump frame that starts
        // in it is not: dropping it would lose the meter's one dump.
        if (m_nRxLength > kFrameLength)
            DropFront(FindDumpStart(m_rxBuffer.data(), m_nRxLength));
        return RECV_READY;
    }
    // Only part of a frame: a due sample takes the last whole frame again, unless the line was
    // quiet since, when that frame may be seconds old; the sample then waits for this one.
    if (m_nSampleCountdown <= 0 && !m_bFrameStale) {
        ReloadCountdown();
        m_bSampleDue = 1;
    }
    return RECV_READY;
}
