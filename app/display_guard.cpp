/*
 * Queues the messages Qt emits while a guard exists. The constructor notes the platform argument
 * and installs Hold, which stores each message; a fatal one instead prints a single line and ends
 * the process. The destructor puts the former handler back and replays the queue in order. The
 * queue, handler and argument are file-wide, so guards must not overlap.
 */
#include "app/display_guard.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Held {
    QtMsgType type;
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

QtMessageHandler g_previous = nullptr;
std::string g_platformArgument;
std::vector<Held>& HeldMessages() {
    static std::vector<Held> held;
    return held;
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // _Exit runs no destructors, so the guard never replays and the queued messages go with the
    // process.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", NoDisplayText(g_platformArgument).c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    // The context's strings live as long as the program: they are the call sites' own.
    HeldMessages().push_back(
        {type, context.file, context.line, context.function, context.category, text});
}

// A variable set to an empty string counts as unset.
bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

std::string NoDisplayText(const std::string& platformArgument) {
    const char* fromEnvironment = std::getenv("QT_QPA_PLATFORM");
    const std::string platform =
        !platformArgument.empty() ? platformArgument : (fromEnvironment ? fromEnvironment : "");
    // A list such as "wayland;xcb" goes on to the display checks; "offscreen" is reported by name
    // here.
    if (!platform.empty() && platform.find("xcb") == std::string::npos &&
        platform.find("wayland") == std::string::npos)
        return "kelo: the window cannot be shown on the platform \"" + platform + "\" (" +
               (platformArgument.empty() ? "QT_QPA_PLATFORM" : "-platform") + ")";
    if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))
        return "kelo: no display to show the window on (DISPLAY is not set)";
    return std::string("kelo: the display ") +
           (Set("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY")) +
           " cannot be opened";
}

CDisplayGuard::CDisplayGuard(int argc, char** argv) {
    // Stops one short of the end, so that argv[i + 1] is a real argument; the last of several
    // wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "-platform" || std::string(argv[i]) == "--platform")
            g_platformArgument = argv[i + 1];
    g_previous = qInstallMessageHandler(&Hold);
}

CDisplayGuard::~CDisplayGuard() {
    // Restored before the replay, so that a message logged meanwhile does not grow the list being
    // walked.
    qInstallMessageHandler(g_previous);
    for (const Held& h : HeldMessages()) {
        const QMessageLogContext context(h.file, h.line, h.function, h.category);
        if (g_previous)
            g_previous(h.type, context, h.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(h.type, context, h.text)));
    }
    HeldMessages().clear();
}
