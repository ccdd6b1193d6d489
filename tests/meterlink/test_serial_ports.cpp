// The list of serial ports the user picks from: what the system reports, with the stable by-id
// names that lead to them.
#include "meterlink/serial_ports.h"

#include "tests/support/pty.h"

#include <QSerialPortInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

// A by-id folder of the test's own, put back to the system's at the end.
class ByIdFolder {
public:
    ByIdFolder() {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/kelo-by-id-XXXXXX";
        m_path = mkdtemp(pattern);
        SetSerialByIdFolder(m_path);
    }
    ~ByIdFolder() {
        // The system's folder is put back before the temporary one goes. The error code keeps a
        // failed removal from throwing out of the destructor.
        SetSerialByIdFolder(m_system);
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // The target need not exist, which lets a test make a dangling link.
    std::string Link(const std::string& name, const std::string& target) const {
        const std::string link = m_path + "/" + name;
        fs::create_symlink(target, link);
        return link;
    }

private:
    // Initialised before the constructor's body runs, so it holds the folder in force before the
    // switch. Read any later, it would save the temporary one.
    std::string m_system = SerialByIdFolder();
    std::string m_path;
};

// Checks one direction: what Qt reports must be listed, while further entries are allowed. On a
// machine without serial ports the loop does nothing, and the default folder and the order by path
// are what is left to check.
TEST(SerialPorts, EveryPortTheSystemReportsIsListedWithItsDetails) {
    EXPECT_EQ(SerialByIdFolder(), "/dev/serial/by-id");
    const std::vector<SerialPortEntry> listed = ListSerialPorts();
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const std::string location = info.systemLocation().toStdString();
        const auto it = std::find_if(listed.begin(), listed.end(), [&](const SerialPortEntry& e) {
            return e.systemLocation == location;
        });
        ASSERT_NE(it, listed.end()) << location;
        EXPECT_EQ(it->description, info.description().toStdString());
        EXPECT_EQ(it->manufacturer, info.manufacturer().toStdString());
        EXPECT_EQ(it->serialNumber, info.serialNumber().toStdString());
        // The settings keep the by-id name where there is one, else the device.
        EXPECT_TRUE(it->path == location || it->path.rfind("/dev/serial/by-id/", 0) == 0)
            << it->path;
    }
    EXPECT_TRUE(std::is_sorted(
        listed.begin(), listed.end(),
        [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.path < b.path; }));
}

TEST(SerialPorts, AByIdNameLeadsToItsDeviceAndIsListed) {
    TestPty adapter;
    ByIdFolder byId;
    const std::string link =
        byId.Link("usb-Kelo_RS232_Adapter_A1B2C3-if00-port0", adapter.SlavePath());
    byId.Link("usb-Gone_Adapter-if00-port0", "/dev/ttyKELO-gone"); // a link left dangling
    EXPECT_EQ(ByIdNameFor(adapter.SlavePath()), link);
    EXPECT_EQ(ByIdNameFor(link), link) << "a by-id name leads to itself";
    // A device that no link leads to gives an empty name.
    EXPECT_EQ(ByIdNameFor("/dev/null"), "");

    const std::vector<SerialPortEntry> listed = ListSerialPorts();
    const auto it = std::find_if(listed.begin(), listed.end(),
                                 [&](const SerialPortEntry& e) { return e.path == link; });
    ASSERT_NE(it, listed.end());
    EXPECT_EQ(it->systemLocation, adapter.SlavePath());
    // The pseudo-terminal has no description, manufacturer or serial number, and empty parts leave
    // no stray commas.
    EXPECT_EQ(PortDetailsText(*it), "now " + adapter.SlavePath());
    EXPECT_TRUE(std::none_of(listed.begin(), listed.end(), [](const SerialPortEntry& e) {
        return e.path.find("Gone_Adapter") != std::string::npos;
    }));

    SerialPortEntry usb{"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "/dev/ttyUSB0",
                        "FT232R USB UART", "FTDI", "A50285BI"};
    EXPECT_EQ(PortDetailsText(usb),
              "FT232R USB UART, FTDI, serial number A50285BI, now /dev/ttyUSB0");
    // The "now" part appears only where the path differs from the device, so this entry has
    // nothing to show.
    EXPECT_EQ(PortDetailsText({"/dev/ttyS0", "/dev/ttyS0", "", "", ""}), "");
}

} // namespace
