/*
 * Opens and closes the serial link on pseudo-terminals and compares three things: the values the
 * link reports, the terminal settings the kernel holds and the messages the user would get. In the
 * fixture's tests a link already has COM2 open when the body starts, so a second link made there
 * competes with it for the device. Failed opens are judged by their return value and by the one
 * message each leaves in m_messages. The last test needs no device and checks only how a COM
 * number becomes a path.
 */
#include "tests/meterlink/link_fixture.h"

#include <QSerialPort>

#include <termios.h>

namespace {

// The first line of a message: the one the program has always shown.
std::string FirstLine(const std::string& text) {
    // Without a newline find gives npos, and substr then returns the whole text.
    return text.substr(0, text.find('\n'));
}

TEST_F(LinkTest, OpensAt9600EightNoneOne) {
    EXPECT_EQ(m_link.m_bPortOpen, 1);
    EXPECT_EQ(m_link.m_nPortNumber, 2);
    EXPECT_EQ(m_link.m_nBaudRate, 9600u);
    EXPECT_EQ(m_link.m_nByteSize, 8);
    EXPECT_EQ(m_link.m_nParity, 0);
    // Zero stands for one stop bit, as the clear CSTOPB flag below confirms.
    EXPECT_EQ(m_link.m_nStopBits, 0);
    // What the kernel holds for the line (the master reports its slave's settings).
    termios t{};
    ASSERT_EQ(tcgetattr(m_pty->MasterFd(), &t), 0);
    EXPECT_EQ(cfgetispeed(&t), B9600);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u) << "raw bytes, no line editing";
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(LinkTest, SecondOpenOfTheSameDeviceFails) {
    CComTK5300 other;
    EXPECT_EQ(other.OpenPort(2), 0);
    EXPECT_EQ(other.m_bPortOpen, 0);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(FirstLine(m_messages[0]), "Failed to Open ComPort");
    EXPECT_NE(m_messages[0].find("COM2 is open in another Pirandel 2 window."), std::string::npos)
        << m_messages[0];
    EXPECT_NE(m_messages[0].find(m_pty->SlavePath() + " (COM2) serves one window at a time"),
              std::string::npos)
        << m_messages[0];
    // Closing a link that never opened, even twice, must not free the device under m_link.
    other.ClosePort();
    other.ClosePort();
    EXPECT_EQ(m_link.m_bPortOpen, 1) << "the first opener keeps its port";
}

TEST_F(LinkTest, RefusedNumbersAndAbsentDevicesFailWithTheMessage) {
    m_ini->Write("[COMM]\nDevice3=/dev/kelo-no-such-device\n");
    // Only 3 is in range, so it alone gets as far as a device path; the others are refused by
    // number.
    for (int number : {0, 3, 5, 9, -1, 256}) {
        m_messages.clear();
        CComTK5300 link;
        EXPECT_EQ(link.OpenPort(number), 0) << number;
        ASSERT_EQ(m_messages.size(), 1u) << number;
        EXPECT_EQ(FirstLine(m_messages[0]), "Failed to Open ComPort") << number;
        const std::string reason =
            number == 3 ? "The device /dev/kelo-no-such-device (COM3) does not exist."
                        : "COM" + std::to_string(number) + " is not one of COM1 to COM4.";
        EXPECT_NE(m_messages[0].find(reason), std::string::npos) << m_messages[0];
        EXPECT_EQ(link.ClosePort(), 1);
    }
}

TEST_F(LinkTest, CloseAndReopenOnAPtyThatRefusesModemLines) {
    // Dropping DTR fails on a pty; the close must still succeed and free the device.
    EXPECT_EQ(m_link.ClosePort(), 1);
    EXPECT_EQ(m_link.m_bPortOpen, 0);
    EXPECT_EQ(m_link.ClosePort(), 1);
    EXPECT_EQ(m_link.OpenPort(2), 1);
    CComTK5300 other;
    // The single message counted below also shows that both closes and the reopen reported
    // nothing.
    EXPECT_EQ(other.OpenPort(2), 0) << "reopened exclusively";
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(FirstLine(m_messages[0]), "Failed to Open ComPort");
}

// Only Device1 is set, so the others fall back to the built-in path numbered one lower: COM2 gives
// /dev/ttyS1.
TEST(DeviceMapping, ComIndexesMapThroughTheSettingsFile) {
    TempSettings ini("[COMM]\nDevice1=/dev/ttyUSB0\n");
    EXPECT_EQ(CComTK5300::DeviceForPort(1), "/dev/ttyUSB0");
    EXPECT_EQ(CComTK5300::DeviceForPort(2), "/dev/ttyS1");
    EXPECT_EQ(CComTK5300::DeviceForPort(4), "/dev/ttyS3");
    EXPECT_EQ(CComTK5300::DeviceForPort(0), "");
    EXPECT_EQ(CComTK5300::DeviceForPort(5), "");
}

} // namespace
