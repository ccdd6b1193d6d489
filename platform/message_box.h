#pragma once

#include <functional>
#include <string>

// Every warning the user sees goes through here: caption "Pirandel 2", exclamation icon,
// one OK button. The windowed program installs a sink that shows a modal box; headless
// tools keep the default, which writes the text to stderr.
using MessageSink = std::function<void(const std::string& text)>;

inline constexpr const char* kAppTitle = "Pirandel 2";

void KeloMessageBox(const std::string& text);

// Returns the previous sink so tests can restore it.
MessageSink SetMessageSink(MessageSink sink);
