#pragma once

#include "receiver/frame_receiver.h"

#include <cstdint>
#include <memory>
#include <string>

class QSerialPort;
struct PortCheck;

// The meter link: the serial port with its fixed line settings, and (from CFrameReceiver) the
// frame receiver that polls it. Nothing is ever written to the meter.
class CComTK5300 : public CFrameReceiver {
public:
    CComTK5300();
    ~CComTK5300() override;
    CComTK5300(const CComTK5300&) = delete;
    CComTK5300& operator=(const CComTK5300&) = delete;

    // portNumber is 1-based (COM1 = 1). Returns 1 when the port is open and configured, else 0
    // after telling the user "Failed to Open ComPort", the device, why and what to do. A path
    // that is no character device (a file, a folder) is refused without opening it.
    int OpenPort(int portNumber);
    // Harmless when the port is already closed. Returns 1.
    int ClosePort();

    // The device name that a 1-based port number maps to ("COMM"/"Device1".."Device4" in the
    // settings file, /dev/ttyS0../dev/ttyS3 when absent); empty for numbers outside 1..4.
    static std::string DeviceForPort(int portNumber);

    std::unique_ptr<QSerialPort> m_hComm;
    std::int32_t m_bPortOpen = 0;
    std::uint8_t m_nPortNumber = 0;
    std::uint8_t m_nByteSize = 0;
    std::uint8_t m_nParity = 0;
    std::uint8_t m_nStopBits = 0;
    std::uint32_t m_nBaudRate = 0;

    // Bytes read since the port last opened: whether the meter has sent anything at all.
    std::uint64_t m_nBytesSinceOpen = 0;

    // Set when the device went away while open (adapter pulled, pty master closed). The port
    // is closed by then; the tick stops the run on it. Cleared by the next OpenPort.
    std::int32_t m_bDeviceLost = 0;

    // What waits to be read, in the port and in the system's queue behind it. Never blocks.
    std::size_t BytesQueued() const;

    // A paused run goes on. A backlog that piled up meanwhile is no present reading: it goes,
    // unless a dump began in it, which is kept from its start.
    void DropBacklogOnResume();

    // When set, OpenPort opens this device instead of the one the settings map the port to:
    // the headless logger's --device.
    std::string m_strDeviceOverride;

protected:
    std::size_t ReadWaiting(char* buffer, std::size_t maxBytes) override;

private:
    bool ConfigurePort();
    static PortCheck OpenFailure(const QSerialPort& port);
    void Refuse(int portNumber, const std::string& device, const PortCheck& check) const;
    void OnDeviceLost();
    void ForgetOpenDevice();
    // Bytes are read from the descriptor in the tick; the port's own read notification stays
    // off, so bytes arriving between ticks wake nobody.
    void SilenceReadNotification();
    // Reads what waits without blocking, at most limit bytes; the device going away sets
    // m_bDeviceLost.
    std::size_t ReadDescriptor(char* buffer, std::size_t limit);
    // One read of the line's descriptor, at most limit bytes.
    std::size_t ReadLine(char* buffer, std::size_t limit);
    std::string TakeBacklog(std::size_t limit);
    // A poll read n bytes, more than the old driver's queue held: what of them and of the rest
    // of the backlog goes into buffer (at most maxBytes); returns how many.
    std::size_t KeepFromBacklog(char* buffer, std::size_t n, std::size_t maxBytes);

    std::string m_strOpenDevice; // the open device's real path, while it is open
    int m_nFd = -1;              // the open port's descriptor
    // The port itself holds bytes read from the line (a wait for bytes, a test's), which the
    // next poll takes first.
    bool m_bPortBuffered = false;
};
