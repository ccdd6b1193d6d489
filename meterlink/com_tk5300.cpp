#include "meterlink/com_tk5300.h"

#include "receiver/frame_receiver.h"

#include "platform/kelo_settings.h"
#include "platform/message_box.h"

#include <QDebug>
#include <QSerialPort>

#include <algorithm>
#include <cstring>

namespace {

// The old driver's input queue held 1024 bytes. Bounding ours the same way keeps memory flat
// while nobody polls, and lets a resumed run catch up with the meter within a few polls.
constexpr qint64 kInputQueueSize = 1024;

// What a poll keeps of a backlog without a dump: the newest two frames' worth.
constexpr qsizetype kNewestKept = 2 * static_cast<qsizetype>(kFrameLength);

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
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(QString::fromLocal8Bit(device.c_str()));
    port->setReadBufferSize(kInputQueueSize);
    // QSerialPort opens the device exclusively (a lock file and TIOCEXCL).
    if (device.empty() || !port->open(QIODevice::ReadWrite)) {
        // The box has the one fixed text; why it failed goes to the terminal, for whoever
        // maps the port.
        if (!device.empty())
            qWarning().noquote().nospace()
                << "cannot open " << QString::fromLocal8Bit(device.c_str()) << ": "
                << port->errorString();
        KeloMessageBox("Failed to Open ComPort");
        return 0;
    }
    m_hComm = std::move(port);

    if (!ConfigurePort()) {
        qWarning().noquote().nospace()
            << "cannot set up " << m_hComm->portName() << ": " << m_hComm->errorString();
        m_bPortOpen = 0;
        m_hComm->close();
        m_hComm.reset();
        KeloMessageBox("Failed to Open ComPort");
        return 0;
    }
    m_hComm->clear(QSerialPort::AllDirections);

    QSerialPort* raw = m_hComm.get();
    QObject::connect(raw, &QSerialPort::errorOccurred, raw,
                     [this](QSerialPort::SerialPortError error) {
                         if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError)
                             OnDeviceLost();
                     });
    m_bPortOpen = 1;
    ForgetReceived();
    return 1;
}

bool CComTK5300::ConfigurePort() {
    QSerialPort& port = *m_hComm;
    return port.setBaudRate(m_nBaudRate) && port.setDataBits(QSerialPort::Data8) &&
           port.setParity(QSerialPort::NoParity) && port.setStopBits(QSerialPort::OneStop) &&
           port.setFlowControl(QSerialPort::NoFlowControl);
}

void CComTK5300::OnDeviceLost() {
    // A vanished device reports errors without end; closing it here stops the flood at once.
    // The object itself is deleted by ClosePort, outside this signal.
    if (!m_bPortOpen)
        return;
    m_bDeviceLost = 1;
    m_bPortOpen = 0;
    m_hComm->close();
}

int CComTK5300::ClosePort() {
    if (m_bPortOpen) {
        m_bPortOpen = 0;
        // Pseudo-terminals refuse modem-line calls; that is no failure of the close.
        m_hComm->setDataTerminalReady(false);
        m_hComm->clear(QSerialPort::AllDirections);
        m_hComm->close();
    }
    m_hComm.reset();
    return 1;
}

std::size_t CComTK5300::BytesWaiting() {
    if (!m_bPortOpen || !m_hComm)
        return 0;
    const qint64 n = m_hComm->bytesAvailable();
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

std::size_t CComTK5300::ReadWaiting(char* buffer, std::size_t maxBytes) {
    if (!m_bPortOpen || !m_hComm)
        return 0;
    const qint64 n = m_hComm->read(buffer, static_cast<qint64>(maxBytes));
    if (n < kInputQueueSize || StartsDumpFrame(m_rxBuffer.data(), m_nRxLength))
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    // A full queue: nobody polled for a while, and the system holds more behind it, so the
    // oldest bytes would be replayed as readings stamped with the present time. Take all that
    // waits, without blocking, and keep a dump that began in it, or else only the newest bytes.
    QByteArray waiting(buffer, n);
    while (m_bPortOpen && m_hComm->waitForReadyRead(0)) {
        const QByteArray more = m_hComm->readAll();
        if (more.isEmpty())
            break;
        waiting += more;
    }
    const std::size_t dump =
        FindDumpStart(waiting.constData(), static_cast<std::size_t>(waiting.size()));
    const QByteArray kept =
        dump < static_cast<std::size_t>(waiting.size())
            ? waiting.mid(static_cast<qsizetype>(dump), static_cast<qsizetype>(maxBytes))
            : waiting.right(std::min<qsizetype>(kNewestKept, static_cast<qsizetype>(maxBytes)));
    std::memcpy(buffer, kept.constData(), static_cast<std::size_t>(kept.size()));
    return static_cast<std::size_t>(kept.size());
}
