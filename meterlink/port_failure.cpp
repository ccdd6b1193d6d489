/*
 * Turns a failed open of the meter's port into a message the user can act on. CheckDevice sorts a
 * path into a PortCheck from file status alone, DeviceHolders searches /proc for processes that
 * have the device open, and PortFailureText joins such findings into one text. The helpers between
 * them word the remedies, many of which depend on g_advice, so SetPortAdvice has to come before
 * the first text is composed. File system errors in the lookups are not reported: they end in an
 * empty list or false.
 */
#include "meterlink/port_failure.h"

#include "platform/error_text.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Reached only for a path that is no character device, so the last return covers whatever kind is
// left. A symbolic link is not among them, since stat has already followed it.
std::string Kind(mode_t mode) {
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISBLK(mode))
        return "a block device (a disk)";
    if (S_ISFIFO(mode))
        return "a pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a device";
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty())
            text += ", ";
        text += item;
    }
    return text;
}

} // namespace

PortCheck CheckDevice(const std::string& device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) {
        // errno is copied at once, before another call can overwrite it.
        const int error = errno;
        // ENOTDIR means that a part of the path before the last is no folder, as in /dev/ttyS0/x;
        // such a path cannot exist, so it counts as missing.
        if (error == ENOENT || error == ENOTDIR)
            return {PortProblem::Missing, {}};
        // Here the refusal comes from a folder on the way to the device; the device's own
        // permissions are tested further down.
        if (error == EACCES)
            return {PortProblem::PermissionDenied, {}};
        return {PortProblem::Other, SystemErrorText(error)};
    }
    if (!S_ISCHR(st.st_mode))
        return {PortProblem::NotSerial, Kind(st.st_mode)};
    // Only EACCES is reported here. A different failure of access leaves the result at None.
    if (::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES)
        return {PortProblem::PermissionDenied, {}};
    return {};
}

std::vector<std::string> DeviceHolders(const std::string& device) {
    std::error_code ec;
    // The descriptor links in /proc show real paths, so a by-id name must first be resolved to
    // something like /dev/ttyUSB0, or nothing would match.
    const fs::path target = fs::canonical(device, ec);
    if (ec)
        return {};
    const std::string self = std::to_string(::getpid());
    std::vector<std::string> holders;
    for (const fs::directory_entry& proc : fs::directory_iterator("/proc", ec)) {
        const std::string pid = proc.path().filename().string();
        // /proc also has entries that are no process numbers, such as meminfo and self; self would
        // list this process a second time.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code fdError;
        // A process whose fd folder may not be read gives an empty loop and is passed over
        // silently.
        for (const fs::directory_entry& fd : fs::directory_iterator(proc.path() / "fd", fdError)) {
            std::error_code linkError;
            // A descriptor closed since the folder was listed reads as an empty path, which never
            // equals target.
            if (fs::read_symlink(fd.path(), linkError) != target)
                continue;
            if (pid == self) {
                holders.push_back("this program");
            } else {
                std::string name;
                // The name stays empty when the process has ended meanwhile; the entry then reads
                // "a program (pid 812)".
                std::getline(std::ifstream(proc.path() / "comm"), name);
                holders.push_back(name == "kelo"
                                      ? "Pirandel 2 (kelo, pid " + pid + ")"
                                      : (name.empty() ? "a program" : name) + " (pid " + pid + ")");
            }
            // One match is enough: a process with several descriptors on the device is listed
            // once.
            break;
        }
    }
    return holders;
}

namespace {

PortAdvice g_advice = PortAdvice::Window;

// Compares the beginning only, because the entries carry the process number: "ModemManager (pid
// 700)" has to match "ModemManager".
bool Holds(const std::vector<std::string>& holders, std::string_view name) {
    for (const std::string& h : holders)
        if (h.starts_with(name))
            return true;
    return false;
}

std::string ChooseTheDevice(const char* what) {
    if (g_advice == PortAdvice::CommandLine)
        return std::string("Give the meter's ") + what + " with --device PATH.";
    return std::string("Choose the meter's ") + what + " in Setup > Comm Port.";
}

// Begins in lower case because callers put it after a comma, to finish their sentence.
std::string TryAgain() {
    return g_advice == PortAdvice::CommandLine ? "then start kelo-log again."
                                               : "then press Start again.";
}

// The device is another window's: the user needs that window, not a system service.
std::string HeldByOwnWindow(const std::string& which, const PortHolderInfo& info) {
    // Both 0 and -1 leave the COM number out; -1 gets here when only the search of /proc showed
    // this program as the holder.
    std::string text = info.ownPort > 0 ? "COM" + std::to_string(info.ownPort) +
                                              " is open in another Pirandel 2 window.\n"
                                        : "The device is open in another Pirandel 2 window.\n";
    text += which + " serves one window at a time: stop the run in that window (the Window "
                    "menu lists them), or choose another port in Setup > Comm Port.";
    return text;
}

// ModemManager and brltty are named only where they can be the cause: seen holding the device,
// or, when nobody can be seen, for a USB adapter, which they take for a while after it is
// plugged in.
std::string BusyRemedy(const std::vector<std::string>& holders, const PortHolderInfo& info) {
    const bool seenMm = Holds(holders, "ModemManager");
    const bool seenBrltty = Holds(holders, "brltty");
    if (seenMm || seenBrltty || (holders.empty() && info.usb)) {
        // With nobody seen, both services are named. With holders of just "ModemManager (pid
        // 700)", mm is true and brltty false, so only the systemctl command is given.
        const bool mm = seenMm || holders.empty();
        const bool brltty = seenBrltty || holders.empty();
        std::string text;
        // Has to be tested first: an empty list sets mm and brltty both, and would otherwise get
        // the wording for services that were seen.
        if (holders.empty())
            text = "A USB adapter just plugged in is tried for a few seconds by ModemManager, or "
                   "taken by the braille service brltty; neither shows itself to the user. Wait "
                   "a moment, or stop them with\n";
        else if (mm && brltty)
            text = "For USB adapters it is usually ModemManager, which tries every new serial "
                   "port, or the braille service brltty. Stop them with\n";
        else if (mm)
            text = "ModemManager tries every new serial port for a modem. Stop it with\n";
        else
            text = "The braille service brltty takes USB serial adapters for braille displays. "
                   "Remove it with\n";
        if (mm)
            text += "    sudo systemctl stop ModemManager\n";
        if (brltty)
            text += "    sudo apt remove brltty\n";
        return text + "or close the other program, " + TryAgain();
    }
    if (holders.empty())
        return "Close the program that holds it, " + TryAgain();
    return std::string(holders.size() == 1 ? "Close that program, " : "Close those programs, ") +
           TryAgain();
}

} // namespace

void SetPortAdvice(PortAdvice advice) {
    g_advice = advice;
}

PortAdvice CurrentPortAdvice() {
    return g_advice;
}

bool IsUsbSerialDevice(const std::string& device) {
    std::error_code ec;
    const fs::path target = fs::canonical(device, ec);
    if (ec)
        return false;
    // Judged by the resolved name, so a by-id link to ttyUSB0 is recognised too.
    const std::string name = target.filename().string();
    if (name.starts_with("ttyUSB") || name.starts_with("ttyACM"))
        return true;
    // The device link in sysfs resolves to a path through the hardware, with a part such as /usb1
    // for a USB adapter. A tty without that link sets ec and counts as not USB.
    const fs::path bus = fs::canonical(fs::path("/sys/class/tty") / name / "device", ec);
    return !ec && bus.string().find("/usb") != std::string::npos;
}

namespace {

// portNumber counts from 1, while --port counts from 0: COM1 is --port 0.
std::string NotAPortText(int portNumber) {
    return "COM" + std::to_string(portNumber) + " is not one of COM1 to COM4. " +
           (g_advice == PortAdvice::CommandLine
                ? "Give --port 0 to 3, or the device itself with --device PATH."
                : "Choose the port in Setup > Comm Port.");
}

std::string MissingText(const std::string& which, const std::vector<std::string>& present) {
    return which + " does not exist.\n" +
           "Is the meter's cable or USB serial adapter plugged in? " +
           (present.empty() ? "No serial port is present.\n"
                            : "The serial ports present: " + Joined(present) + ".\n") +
           ChooseTheDevice("device") +
           " A USB adapter that shows no "
           "/dev/ttyUSB device when plugged in may have been taken by the braille "
           "service brltty; remove it with\n"
           "    sudo apt remove brltty";
}

std::string BusyText(const std::string& which, const std::vector<std::string>& holders,
                     const PortHolderInfo& info) {
    std::vector<std::string> others = holders;
    // Holders of just "this program" leave others empty but shorter than holders, which means an
    // own window. Holders empty from the start leave the sizes equal, which means a program that
    // cannot be seen.
    std::erase(others, std::string("this program"));
    // A link of this program opened it exclusively: that is what stands in the way, even
    // where another program (a simulator keeping its pty alive) has it open too.
    if (info.ownPort >= 0 || (others.empty() && others.size() != holders.size()))
        return HeldByOwnWindow(which, info);
    return which +
           (others.empty() ? std::string(" is in use, by a program that cannot be seen (one "
                                         "of the system's, or another user's).\n")
                           : " is in use by " + Joined(others) + ".\n") +
           BusyRemedy(others, info);
}

} // namespace

std::string PortFailureText(int portNumber, const std::string& device, const PortCheck& check,
                            const std::vector<std::string>& present,
                            const std::vector<std::string>& holders, const PortHolderInfo& info) {
    const std::string text = std::string(kFailedToOpenComPort) + '\n';
    // Answered before the device sentence is built, as a number outside 1 to 4 maps to no device
    // name.
    if (check.problem == PortProblem::NotAPort)
        return text + NotAPortText(portNumber);
    // Port 1 gives "The device /dev/ttyS0 (COM1)"; a number outside 1 to 4 leaves the brackets
    // out.
    const std::string which =
        "The device " + device +
        (portNumber >= 1 && portNumber <= 4 ? " (COM" + std::to_string(portNumber) + ")"
                                            : std::string());
    switch (check.problem) {
    case PortProblem::Missing:
        return text + MissingText(which, present);
    case PortProblem::NotSerial:
        return text + which + " is " + check.detail + ", not a serial port.\n" +
               ChooseTheDevice("serial device");
    case PortProblem::PermissionDenied:
        return text + which + " may not be opened: permission denied.\n" +
               "Serial devices belong to the dialout group. Join it once with\n"
               "    sudo usermod -aG dialout $USER\n"
               "then log out and in again: the group counts from the next login.";
    case PortProblem::Busy:
        return text + BusyText(which, holders, info);
    // These leave the switch for the general sentence below, which adds the system's reason when
    // detail holds one.
    case PortProblem::Other:
    case PortProblem::None:
    case PortProblem::NotAPort:
        break;
    }
    return text + which + " cannot be opened" +
           (check.detail.empty() ? std::string(".") : ": " + check.detail + ".");
}
