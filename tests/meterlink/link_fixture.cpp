/*
 * Puts a meter link on a pty and gives tests two moves: send bytes and wait until they have
 * arrived, or let one tick pass. The settings are written before OpenPort(2), which finds its
 * device there, and the message sink is in place by then, so a failed open is collected too.
 */
#include "tests/meterlink/link_fixture.h"

#include "tests/support/link_wait.h"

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
    return WaitForQueued(link, bytes);
}

void LinkTest::Send(const std::string& bytes) {
    // Counted before the write, so bytes already queued are not taken for new ones: with 3 waiting
    // and 8 sent, the wait is for 11.
    const std::size_t before = m_link.BytesQueued();
    m_pty->Write(bytes);
    ASSERT_TRUE(WaitForBytes(m_link, before + bytes.size())) << "bytes did not arrive";
}

int LinkTest::Tick() {
    --m_link.m_nSampleCountdown;
    return m_link.ReceiveFrame();
}
