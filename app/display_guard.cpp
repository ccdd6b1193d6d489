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
std::vector<Held>& HeldMessages() {
    static std::vector<Held> held;
    return held;
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", NoDisplayText());
        std::fflush(stderr);
        std::_Exit(1);
    }
    // The context's strings live as long as the program: they are the call sites' own.
    HeldMessages().push_back(
        {type, context.file, context.line, context.function, context.category, text});
}

bool Set(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

} // namespace

const char* NoDisplayText() {
    static std::string text;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform && std::string(platform).find("xcb") == std::string::npos &&
        std::string(platform).find("wayland") == std::string::npos)
        text = std::string("kelo: the window cannot be shown on the platform \"") + platform +
               "\" (QT_QPA_PLATFORM)";
    else if (!Set("DISPLAY") && !Set("WAYLAND_DISPLAY"))
        text = "kelo: no display to show the window on (DISPLAY is not set)";
    else
        text = std::string("kelo: the display ") +
               (Set("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY")) +
               " cannot be opened";
    return text.c_str();
}

CDisplayGuard::CDisplayGuard() {
    g_previous = qInstallMessageHandler(&Hold);
}

CDisplayGuard::~CDisplayGuard() {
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
