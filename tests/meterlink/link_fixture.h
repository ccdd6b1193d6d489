#pragma once

#include "meterlink/com_tk5300.h"
#include "platform/message_box.h"
#include "tests/support/pty.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A meter link opened as COM2 on a fresh pty, with user messages
// collected instead of shown.
class LinkTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes bytes into the line and lets the event loop hand them to the port.
    void Send(const std::string& bytes);
    // One tick's worth of the receiver: the countdown runs down, then the poll.
    int Tick();

    std::unique_ptr<TestPty> m_pty;
    std::unique_ptr<TempSettings> m_ini;
    CComTK5300 m_link;
    std::vector<std::string> m_messages;
    MessageSink m_previousSink;
};

// Runs the event loop until the port holds at least `bytes` bytes, or gives up after 2 s.
bool WaitForBytes(CComTK5300& link, std::size_t bytes);
