#include "platform/message_box.h"

#include <cstdio>
#include <utility>

namespace {

void WriteToStderr(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kAppTitle, text.c_str());
    std::fflush(stderr);
}

MessageSink& Sink() {
    static MessageSink sink = WriteToStderr;
    return sink;
}

} // namespace

void KeloMessageBox(const std::string& text) {
    // Copy first: a sink may run a nested event loop in which another message is raised.
    MessageSink sink = Sink();
    if (sink)
        sink(text);
}

MessageSink SetMessageSink(MessageSink sink) {
    MessageSink previous = std::move(Sink());
    Sink() = sink ? std::move(sink) : MessageSink(WriteToStderr);
    return previous;
}
