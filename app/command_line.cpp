/*
 * Turns the program's arguments into a KeloCommandLine and builds the usage text.
 * ParseKeloCommandLine walks the arguments once and takes each as a file, one of the program's own
 * options, or a Qt option, which is stepped over and not kept. FindOption recognises an own option
 * and TakeOption acts on it; the helpers share the index i, so whichever uses the next argument as
 * a value moves past it. Parsing stops at the first error, or at an option such as help that
 * replaces the normal run.
 */
#include "app/command_line.h"

#include "platform/echo_text.h"

#include <algorithm>

namespace {

// One row an option; the usage text is made from the same rows.
constexpr KeloOption kOptions[] = {
    {"help", 'h', false, KeloCommand::Help, nullptr, "show this text and exit"},
    {"version", 0, false, KeloCommand::Version, nullptr, "show the version and exit"},
    {"view", 0, true, KeloCommand::Run, "FILE",
     "open a recording (.csv) or a log (.kvd) in the viewer of long runs"},
};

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
// These may carry their value after an equals sign, as in -style=fusion, and then take up one
// argument; qmljsdebugger is accepted only in this form.
constexpr std::string_view kToolkitJoinedOptions[] = {"style", "stylesheet", "qmljsdebugger"};

template <std::size_t N> bool IsOneOf(std::string_view name, const std::string_view (&names)[N]) {
    for (std::string_view n : names)
        if (name == n)
            return true;
    return false;
}

// The row "--name", "--name=value" or "-c" stands for; nullptr when it is none of ours.
const KeloOption* FindOption(std::string_view arg, std::string_view& joinedValue, bool& joined) {
    joined = false;
    // Exactly a dash and one letter, so "-hv" is not read as two options. Rows with shortName 0
    // cannot match, as an argument never contains a NUL.
    if (arg.size() == 2 && arg[0] == '-' && arg[1] != '-') {
        for (const KeloOption& o : kOptions)
            if (o.shortName == arg[1])
                return &o;
        return nullptr;
    }
    if (!arg.starts_with("--"))
        return nullptr;
    std::string_view name = arg.substr(2);
    // Split at the first equals sign: "--view=a=b.csv" gives the name "view" and the value
    // "a=b.csv".
    if (const auto eq = name.find('='); eq != std::string_view::npos) {
        joinedValue = name.substr(eq + 1);
        name = name.substr(0, eq);
        joined = true;
    }
    // A value joined to an option that takes none, such as "--help=x", counts as no match and ends
    // as an unrecognized option.
    for (const KeloOption& o : kOptions)
        if (o.name == name)
            return (joined && !o.takesValue) ? nullptr : &o;
    return nullptr;
}

// The toolkit's option at argv[i], with its value; false when it is not one.
bool SkipToolkitOption(std::string_view arg, int& i, int argc, KeloCommandLine& line) {
    // Reading arg[1] needs two characters; the parser sees to that by sending shorter arguments to
    // TakeFile().
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    if (const auto eq = name.find('='); eq != std::string_view::npos)
        return IsOneOf(name.substr(0, eq), kToolkitJoinedOptions);
    if (IsOneOf(name, kToolkitFlags))
        return true;
    if (!IsOneOf(name, kToolkitValueOptions))
        return false;
    // The error is left in line while true is still returned, since the option was recognised; the
    // caller has to look at line.command.
    if (i + 1 == argc) {
        line.command = KeloCommand::Error;
        line.error = "option '" + EchoText(arg) + "' needs a value";
    }
    // Steps onto the value, so in "-style fusion" the word "fusion" is not taken for a file.
    ++i;
    return true;
}

// Takes the option row o at argv[i]; false when the command line ends here.
bool TakeOption(const KeloOption& o, std::string_view arg, std::string_view joinedValue,
                bool joined, int& i, int argc, char** argv, KeloCommandLine& line) {
    // Help and version end the parse at once, so later arguments are not looked at, not even wrong
    // ones.
    if (o.command != KeloCommand::Run) {
        line.command = o.command;
        return false;
    }
    if (!o.takesValue)
        return true;
    if (!joined) {
        if (i + 1 == argc) {
            line.command = KeloCommand::Error;
            line.error = "option '" + EchoText(arg) + "' needs a value";
            return false;
        }
        // The next argument is the value even if it starts with a dash. i stays on it, and the
        // parser's loop then moves on.
        joinedValue = argv[++i];
    }
    line.values.emplace_back(std::string(o.name), std::string(joinedValue));
    return true;
}

bool TakeFile(std::string_view arg, KeloCommandLine& line) {
    if (arg.empty() || arg == "-") {
        line.command = KeloCommand::Error;
        line.error = "unexpected argument '" + EchoText(arg) +
                     "' (name a log or dump file to open, or none)";
        return false;
    }
    line.files.emplace_back(arg);
    return true;
}

} // namespace

std::span<const KeloOption> KeloOptions() {
    return kOptions;
}

KeloCommandLine ParseKeloCommandLine(int argc, char** argv) {
    KeloCommandLine line;
    bool filesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        // A lone "-" and an empty argument are too short to be options, so they go to TakeFile(),
        // which refuses them.
        if (filesOnly || arg.size() < 2 || arg[0] != '-') {
            if (!TakeFile(arg, line))
                return line;
            continue;
        }
        // Only the first "--" is a separator; the test above treats a later one as a file name.
        if (arg == "--") {
            filesOnly = true;
            continue;
        }
        std::string_view joinedValue;
        bool joined = false;
        if (const KeloOption* o = FindOption(arg, joinedValue, joined)) {
            if (!TakeOption(*o, arg, joinedValue, joined, i, argc, argv, line))
                return line;
            continue;
        }
        if (SkipToolkitOption(arg, i, argc, line)) {
            if (line.command == KeloCommand::Error)
                return line;
            continue;
        }
        line.command = KeloCommand::Error;
        line.error = "unrecognized option '" + EchoText(arg) + "'";
        return line;
    }
    return line;
}

std::string KeloUsageText(const std::string& helpPage, bool helpFound) {
    std::string text = R"(Usage: kelo [OPTION]... [FILE]...
Pirandel 2, the desktop companion of a handheld multimeter that sends its display over an
RS-232 line (9600 baud, 8N1). It opens one measurement window: choose the port with
Setup > Comm Port and press Start to see, log and chart the readings. Each FILE, a log or a
dump (.kvd), opens in a window of its own, as File > Open would open it.

)";
    for (const KeloOption& o : kOptions) {
        // Six blanks take the place of "  -h, ", so the long names line up with or without a short
        // one.
        std::string names = o.shortName ? std::string("  -") + o.shortName + ", " : "      ";
        names += "--" + std::string(o.name);
        if (o.valueName)
            names += std::string(" ") + o.valueName;
        // Help texts start after 19 characters: "      --view FILE" has 17 and gets two blanks. A
        // name too long for that still gets one.
        names.resize(std::max<std::size_t>(names.size() + 1, 19), ' ');
        text += names + o.help + "\n";
    }
    text += R"(
The toolkit's own options, such as -platform NAME, -style NAME, -display HOST:N and
-geometry WxH+X+Y, are passed on to Qt.

Files:
  settings     $KELO_INI if set, else $XDG_CONFIG_HOME/kelo.ini (~/.config/kelo.ini);
               in it, [COMM] Device1..Device4 map COM1..COM4 to serial devices
               (default /dev/ttyS0../dev/ttyS3), e.g. Device1=/dev/ttyUSB0
  logs, dumps  .kvd files, wherever File > Save puts them and File > Open finds them
  recordings   every run's readings as CSV in $XDG_DATA_HOME/kelo/recordings
               (~/.local/share/kelo/recordings); File > Open Recording... views them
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
