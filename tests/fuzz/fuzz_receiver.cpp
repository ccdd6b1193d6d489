// Arbitrary byte streams, cut into arbitrary reads, through the receiver and the decoder.
#include "acquisition/decode_frame.h"
#include "receiver/frame_receiver.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Serves the input as the port would: each poll sees the bytes of one chunk.
class ChunkedSource : public CFrameReceiver {
public:
    std::string_view pending;

    std::size_t ReadWaiting(char* buffer, std::size_t maxBytes) override {
        std::size_t n = std::min(maxBytes, pending.size());
        std::memcpy(buffer, pending.data(), n);
        pending.remove_prefix(n);
        return n;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.size() < 2)
        return 0;
    // The first byte sets the sampling reload, the rest is chunks: a length byte, then bytes.
    ChunkedSource link;
    link.m_nReloadTicks = static_cast<unsigned char>(input[0]) % 8;
    input.remove_prefix(1);

    MeterReading reading;
    DecodedExtras extras;
    while (!input.empty()) {
        std::size_t chunk = static_cast<unsigned char>(input[0]) * 16u + 1u;
        input.remove_prefix(1);
        chunk = std::min(chunk, input.size());
        link.pending = input.substr(0, chunk);
        input.remove_prefix(chunk);
        // Several polls per chunk, as ticks come faster than a slow line fills.
        for (int poll = 0; poll < 3; ++poll) {
            --link.m_nSampleCountdown;
            int result = link.ReceiveFrame();
            if (result != RECV_READY && result != RECV_NONE)
                __builtin_trap();
            if (link.m_nRxLength > link.m_rxBuffer.size())
                __builtin_trap();
            if (result == RECV_READY && !link.m_strFrame.empty())
                DecodeFrame(link.m_strFrame, reading, link.m_bSampleDue, extras);
        }
    }
    return 0;
}
