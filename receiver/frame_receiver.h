#pragma once

#include "receiver/sampling_interval.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// Results of ReceiveFrame.
inline constexpr int RECV_READY = -11111;
inline constexpr int RECV_NONE = -88888;
inline constexpr int RECV_NO_PORT = -99999;

inline constexpr std::size_t kRxBufferSize = 4000;
inline constexpr std::size_t kPollReadSize = 2048;
inline constexpr std::size_t kDumpAreaSize = 2000;
inline constexpr std::size_t kDumpTakeLength = 1000;
inline constexpr std::size_t kFrameLength = 26;
inline constexpr char kStx = 0x02;

// A dump frame opens with STX and 'Z'. Line noise ending in a 'Z' is not one.
inline bool StartsDumpFrame(const char* bytes, std::size_t length) {
    return length >= 2 && bytes[0] == kStx && bytes[1] == 'Z';
}

// Where the first dump frame begins in bytes, or length when none does.
std::size_t FindDumpStart(const char* bytes, std::size_t length);

// The receive half of the meter link: reassembles frames and dump frames from whatever bytes
// are waiting, hands over at most one frame per poll and runs the sampling countdown. The port
// half (CComTK5300) supplies the two poll operations.
class CFrameReceiver {
public:
    virtual ~CFrameReceiver() = default;

    int ReceiveFrame();

    using SteadyTime = std::chrono::steady_clock::time_point;
    // One tick of the sampling countdown, at now. The intervals that kSamplingIntervals lists
    // hold on the clock, without drift; any other count counts ticks.
    void CountDownTick(SteadyTime now);

    std::int32_t m_nPortIndex = 1;
    std::string m_strFrame;
    std::array<char, kDumpAreaSize> m_dumpArea{};
    std::int32_t m_bSampleDue = 0;
    std::int32_t m_nReloadTicks = 0;
    std::int32_t m_nSampleCountdown = 0;

    // The accumulation buffer: each link has its own, so two meters never share a byte.
    std::array<char, kRxBufferSize> m_rxBuffer{};
    std::uint32_t m_nRxLength = 0;
    std::uint32_t m_nBytesRead = 0;

protected:
    // Reads up to maxBytes of the bytes waiting, without blocking; returns how many were
    // delivered, 0 when none waits. Fewer than maxBytes: that was all that waited.
    virtual std::size_t ReadWaiting(char* buffer, std::size_t maxBytes) = 0;
    // A port just opened: nothing received before belongs to the present run, so a dump
    // half-received from another meter is never completed by this one's bytes.
    void ForgetReceived() {
        m_nRxLength = 0;
        m_nBytesRead = 0;
        m_bFrameStale = true;
        m_bClockRunning = false;
    }

private:
    void TakeFrameText();
    void DropFront(std::size_t count);
    // A sample was taken: the countdown starts again, and the clock's next due time follows.
    void ReloadCountdown();
    bool DumpFrameAtFront() const;
    // ReceiveFrame's steps: the waiting bytes onto the buffer (how many came), then what they
    // complete.
    std::size_t AppendWaiting();
    int TakeDumpFrame();
    int TakeFrame();

    // No whole frame came since the port opened, or the line fell quiet after m_strFrame was
    // handed over: that frame is not the meter's present reading.
    bool m_bFrameStale = true;

    // The clock's side of the countdown: when the next sample falls due, from the last one.
    SteadyTime m_lastTick{};
    SteadyTime m_nextDue{};
    bool m_bClockRunning = false;
};
