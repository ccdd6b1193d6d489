/*
 * Checks that a message goes to the installed sink, and to standard error once the first sink is
 * back.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(MessageBox, GoesThroughTheInstalledSinkAndRestores) {
    std::vector<std::string> seen;
    MessageSink previous = SetMessageSink([&](const std::string& text) { seen.push_back(text); });
    KeloMessageBox("Failed to Open ComPort");
    EXPECT_EQ(seen, std::vector<std::string>{"Failed to Open ComPort"});
    // Also keeps the lambda, which refers to the local seen, from outliving this test.
    SetMessageSink(previous);
    testing::internal::CaptureStderr();
    KeloMessageBox("Too many clocks!");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Pirandel 2: Too many clocks!\n");
    EXPECT_EQ(seen.size(), 1u);
}
