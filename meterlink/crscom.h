#pragma once

#include <cstdint>

// The chosen port and sampling interval, as the view keeps them. The line parameters are
// recorded for completeness; the port always opens at 9600 8N1.
class CRScom {
public:
    std::int32_t m_nPort = 1; // 0 = COM1
    std::uint32_t m_nBaudRate = 9600;
    char m_chParity = 'n';
    std::uint8_t m_nDataBits = 8;
    std::uint8_t m_nStopBits = 1;
    std::int32_t m_nSamplingTicks = 0;
};
