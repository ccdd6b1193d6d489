#include "meterlink/com_tk5300.h"

#include "platform/tick_path.h"
#include "receiver/frame_receiver.h"

#include "meterlink/port_failure.h"
#include "meterlink/serial_ports.h"
#include "platform/kelo_settings.h"
#include "platform/message_box.h"

#include <QSerialPort>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The old driver's input queue held 1024 bytes. Bounding ours the same way keeps memory flat
// while nobody polls, and lets a resumed run catch up with the meter within a few polls.
constexpr qint64 kInputQueueSize = 1024;

// What a poll keeps of a backlog without a dump: the newest two frames' worth.
constexpr std::size_t kNewestKept = 2 * kFrameLength;

// However fast a line fills, one poll takes no more than this.
constexpr std::size_t kBacklogLimit = std::size_t{64} * 1024;

// The devices this process holds open, with the COM number each was opened under (0: named
// outright): a refusal can then say which window has it.
std::map<std::string, int>& OpenDevices() {
    static std::map<std::string, int> open;
    return open;
}

std::string CanonicalDevice(const std::string& device) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::canonical(device, ec);
    return ec ? device : path.string();
}

bool LineHungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

} // namespace

CComTK5300::CComTK5300() = default;

CComTK5300::~CComTK5300() {
    ClosePort();
}

std::string CComTK5300::DeviceForPort(int portNumber) {
    if (portNumber < 1 || portNumber > 4)
        return {};
    const std::string key = "Device" + std::to_string(portNumber);
    return Profile::GetString("COMM", key.c_str(), "/dev/ttyS" + std::to_string(portNumber - 1));
}

int CComTK5300::OpenPort(int portNumber) {
    m_nStopBits = 0;
    m_nParity = 0;
    m_nPortNumber = static_cast<std::uint8_t>(portNumber);
    m_nBaudRate = 9600;
    m_nByteSize = 8;
    m_bDeviceLost = 0;

    ClosePort();

    std::string device = DeviceForPort(portNumber);
    if (!device.empty() && !m_strDeviceOverride.empty())
        device = m_strDeviceOverride;
    if (device.empty()) {
        Refuse(portNumber, device, {PortProblem::NotAPort, {}});
        return 0;
    }
    // A file or a folder would open and then stay silent for ever; it is refused here.
    if (const PortCheck check = CheckDevice(device); check.problem != PortProblem::None) {
        Refuse(portNumber, device, check);
        return 0;
    }
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(QString::fromLocal8Bit(device.c_str()));
    port->setReadBufferSize(kInputQueueSize);
    // QSerialPort opens the device exclusively (a lock file and TIOCEXCL).
    if (!port->open(QIODevice::ReadWrite)) {
        Refuse(portNumber, device, OpenFailure(*port));
        return 0;
    }
    m_hComm = std::move(port);

    if (!ConfigurePort()) {
        const PortCheck check{PortProblem::NotSerial,
                              "a device that does not take the line settings 9600 8N1 (" +
                                  m_hComm->errorString().toStdString() + ")"};
        m_bPortOpen = 0;
        m_hComm->close();
        m_hComm.reset();
        Refuse(portNumber, device, check);
        return 0;
    }
    m_hComm->clear(QSerialPort::AllDirections);

    QSerialPort* raw = m_hComm.get();
    QObject::connect(raw, &QSerialPort::errorOccurred, raw,
                     [this](QSerialPort::SerialPortError error) {
                         if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
                             OnDeviceLost();
                     });
    // The port's own buffer fills only when its read notification ran or a wait for bytes did,
    // and either says so.
    QObject::connect(raw, &QIODevice::readyRead, raw, [this] { m_bPortBuffered = true; });
    SilenceReadNotification();
    m_strOpenDevice = CanonicalDevice(device);
    OpenDevices()[m_strOpenDevice] = m_strDeviceOverride.empty() ? portNumber : 0;
    m_nFd = static_cast<int>(m_hComm->handle());
    m_bPortBuffered = false;
    m_bPortOpen = 1;
    m_nBytesSinceOpen = 0;
    ForgetReceived();
    return 1;
}

PortCheck CComTK5300::OpenFailure(const QSerialPort& port) {
    switch (port.error()) {
    case QSerialPort::DeviceNotFoundError:
        return {PortProblem::Missing, {}};
    case QSerialPort::PermissionError:
        // The user may open the device (CheckDevice said so), so the lock or the exclusive
        // open of another program stands in the way.
        return {PortProblem::Busy, {}};
    case QSerialPort::UnsupportedOperationError:
        return {PortProblem::NotSerial, "another kind of device"};
    default:
        return {PortProblem::Other, port.errorString().toStdString()};
    }
}

void CComTK5300::Refuse(int portNumber, const std::string& device, const PortCheck& check) const {
    std::vector<std::string> present;
    if (check.problem == PortProblem::Missing)
        for (const SerialPortEntry& e : ListSerialPorts())
            present.push_back(e.path);
    const std::vector<std::string> holders =
        check.problem == PortProblem::Busy ? DeviceHolders(device) : std::vector<std::string>();
    PortHolderInfo info;
    if (check.problem == PortProblem::Busy) {
        const auto own = OpenDevices().find(CanonicalDevice(device));
        info.ownPort = own == OpenDevices().end() ? -1 : own->second;
        info.usb = IsUsbSerialDevice(device);
    }
    // A device named outright (kelo-log --device) is no COM port's.
    const int named =
        m_strDeviceOverride.empty() || check.problem == PortProblem::NotAPort ? portNumber : 0;
    KeloMessageBox(PortFailureText(named, device, check, present, holders, info));
}

bool CComTK5300::ConfigurePort() {
    QSerialPort& port = *m_hComm;
    return port.setBaudRate(static_cast<qint32>(m_nBaudRate)) &&
           port.setDataBits(QSerialPort::Data8) && port.setParity(QSerialPort::NoParity) &&
           port.setStopBits(QSerialPort::OneStop) &&
           port.setFlowControl(QSerialPort::NoFlowControl);
}

void CComTK5300::OnDeviceLost() {
    // A vanished device reports errors without end; closing it here stops the flood at once.
    // The object itself is deleted by ClosePort, outside this signal.
    if (!m_bPortOpen)
        return;
    m_bDeviceLost = 1;
    m_bPortOpen = 0;
    m_nFd = -1;
    m_hComm->close();
    ForgetOpenDevice();
}

void CComTK5300::ForgetOpenDevice() {
    if (!m_strOpenDevice.empty())
        OpenDevices().erase(m_strOpenDevice);
    m_strOpenDevice.clear();
}

int CComTK5300::ClosePort() {
    if (m_bPortOpen) {
        m_bPortOpen = 0;
        // Pseudo-terminals refuse modem-line calls; that is no failure of the close.
        m_hComm->setDataTerminalReady(false);
        m_hComm->clear(QSerialPort::AllDirections);
        m_hComm->close();
    }
    ForgetOpenDevice();
    m_hComm.reset();
    m_nFd = -1;
    return 1;
}

void CComTK5300::SilenceReadNotification() {
    for (QSocketNotifier* n : m_hComm->findChildren<QSocketNotifier*>())
        if (n->type() == QSocketNotifier::Read)
            n->setEnabled(false);
}

std::size_t CComTK5300::BytesQueued() const {
    if (!m_bPortOpen || !m_hComm)
        return 0;
    int queued = 0;
    if (::ioctl(static_cast<int>(m_hComm->handle()), FIONREAD, &queued) != 0 || queued < 0)
        queued = 0;
    return static_cast<std::size_t>(queued) + static_cast<std::size_t>(m_hComm->bytesAvailable());
}

KELO_TICK std::size_t CComTK5300::ReadDescriptor(char* buffer, std::size_t limit) {
    std::size_t got = 0;
    // Whatever the port read before its notification went quiet is older than the rest. Only
    // a read through the port can wake its notification again.
    if (m_bPortBuffered) {
        got = static_cast<std::size_t>(
            std::max<qint64>(0, m_hComm->read(buffer, static_cast<qint64>(limit))));
        SilenceReadNotification();
        m_bPortBuffered = m_hComm->bytesAvailable() > 0;
    }
    // The port's read may have found the device gone and closed it.
    if (got < limit && m_bPortOpen)
        got += ReadLine(buffer + got, limit - got);
    m_nBytesSinceOpen += got;
    return got;
}

KELO_TICK std::size_t CComTK5300::ReadLine(char* buffer, std::size_t limit) {
    const int fd = m_nFd;
    ssize_t n = 0;
    do
        n = ::read(fd, buffer, limit);
    while (n < 0 && errno == EINTR);
    // A short read took all that waited. A raw line reads 0 bytes when nothing waits, and so
    // does a hung-up one; only a poll tells them apart. EIO is a closed pty master or a pulled
    // adapter.
    if (n > 0)
        return static_cast<std::size_t>(n);
    if (n == 0 ? LineHungUp(fd) : errno != EAGAIN && errno != EWOULDBLOCK)
        OnDeviceLost();
    return 0;
}

std::string CComTK5300::TakeBacklog(std::size_t limit) {
    // The system's line holds more than what a read finds waiting: as reads make room, it
    // passes on the rest a little later. Take until the line has been quiet for a moment.
    constexpr auto kQuiet = std::chrono::milliseconds(1);
    constexpr auto kLongest = std::chrono::milliseconds(50);
    const auto start = std::chrono::steady_clock::now();
    std::string waiting(limit, '\0');
    std::size_t got = 0;
    while (m_bPortOpen && got < limit) {
        got += ReadDescriptor(waiting.data() + got, limit - got);
        pollfd p{static_cast<int>(m_hComm->handle()), POLLIN, 0};
        if (!m_bPortOpen || std::chrono::steady_clock::now() - start > kLongest ||
            ::poll(&p, 1, static_cast<int>(kQuiet.count())) <= 0)
            break;
    }
    waiting.resize(got);
    return waiting;
}

KELO_TICK std::size_t CComTK5300::ReadWaiting(char* buffer, std::size_t maxBytes) {
    if (!m_bPortOpen || !m_hComm)
        return 0;
    const std::size_t n = ReadDescriptor(buffer, maxBytes);
    if (n < static_cast<std::size_t>(kInputQueueSize) || !m_bPortOpen ||
        StartsDumpFrame(m_rxBuffer.data(), m_nRxLength))
        return n;
    return KeepFromBacklog(buffer, n, maxBytes);
}

std::size_t CComTK5300::KeepFromBacklog(char* buffer, std::size_t n, std::size_t maxBytes) {
    // More than the old driver's queue: nobody polled for a while, and the oldest bytes would be
    // replayed as readings stamped with the present time. Take all that waits and keep a dump
    // that began in it, or else only the newest bytes.
    std::string waiting(buffer, n);
    waiting += TakeBacklog(kBacklogLimit);
    const std::size_t dump = FindDumpStart(waiting.data(), waiting.size());
    const std::string kept =
        dump < waiting.size()
            ? waiting.substr(dump, maxBytes)
            : waiting.substr(waiting.size() - std::min({kNewestKept, maxBytes, waiting.size()}));
    std::copy(kept.begin(), kept.end(), buffer);
    return kept.size();
}

void CComTK5300::DropBacklogOnResume() {
    if (!m_bPortOpen || !m_hComm)
        return;
    const std::string backlog = TakeBacklog(kBacklogLimit);
    if (backlog.empty())
        return; // nothing came while paused: what the buffer holds goes on with the next bytes
    std::string received(m_rxBuffer.data(), m_nRxLength);
    received += backlog;
    const std::size_t dump = FindDumpStart(received.data(), received.size());
    const std::size_t keep =
        dump < received.size() ? std::min(received.size() - dump, m_rxBuffer.size()) : 0;
    ForgetReceived();
    std::memcpy(m_rxBuffer.data(), received.data() + dump, keep);
    m_nRxLength = static_cast<std::uint32_t>(keep);
}
