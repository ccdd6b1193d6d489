#pragma once

// The serial ports present, as the user picks the meter's device among them.

#include <string>
#include <vector>

struct SerialPortEntry {
    // What the settings keep: the /dev/serial/by-id name where one leads to the port, since it
    // stays the same when the adapter is plugged into another socket; else the device itself.
    std::string path;
    std::string systemLocation; // /dev/ttyUSB0
    std::string description;
    std::string manufacturer;
    std::string serialNumber;
};

// The ports the system reports (USB, ACM and built-in ones), and any by-id name whose device it
// does not report, in the order of the paths.
std::vector<SerialPortEntry> ListSerialPorts();

// The folder of the stable names, /dev/serial/by-id unless a test points it elsewhere.
std::string SerialByIdFolder();
void SetSerialByIdFolder(const std::string& folder);

// The by-id name in the folder that leads to device, or empty.
std::string ByIdNameFor(const std::string& device);

// "description, manufacturer, serial number ..." of an entry, the parts it has.
std::string PortDetailsText(const SerialPortEntry& entry);
