#include "app/command_line.h"

#include "platform/echo_text.h"

#include <string_view>

namespace {

// The toolkit's options of Qt 6.4 (QGuiApplication, QApplication, the xcb platform), which it
// takes with one dash or two.
constexpr std::string_view kToolkitValueOptions[] = {
    "platform",
    "platformpluginpath",
    "platformtheme",
    "plugin",
    "qwindowgeometry",
    "qwindowicon",
    "qwindowtitle",
    "session",
    "style",
    "stylesheet",
    "geometry",
    "title",
    "icon",
    "display",
    "name",
    "visual",
};
constexpr std::string_view kToolkitFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
constexpr std::string_view kToolkitJoinedOptions[] = {"style", "stylesheet", "qmljsdebugger"};

template <std::size_t N> bool IsOneOf(std::string_view name, const std::string_view (&names)[N]) {
    for (std::string_view n : names)
        if (name == n)
            return true;
    return false;
}

} // namespace

KeloCommand ParseKeloCommandLine(int argc, char** argv, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--help" || arg == "-h")
            return KeloCommand::Help;
        if (arg == "--version")
            return KeloCommand::Version;
        if (arg.size() < 2 || arg[0] != '-') {
            error = "unexpected argument '" + EchoText(arg) +
                    "' (the program opens files from its File menu)";
            return KeloCommand::Error;
        }
        if (arg == "--") {
            if (i + 1 < argc) {
                error = "unexpected argument '" + EchoText(argv[i + 1]) +
                        "' (the program opens files from its File menu)";
                return KeloCommand::Error;
            }
            break;
        }
        std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
        if (const auto eq = name.find('='); eq != std::string_view::npos) {
            if (IsOneOf(name.substr(0, eq), kToolkitJoinedOptions))
                continue;
        } else if (IsOneOf(name, kToolkitFlags)) {
            continue;
        } else if (IsOneOf(name, kToolkitValueOptions)) {
            if (i + 1 == argc) {
                error = "option '" + EchoText(arg) + "' needs a value";
                return KeloCommand::Error;
            }
            ++i;
            continue;
        }
        error = "unrecognized option '" + EchoText(arg) + "'";
        return KeloCommand::Error;
    }
    return KeloCommand::Run;
}

std::string KeloUsageText(const std::string& helpPage, bool helpFound) {
    std::string text = R"(Usage: kelo [OPTION]...
Pirandel 2, the desktop companion of a handheld multimeter that sends its display over an
RS-232 line (9600 baud, 8N1). It opens one measurement window: choose the port with
Setup > Comm Port and press Start to see, log and chart the readings.

  -h, --help       show this text and exit
      --version    show the version and exit

The toolkit's own options, such as -platform NAME, -style NAME, -display HOST:N and
-geometry WxH+X+Y, are passed on to Qt.

Files:
  settings     $KELO_INI if set, else $XDG_CONFIG_HOME/kelo.ini (~/.config/kelo.ini);
               in it, [COMM] Device1..Device4 map COM1..COM4 to serial devices
               (default /dev/ttyS0../dev/ttyS3), e.g. Device1=/dev/ttyUSB0
  logs, dumps  .kvd files, wherever File > Save puts them and File > Open finds them
)";
    text += "  user guide   " + helpPage + (helpFound ? "\n" : " (missing)\n");
    text += R"(
Serial devices belong to the group dialout; join it with
  sudo usermod -aG dialout "$USER"
and log in again. kelo-log(1) logs without a window; kelo-meter(1) plays the meter on a
pseudo-terminal. Exit status: 0 when the program ends, 2 for a bad command line.
)";
    return text;
}
