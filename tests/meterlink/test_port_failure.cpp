// What Start says when the meter's port cannot be opened: the first line as ever, then the
// device, the reason and the remedy, for each way it fails, on real paths.
#include "meterlink/com_tk5300.h"
#include "meterlink/port_failure.h"
#include "platform/message_box.h"
#include "tests/support/pty.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Each test makes its own links, so nothing is open when a body starts; the fixture supplies the
// settings file and gathers the messages.
class PortFailure : public testing::Test {
protected:
    void SetUp() override {
        // The sink holds a pointer to this fixture, so TearDown has to put the previous one back
        // before the object goes away.
        m_previous =
            SetMessageSink([this](const std::string& text) { m_messages.push_back(text); });
    }
    void TearDown() override { SetMessageSink(m_previous); }

    // Start on COM2 mapped to device: the one message it gave, or a failure of the test.
    std::string FailedStart(const std::string& device) {
        // The mapping must be in the file before OpenPort looks up COM2. Clearing the messages
        // lets a test call this several times and still count one message per start.
        m_ini.Write("[COMM]\nDevice2=" + device + "\n");
        m_messages.clear();
        CComTK5300 link;
        EXPECT_EQ(link.OpenPort(2), 0) << device;
        EXPECT_EQ(link.m_bPortOpen, 0);
        EXPECT_EQ(m_messages.size(), 1u);
        // The count above is only an EXPECT, so the function goes on after a mismatch; with no
        // message it returns an empty text, which ExpectWords then reports.
        return m_messages.empty() ? std::string() : m_messages[0];
    }

    // The first line must match exactly, while the words may stand anywhere in the text and in any
    // order. A missing word does not stop the loop, so one run lists all that are absent.
    static void ExpectWords(const std::string& text, const std::vector<std::string>& words) {
        EXPECT_EQ(text.substr(0, text.find('\n')), "Failed to Open ComPort") << text;
        for (const std::string& w : words)
            EXPECT_NE(text.find(w), std::string::npos) << "missing \"" << w << "\" in:\n" << text;
    }

    TempSettings m_ini;
    std::vector<std::string> m_messages;
    MessageSink m_previous;
};

TEST_F(PortFailure, AMissingDeviceAsksWhetherItIsPluggedInAndListsThePorts) {
    const std::string text = FailedStart("/dev/ttyKELO-not-there");
    ExpectWords(text, {"The device /dev/ttyKELO-not-there (COM2) does not exist.", "plugged in",
                       "Setup > Comm Port", "brltty", "sudo apt remove brltty"});
    // Which sentence appears depends on the machine that runs the test, so either will do.
    EXPECT_TRUE(text.find("The serial ports present: ") != std::string::npos ||
                text.find("No serial port is present.") != std::string::npos)
        << text;
    // A path through a folder that is not there is as missing.
    ExpectWords(FailedStart(m_ini.DataHome() + "/none/ttyUSB0"), {"does not exist."});
}

TEST_F(PortFailure, AFileAFolderAndANonSerialDeviceAreRefusedAtStart) {
    // The suffix is added to the folder's own name, so the file and the folder lie beside DataHome
    // and not inside it.
    const std::string file = m_ini.DataHome() + "-file";
    std::ofstream(file) << "not a device\n";
    const std::string folder = m_ini.DataHome() + "-folder";
    std::filesystem::create_directories(folder);
    const struct {
        std::string path;
        std::string words;
    } cases[] = {
        {file, "is a regular file, not a serial port."},
        {folder, "is a folder, not a serial port."},
        {"/dev/null", "is another kind of device, not a serial port."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ExpectWords(FailedStart(c.path), {"The device " + c.path + " (COM2) " + c.words,
                                          "Choose the meter's serial device in Setup > Comm Port"});
    }
    // Read back only after every refusal: an open that truncated the file or sent bytes to it
    // would show up here.
    std::ifstream in(file);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "not a device") << "a refused file is left as it was";
}

// The holder is another link of this program, as another measurement window's is: that window
// is named by its COM, and no system service is blamed.
TEST_F(PortFailure, ADeviceHeldByAnotherWindowNamesItsComAndNoService) {
    TestPty meter;
    // Two COM numbers lead to one device, so a start on COM3 collides with a port held as COM2.
    // That separates the holder's number from the requested one in the message.
    m_ini.Write("[COMM]\nDevice2=" + meter.SlavePath() + "\nDevice3=" + meter.SlavePath() + "\n");
    CComTK5300 holder;
    ASSERT_EQ(holder.OpenPort(2), 1);
    // Another program keeps the line open too, as the simulator keeps its pty alive; it is
    // not the one that stands in the way.
    int ready[2];
    // The child reports through this pipe once it has tried its open. Without that wait the loop
    // could run before the second program has the line.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t keeper = fork();
    ASSERT_GE(keeper, 0);
    if (keeper == 0) {
        // The child leaves through _exit, which skips the destructors and exit handlers it
        // inherited from the test process.
        close(ready[0]);
        // O_NOCTTY keeps the pty from becoming the child's controlling terminal.
        const int fd = open(meter.SlavePath().c_str(), O_RDWR | O_NOCTTY);
        const char ok = fd >= 0 ? 'y' : 'n';
        if (write(ready[1], &ok, 1) != 1)
            _exit(2);
        // Sleeps with the descriptor still open until the parent's SIGTERM ends the process.
        pause();
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies early gives end of file,
    // and the read below returns 0 instead of waiting forever.
    close(ready[1]);
    char ok = 0;
    ASSERT_EQ(read(ready[0], &ok, 1), 1);
    close(ready[0]);
    // For port 3 the text must say that COM2 is open in the other window, yet call the device
    // COM3, the number this start asked for.
    for (int port : {2, 3}) {
        SCOPED_TRACE(port);
        m_messages.clear();
        CComTK5300 link;
        EXPECT_EQ(link.OpenPort(port), 0);
        ASSERT_EQ(m_messages.size(), 1u);
        const std::string& text = m_messages[0];
        ExpectWords(text, {"COM2 is open in another Pirandel 2 window.",
                           "The device " + meter.SlavePath() + " (COM" + std::to_string(port) +
                               ") serves one window at a time",
                           "Window menu", "Setup > Comm Port"});
        // "this program" is how a holder list names the program itself, as in the table further
        // down; the user must see the window wording instead.
        for (const char* absent : {"ModemManager", "brltty", "this program", "in use by"})
            EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in:\n" << text;
    }
    EXPECT_EQ(holder.m_bPortOpen, 1) << "the holder keeps its port";
    holder.ClosePort();
    // The keeper never ends by itself, so it is stopped first and then reaped.
    kill(keeper, SIGTERM);
    waitpid(keeper, nullptr, 0);
    EXPECT_EQ(ok, 'y') << "the keeper had the line open";
    // Once it is closed, the port is free for the other.
    CComTK5300 link;
    // COM3 was refused in the loop above and now opens, since the holder has let go of the shared
    // device.
    EXPECT_EQ(link.OpenPort(3), 1);
    link.ClosePort();
}

TEST_F(PortFailure, APortOutsideOneToFourNamesItself) {
    m_messages.clear();
    CComTK5300 link;
    // Number 5 has no device path, so the message can speak only of the number.
    EXPECT_EQ(link.OpenPort(5), 0);
    ASSERT_EQ(m_messages.size(), 1u);
    ExpectWords(m_messages[0], {"COM5 is not one of COM1 to COM4.", "Setup > Comm Port"});
}

TEST_F(PortFailure, ANamedDeviceIsNoComPorts) {
    m_messages.clear();
    CComTK5300 link;
    // The override replaces the mapping of COM1, so the message gives the path without a COM
    // number in brackets.
    link.m_strDeviceOverride = "/dev/ttyKELO-not-there";
    EXPECT_EQ(link.OpenPort(1), 0);
    ASSERT_EQ(m_messages.size(), 1u);
    ExpectWords(m_messages[0], {"The device /dev/ttyKELO-not-there does not exist."});
    EXPECT_EQ(m_messages[0].find("(COM"), std::string::npos) << m_messages[0];
}

// The message a user without the right to the device gets. Root may open anything, so as root
// the link runs in a child process that has become the unprivileged user "nobody".
std::string PermissionDeniedText(const std::string& device) {
    // The list is local and the sink refers to it, so the previous sink has to return before this
    // function does. Being outside the fixture, it serves both the test process and the forked
    // child.
    std::vector<std::string> messages;
    const MessageSink previous =
        SetMessageSink([&messages](const std::string& text) { messages.push_back(text); });
    CComTK5300 link;
    link.m_strDeviceOverride = device;
    link.OpenPort(1);
    SetMessageSink(previous);
    // Run as the user nobody, the test's settings file is not readable either, and says so.
    for (const std::string& m : messages)
        if (m.starts_with("Failed to Open ComPort"))
            return m;
    // If no message has the expected first line, the first one is returned, so that the caller's
    // failed check prints what was said instead.
    return messages.empty() ? std::string() : messages[0];
}

// An ordinary user loses access when the slave's mode is set to 0. Root is not stopped by mode
// bits, so there the attempt is made in a child that gives up root.
TEST_F(PortFailure, ADeviceTheUserMayNotOpenNamesTheDialoutGroup) {
    TestPty meter;
    std::string text;
    if (geteuid() != 0) {
        // The pty's slave is the user's own: taking away its rights is enough.
        ASSERT_EQ(chmod(meter.SlavePath().c_str(), 0), 0);
        text = PermissionDeniedText(meter.SlavePath());
        // Gives the owner access again before the checks, with the same 0620 that the other branch
        // starts from.
        chmod(meter.SlavePath().c_str(), 0620);
    } else {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        // Giving up root cannot be undone, so only the child does it. The group has to change
        // first, because after setuid the process no longer has the right to change it. Exit code
        // 3 means that the change of user failed, 4 that the text was not sent whole.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            // The slave is root's, mode 0620: nobody may neither read nor write it.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            const std::string words = PermissionDeniedText(meter.SlavePath());
            const bool sent =
                write(pipeFds[1], words.data(), words.size()) == static_cast<ssize_t>(words.size());
            _exit(sent ? 0 : 4);
        }
        // The read loop ends when no write end is left, so the parent must close its own copy
        // first.
        close(pipeFds[1]);
        char buffer[4096];
        // Drained before waitpid: a child blocked on a full pipe could never exit while the parent
        // waited for it.
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        close(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // Only this code skips the test; any other code or a death by signal fails at the
        // assertion below.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
            GTEST_SKIP() << "running as root, and the test cannot become the user nobody";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(text.substr(0, text.find('\n')), "Failed to Open ComPort") << text;
    for (const char* w : {"may not be opened: permission denied.", "dialout",
                          "sudo usermod -aG dialout $USER", "log out and in again"})
        EXPECT_NE(text.find(w), std::string::npos) << w << " in:\n" << text;
    // The path is followed directly by "may not", which also shows that no COM number is put in
    // for an overridden device.
    EXPECT_NE(text.find("The device " + meter.SlavePath() + " may not"), std::string::npos) << text;
}

// A busy device: who holds it decides what is said, and the service advice comes only where a
// service can be the cause.
TEST(PortFailureText, ABusyDeviceNamesItsHolderAndAdvisesOnlyWhereItApplies) {
    // The same check result serves every case, so the texts differ only through the device, the
    // holders and the info.
    const PortCheck busy{PortProblem::Busy, {}};
    struct Case {
        const char* what;
        std::string device;
        std::vector<std::string> holders;
        // In these cases the number is the COM of the window that holds the port: 2 is named as
        // COM2, 0 is a window without a COM to name, and -1 means that no window of this program
        // is the holder. The flag is true for the ttyUSB paths.
        PortHolderInfo info;
        std::vector<std::string> words;
        std::vector<std::string> absent;
    };
    // The flag alone does not bring the service advice: kelo-log on a USB port gets none, because
    // the holder is known. With no holder seen, true names both services and false names neither.
    const Case cases[] = {
        {"another window",
         "/dev/pts/7",
         {"this program"},
         {2, false},
         {"COM2 is open in another Pirandel 2 window.", "The device /dev/pts/7 (COM1)"},
         {"ModemManager", "brltty", "in use by"}},
        {"another window that named its device",
         "/dev/pts/7",
         {"this program"},
         {0, false},
         {"The device is open in another Pirandel 2 window."},
         {"ModemManager", "COM2"}},
        {"kelo-log",
         "/dev/ttyUSB0",
         {"kelo-log (pid 4242)"},
         {-1, true},
         {"is in use by kelo-log (pid 4242).", "Close that program, then press Start again."},
         {"ModemManager", "brltty", "Pirandel 2 window"}},
        {"another Pirandel 2",
         "/dev/pts/7",
         {"Pirandel 2 (kelo, pid 99)"},
         {-1, false},
         {"is in use by Pirandel 2 (kelo, pid 99)."},
         {"ModemManager", "brltty"}},
        {"ModemManager seen",
         "/dev/ttyUSB0",
         {"ModemManager (pid 640)"},
         {-1, true},
         {"is in use by ModemManager (pid 640).", "sudo systemctl stop ModemManager",
          "Stop it with"},
         {"brltty"}},
        {"nobody seen, USB",
         "/dev/ttyUSB0",
         {},
         {-1, true},
         {"is in use, by a program that cannot be seen", "just plugged in",
          "sudo systemctl stop ModemManager", "sudo apt remove brltty"},
         {}},
        {"nobody seen, no USB",
         "/dev/ttyS0",
         {},
         {-1, false},
         {"is in use, by a program that cannot be seen",
          "Close the program that holds it, then press Start again."},
         {"ModemManager", "brltty"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The requested port is always COM1, so "COM2" in a text can come only from the info.
        const std::string text = PortFailureText(1, c.device, busy, {}, c.holders, c.info);
        EXPECT_EQ(text.substr(0, text.find('\n')), "Failed to Open ComPort") << text;
        for (const std::string& w : c.words)
            EXPECT_NE(text.find(w), std::string::npos) << "missing \"" << w << "\" in:\n" << text;
        for (const std::string& w : c.absent)
            EXPECT_EQ(text.find(w), std::string::npos) << "\"" << w << "\" in:\n" << text;
    }
}

// kelo-log's user has options, not menus.
TEST(PortFailureText, ACommandLineUserIsToldOfOptions) {
    // The setting stays in force for every later PortFailureText call. All four texts are
    // therefore built first and the window wording is restored before anything is checked, so that
    // the tests that follow get menus again.
    SetPortAdvice(PortAdvice::CommandLine);
    const std::string missing =
        PortFailureText(1, "/dev/ttyUSB0", {PortProblem::Missing, {}}, {}, {});
    const std::string file =
        PortFailureText(1, "/tmp/x", {PortProblem::NotSerial, "a regular file"}, {}, {});
    // Port 5 comes with an empty device, as DeviceForPort gives for it. The advice then counts
    // from 0 to 3, where the window's text says COM1 to COM4.
    const std::string com5 = PortFailureText(5, "", {PortProblem::NotAPort, {}}, {}, {});
    const std::string busy =
        PortFailureText(1, "/dev/ttyS0", {PortProblem::Busy, {}}, {}, {"minicom (pid 7)"});
    SetPortAdvice(PortAdvice::Window);
    EXPECT_NE(missing.find("Give the meter's device with --device PATH."), std::string::npos);
    EXPECT_NE(file.find("Give the meter's serial device with --device PATH."), std::string::npos);
    EXPECT_NE(com5.find("Give --port 0 to 3, or the device itself with --device PATH."),
              std::string::npos);
    EXPECT_NE(busy.find("then start kelo-log again."), std::string::npos) << busy;
    // Each text must be free of window wording, including the two whose problem has nothing to do
    // with the port number.
    for (const std::string& text : {missing, file, com5, busy}) {
        EXPECT_EQ(text.find("Setup >"), std::string::npos) << text;
        EXPECT_EQ(text.find("press Start"), std::string::npos) << text;
    }
}

// Whole texts are compared here, so line breaks, the four spaces before commands, the order of
// sentences and the commas between names all count.
TEST(PortFailureText, EachProblemHasItsReasonAndRemedy) {
    struct Case {
        PortCheck check;
        std::vector<std::string> present;
        std::vector<std::string> holders;
        std::string expected;
    };
    // Two services holding the port give "Stop them with" and both commands, where ModemManager
    // alone gave "Stop it with" and one. Holders and present ports keep the order of their lists.
    // Other puts the system's words after the colon and adds no remedy.
    const Case cases[] = {
        {{PortProblem::Missing, {}},
         {"/dev/serial/by-id/usb-FTDI-if00-port0", "/dev/ttyS0"},
         {},
         "Failed to Open ComPort\n"
         "The device /dev/ttyUSB0 (COM1) does not exist.\n"
         "Is the meter's cable or USB serial adapter plugged in? The serial ports present: "
         "/dev/serial/by-id/usb-FTDI-if00-port0, /dev/ttyS0.\n"
         "Choose the meter's device in Setup > Comm Port. A USB adapter that shows no "
         "/dev/ttyUSB device when plugged in may have been taken by the braille service "
         "brltty; remove it with\n"
         "    sudo apt remove brltty"},
        {{PortProblem::Busy, {}},
         {},
         {"brltty (pid 812)", "ModemManager (pid 640)"},
         "Failed to Open ComPort\n"
         "The device /dev/ttyUSB0 (COM1) is in use by brltty (pid 812), ModemManager (pid 640).\n"
         "For USB adapters it is usually ModemManager, which tries every new serial port, or "
         "the braille service brltty. Stop them with\n"
         "    sudo systemctl stop ModemManager\n"
         "    sudo apt remove brltty\n"
         "or close the other program, then press Start again."},
        {{PortProblem::Other, "Input/output error"},
         {},
         {},
         "Failed to Open ComPort\n"
         "The device /dev/ttyUSB0 (COM1) cannot be opened: Input/output error."},
    };
    // The info is the same for all three cases: no window of this program holds the port, and the
    // flag is set as for a USB device.
    for (const Case& c : cases)
        EXPECT_EQ(PortFailureText(1, "/dev/ttyUSB0", c.check, c.present, c.holders, {-1, true}),
                  c.expected);
    // An empty list of ports gets a sentence of its own, not an empty enumeration.
    EXPECT_NE(PortFailureText(1, "/dev/ttyUSB0", {PortProblem::Missing, {}}, {}, {})
                  .find("No serial port is present."),
              std::string::npos);
}

} // namespace
