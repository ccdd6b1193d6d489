#pragma once

// Why the meter's port could not be opened, in words the user can act on. The first line is
// always "Failed to Open ComPort".

#include <string>
#include <vector>

inline constexpr const char* kFailedToOpenComPort = "Failed to Open ComPort";

enum class PortProblem {
    None,
    NotAPort,         // a port number outside COM1..COM4
    Missing,          // no such device
    NotSerial,        // a regular file, a folder, or a device that is no serial line
    PermissionDenied, // the user may not open it
    Busy,             // another program holds it
    Other,
};

struct PortCheck {
    PortProblem problem = PortProblem::None;
    std::string detail; // what the path is ("a regular file"), or the system's reason
};

// Whom the remedies speak to: the window's user, who chooses the port in Setup > Comm Port and
// presses Start, or kelo-log's, who gives --device or --port.
enum class PortAdvice { Window, CommandLine };
// Set once by a program that has no menus.
void SetPortAdvice(PortAdvice advice);
PortAdvice CurrentPortAdvice();

// What is known of whoever holds a busy device, beyond the names of the processes.
struct PortHolderInfo {
    // The COM number (1..4) under which another link of this process holds it; 0 when that
    // link named the device outright; -1 when no link of this process holds it.
    int ownPort = -1;
    bool usb = false; // the device is a USB serial adapter
};

// True for a USB serial adapter (ttyUSB, ttyACM, or any tty whose device sits on a USB bus).
bool IsUsbSerialDevice(const std::string& device);

// What can be told of a device before opening it: it exists, it is a character device, the
// user may read and write it.
PortCheck CheckDevice(const std::string& device);

// The processes that hold the device open, as "name (pid N)"; this program itself as "this
// program", another Pirandel 2 as "Pirandel 2 (kelo, pid N)". Only the processes the user may
// look into are seen: system services such as ModemManager and brltty run as root and are not.
std::vector<std::string> DeviceHolders(const std::string& device);

// The message: "Failed to Open ComPort", the device and what is wrong with it, and the remedy.
// present: the serial ports there are, for a device that is missing.
std::string PortFailureText(int portNumber, const std::string& device, const PortCheck& check,
                            const std::vector<std::string>& present,
                            const std::vector<std::string>& holders,
                            const PortHolderInfo& info = {});
