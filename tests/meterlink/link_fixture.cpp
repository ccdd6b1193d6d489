#include "tests/meterlink/link_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>

void LinkTest::SetUp() {
    m_pty = std::make_unique<TestPty>();
    m_ini = std::make_unique<TempSettings>("[COMM]\nDevice2=" + m_pty->SlavePath() + "\n");
    m_previousSink =
        SetMessageSink([this](const std::string& text) { m_messages.push_back(text); });
    m_link.m_nPortIndex = 1;
    m_link.m_nReloadTicks = 4;
    ASSERT_EQ(m_link.OpenPort(2), 1);
}

void LinkTest::TearDown() {
    // The port goes before the master, as on a bench where the program lets go first.
    m_link.ClosePort();
    m_pty.reset();
    SetMessageSink(m_previousSink);
}

bool WaitForBytes(CComTK5300& link, std::size_t bytes) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 2000) {
        if (link.m_hComm && static_cast<std::size_t>(link.m_hComm->bytesAvailable()) >= bytes)
            return true;
        if (link.m_hComm && link.m_hComm->isOpen())
            link.m_hComm->waitForReadyRead(20);
        QCoreApplication::processEvents();
    }
    return false;
}

void LinkTest::Send(const std::string& bytes) {
    const std::size_t before =
        m_link.m_hComm ? static_cast<std::size_t>(m_link.m_hComm->bytesAvailable()) : 0;
    m_pty->Write(bytes);
    ASSERT_TRUE(WaitForBytes(m_link, before + bytes.size())) << "bytes did not arrive";
}

int LinkTest::Tick() {
    --m_link.m_nSampleCountdown;
    return m_link.ReceiveFrame();
}
