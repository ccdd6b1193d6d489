/*
 * Sorts out why a serial device cannot be used and words it for the user. CheckDevice probes the
 * path with stat and access, without opening it, and returns a PortProblem with an optional
 * detail. DeviceHolders searches /proc for the processes that have the device open.
 * PortFailureText only builds text: the check, the ports present and the holders all come from its
 * caller, and nothing is kept between calls.
 */
#include "meterlink/port_failure.h"

#include "platform/error_text.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The result becomes the detail of a NotSerial check and is read back as "The device X is a
// folder, not a serial port.", hence the article in the words.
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
    // stat follows symbolic links, so a by-id name is judged by the device it leads to, and a link
    // whose target is gone counts as missing.
    if (::stat(device.c_str(), &st) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return {PortProblem::Missing, {}};
        // stat needs no rights on the device itself; this refusal comes from a folder on the way
        // to it.
        if (error == EACCES)
            return {PortProblem::PermissionDenied, {}};
        return {PortProblem::Other, SystemErrorText(error)};
    }
    if (!S_ISCHR(st.st_mode))
        return {PortProblem::NotSerial, Kind(st.st_mode)};
    // Other failures of access are let through, so a result of None is no promise that opening
    // will succeed.
    if (::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES)
        return {PortProblem::PermissionDenied, {}};
    return {};
}

std::vector<std::string> DeviceHolders(const std::string& device) {
    std::error_code ec;
    // The links under /proc/PID/fd show resolved paths. Unless the device is resolved too, a by-id
    // name would match none of them.
    const fs::path target = fs::canonical(device, ec);
    if (ec)
        return {};
    const std::string self = std::to_string(::getpid());
    std::vector<std::string> holders;
    for (const fs::directory_entry& proc : fs::directory_iterator("/proc", ec)) {
        const std::string pid = proc.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::error_code fdError;
        // A process whose fd folder may not be listed gives an empty loop and is passed over, so
        // an empty result does not prove that the device is free.
        for (const fs::directory_entry& fd : fs::directory_iterator(proc.path() / "fd", fdError)) {
            std::error_code linkError;
            if (fs::read_symlink(fd.path(), linkError) != target)
                continue;
            if (pid == self) {
                holders.push_back("this program");
            } else {
                // The process may have ended since its descriptor was seen; name then stays empty
                // and the entry reads "a program (pid 812)".
                std::string name;
                std::getline(std::ifstream(proc.path() / "comm"), name);
                holders.push_back((name.empty() ? "a program" : name) + " (pid " + pid + ")");
            }
            // One match is enough: a process with several descriptors on the device is listed
            // once.
            break;
        }
    }
    return holders;
}

std::string PortFailureText(int portNumber, const std::string& device, const PortCheck& check,
                            const std::vector<std::string>& present,
                            const std::vector<std::string>& holders) {
    std::string text = kFailedToOpenComPort;
    text += '\n';
    // This case is about the number alone, so it returns before a device is named.
    if (check.problem == PortProblem::NotAPort) {
        text += "COM" + std::to_string(portNumber) +
                " is not one of COM1 to COM4. Choose the port in Setup > Comm Port.";
        return text;
    }
    // Port number 2 with /dev/ttyS1 gives "The device /dev/ttyS1 (COM2)"; a number outside 1 to 4
    // leaves the bracket out.
    const std::string which =
        "The device " + device +
        (portNumber >= 1 && portNumber <= 4 ? " (COM" + std::to_string(portNumber) + ")"
                                            : std::string());
    switch (check.problem) {
    case PortProblem::Missing:
        text += which + " does not exist.\n";
        text += "Is the meter's cable or USB serial adapter plugged in? ";
        text += present.empty() ? "No serial port is present.\n"
                                : "The serial ports present: " + Joined(present) + ".\n";
        text += "Choose the meter's device in Setup > Comm Port. A USB adapter that shows no "
                "/dev/ttyUSB device when plugged in may have been taken by the braille "
                "service brltty; remove it with\n"
                "    sudo apt remove brltty";
        break;
    case PortProblem::NotSerial:
        text += which + " is " + check.detail + ", not a serial port.\n";
        text += "Choose the meter's serial device in Setup > Comm Port.";
        break;
    case PortProblem::PermissionDenied:
        text += which + " may not be opened: permission denied.\n";
        text += "Serial devices belong to the dialout group. Join it once with\n"
                "    sudo usermod -aG dialout $USER\n"
                "then log out and in again: the group counts from the next login.";
        break;
    case PortProblem::Busy:
        text += which + " is in use by " +
                (holders.empty() ? std::string("another program") : Joined(holders)) + ".\n";
        text += "For USB adapters it is usually ModemManager, which tries every new serial port, "
                "or the braille service brltty. Stop them with\n"
                "    sudo systemctl stop ModemManager\n"
                "    sudo apt remove brltty\n"
                "or close the other program, then press Start again.";
        break;
    // None arrives here when the check found nothing wrong; its empty detail ends the sentence
    // with a plain full stop.
    case PortProblem::Other:
    case PortProblem::None:
    case PortProblem::NotAPort:
        text += which + " cannot be opened" +
                (check.detail.empty() ? std::string(".") : ": " + check.detail + ".");
        break;
    }
    return text;
}
