/*
 * Lists the serial ports by joining what Qt reports with the links in the by-id folder. Both sides
 * are reduced to canonical paths before they are compared, so a link and a device node match when
 * they lead to the same place. The folder is read afresh on each lookup, and its path is the only
 * state kept between calls.
 */
#include "meterlink/serial_ports.h"

#include <QSerialPortInfo>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::string& ByIdFolder() {
    static std::string folder = "/dev/serial/by-id";
    return folder;
}

// A path that cannot be resolved comes back unchanged and can still match by its plain text.
std::string Resolved(const std::string& path) {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    return ec ? path : real.string();
}

// Every by-id name with the device it leads to.
std::vector<std::pair<std::string, std::string>> ByIdNames() {
    std::vector<std::pair<std::string, std::string>> names;
    std::error_code ec;
    // Without the folder, ec takes the error and the loop does not run, so the result is simply
    // empty.
    for (const fs::directory_entry& e : fs::directory_iterator(ByIdFolder(), ec)) {
        std::error_code linkError;
        if (!e.is_symlink(linkError))
            continue;
        // A link left behind by an adapter that was pulled leads nowhere.
        const fs::path target = fs::canonical(e.path(), linkError);
        if (!linkError)
            names.emplace_back(e.path().string(), target.string());
    }
    // Directory order is arbitrary; sorting makes ByIdNameFor give the same answer each time when
    // several links lead to one device.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::string SerialByIdFolder() {
    return ByIdFolder();
}

void SetSerialByIdFolder(const std::string& folder) {
    ByIdFolder() = folder;
}

std::string ByIdNameFor(const std::string& device) {
    const std::string real = Resolved(device);
    for (const auto& [name, target] : ByIdNames())
        if (target == real)
            return name;
    return {};
}

std::vector<SerialPortEntry> ListSerialPorts() {
    const auto byId = ByIdNames();
    std::vector<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry e;
        e.systemLocation = info.systemLocation().toStdString();
        e.description = info.description().toStdString();
        e.manufacturer = info.manufacturer().toStdString();
        e.serialNumber = info.serialNumber().toStdString();
        e.path = e.systemLocation;
        const std::string real = Resolved(e.systemLocation);
        // Only path takes the stable name. systemLocation keeps the device node, which
        // PortDetailsText needs to tell where the port is now.
        for (const auto& [name, target] : byId)
            if (target == real)
                e.path = name;
        ports.push_back(std::move(e));
    }
    // Links whose name is not yet the path of an entry are added with their target as location;
    // description, manufacturer and serial number stay empty, since a link supplies none of them.
    for (const auto& link : byId) {
        const bool listed = std::any_of(ports.begin(), ports.end(), [&](const SerialPortEntry& p) {
            return p.path == link.first;
        });
        if (!listed) {
            SerialPortEntry e;
            e.path = link.first;
            e.systemLocation = link.second;
            ports.push_back(std::move(e));
        }
    }
    std::sort(ports.begin(), ports.end(),
              [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.path < b.path; });
    return ports;
}

std::string PortDetailsText(const SerialPortEntry& entry) {
    std::string text;
    // An empty part adds neither label nor comma: a description "UART" and a serial number "42"
    // alone give "UART, serial number 42".
    const auto add = [&text](const std::string& part, const char* label) {
        if (part.empty())
            return;
        if (!text.empty())
            text += ", ";
        text += label;
        text += part;
    };
    add(entry.description, "");
    add(entry.manufacturer, "");
    add(entry.serialNumber, "serial number ");
    // With path equal to the location, this part would only repeat what the entry already shows.
    if (entry.path != entry.systemLocation && !entry.systemLocation.empty())
        add(entry.systemLocation, "now ");
    return text;
}
