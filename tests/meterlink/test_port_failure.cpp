// What Start says when the meter's port cannot be opened: the first line as ever, then the
// device, the reason and the remedy, for each way it fails, on real paths.
#include "meterlink/com_tk5300.h"
#include "meterlink/port_failure.h"
#include "platform/message_box.h"
#include "tests/support/pty.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Collects user messages for the length of one test. The sink's lambda holds this fixture's
// address, so TearDown has to put the earlier sink back before the fixture goes.
class PortFailure : public testing::Test {
protected:
    void SetUp() override {
        m_previous =
            SetMessageSink([this](const std::string& text) { m_messages.push_back(text); });
    }
    void TearDown() override { SetMessageSink(m_previous); }

    // Start on COM2 mapped to device: the one message it gave, or a failure of the test.
    std::string FailedStart(const std::string& device) {
        m_ini.Write("[COMM]\nDevice2=" + device + "\n");
        // Earlier messages are dropped so that the count of one below speaks for this Start alone,
        // even when a test calls this several times.
        m_messages.clear();
        CComTK5300 link;
        EXPECT_EQ(link.OpenPort(2), 0) << device;
        EXPECT_EQ(link.m_bPortOpen, 0);
        EXPECT_EQ(m_messages.size(), 1u);
        // The EXPECT above does not stop the function, so an empty list must not be indexed. The
        // empty string returned instead then fails the first-line check in ExpectWords.
        return m_messages.empty() ? std::string() : m_messages[0];
    }

    // The first line must match exactly, while the words may stand anywhere in the text and in any
    // order. A failure prints the whole message.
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
    // Which serial ports exist depends on the machine running the test, so either the list or the
    // sentence for an empty list is accepted.
    EXPECT_TRUE(text.find("The serial ports present: ") != std::string::npos ||
                text.find("No serial port is present.") != std::string::npos)
        << text;
    // A path through a folder that is not there is as missing.
    ExpectWords(FailedStart(m_ini.DataHome() + "/none/ttyUSB0"), {"does not exist."});
}

TEST_F(PortFailure, AFileAFolderAndANonSerialDeviceAreRefusedAtStart) {
    const std::string file = m_ini.DataHome() + "-file";
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the port code meets the file.
    std::ofstream(file) << "not a device\n";
    const std::string folder = m_ini.DataHome() + "-folder";
    std::filesystem::create_directories(folder);
    // One path for each kind of wrong file. /dev/null is a character device like a serial port but
    // no terminal, so the file type alone would not tell them apart.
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
    // Read after all the refusals, to show that the attempt neither emptied the file nor wrote
    // into it.
    std::ifstream in(file);
    std::string content;
    std::getline(in, content);
    EXPECT_EQ(content, "not a device") << "a refused file is left as it was";
}

TEST_F(PortFailure, ADeviceHeldByAnotherOpenerIsBusyWithTheUsualCulpritsNamed) {
    TestPty meter;
    m_ini.Write("[COMM]\nDevice2=" + meter.SlavePath() + "\n");
    CComTK5300 holder;
    // Asserted rather than expected, since without a holder the second open would have nothing to
    // collide with.
    ASSERT_EQ(holder.OpenPort(2), 1);
    // FailedStart writes the same mapping again and tries with a link of its own. Both links live
    // in this process, which is why the message says "by this program" and not the name of another
    // one.
    const std::string text = FailedStart(meter.SlavePath());
    ExpectWords(text, {"The device " + meter.SlavePath() + " (COM2) is in use by this program.",
                       "ModemManager", "sudo systemctl stop ModemManager", "brltty",
                       "sudo apt remove brltty", "press Start again"});
    EXPECT_EQ(holder.m_bPortOpen, 1) << "the holder keeps its port";
    holder.ClosePort();
}

TEST_F(PortFailure, APortOutsideOneToFourNamesItself) {
    m_messages.clear();
    CComTK5300 link;
    // No device belongs to this number, so the reason names the port and gives no path.
    EXPECT_EQ(link.OpenPort(5), 0);
    ASSERT_EQ(m_messages.size(), 1u);
    ExpectWords(m_messages[0], {"COM5 is not one of COM1 to COM4.", "Setup > Comm Port"});
}

TEST_F(PortFailure, ANamedDeviceIsNoComPorts) {
    m_messages.clear();
    CComTK5300 link;
    // The override takes the place of the device mapped to COM1. The message must then leave out
    // the COM number, which would point the user to the wrong setting.
    link.m_strDeviceOverride = "/dev/ttyKELO-not-there";
    EXPECT_EQ(link.OpenPort(1), 0);
    ASSERT_EQ(m_messages.size(), 1u);
    ExpectWords(m_messages[0], {"The device /dev/ttyKELO-not-there does not exist."});
    EXPECT_EQ(m_messages[0].find("(COM"), std::string::npos) << m_messages[0];
}

// The message a user without the right to the device gets. Root may open anything, so as root
// the link runs in a child process that has become the unprivileged user "nobody".
std::string PermissionDeniedText(const std::string& device) {
    // The sink is local to this function because it may run in the forked child, where the text
    // has to be handed back as a return value.
    std::vector<std::string> messages;
    const MessageSink previous =
        SetMessageSink([&messages](const std::string& text) { messages.push_back(text); });
    CComTK5300 link;
    link.m_strDeviceOverride = device;
    link.OpenPort(1);
    // The lambda refers to the local vector, so the earlier sink must be back before this function
    // returns.
    SetMessageSink(previous);
    // Run as the user nobody, the test's settings file is not readable either, and says so.
    for (const std::string& m : messages)
        if (m.starts_with("Failed to Open ComPort"))
            return m;
    // With no port message among them, the first message is returned so that the failing test has
    // something to show.
    return messages.empty() ? std::string() : messages[0];
}

TEST_F(PortFailure, ADeviceTheUserMayNotOpenNamesTheDialoutGroup) {
    TestPty meter;
    std::string text;
    // The mode bits stop an ordinary user, even the owner, but not root. That is why the two cases
    // need different ways to be refused.
    if (geteuid() != 0) {
        // The pty's slave is the user's own: taking away its rights is enough.
        ASSERT_EQ(chmod(meter.SlavePath().c_str(), 0), 0);
        text = PermissionDeniedText(meter.SlavePath());
        // Gives the slave its rights back once the text is taken; the checks come later, so a
        // failing one cannot skip this.
        chmod(meter.SlavePath().c_str(), 0620);
    } else {
        // After the fork the child has its own copy of memory, so its message must come back
        // through a pipe.
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // In the step below the group goes first, because a process that has given up root may
            // no longer change its group. Exit code 3 tells the parent that the change of user was
            // refused.
            close(pipeFds[0]);
            // The slave is root's, mode 0620: nobody may neither read nor write it.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(3);
            const std::string words = PermissionDeniedText(meter.SlavePath());
            const bool sent =
                write(pipeFds[1], words.data(), words.size()) == static_cast<ssize_t>(words.size());
            // _exit leaves at once, without running the exit handlers or flushing the output
            // buffers copied from the test process. Code 4 means that the text did not go through
            // whole.
            _exit(sent ? 0 : 4);
        }
        // The parent's copy of the write end must be closed, or the read loop would wait for an
        // end of file that does not come.
        close(pipeFds[1]);
        char buffer[4096];
        // Reads until the child's end closes, in as many pieces as it takes. Emptying the pipe
        // before waitpid also means that a child blocked on a full pipe can finish.
        for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(n));
        close(pipeFds[0]);
        int status = 0;
        waitpid(child, &status, 0);
        // Code 3 is a limit of the environment and skips the test. Any other code, or death by a
        // signal, fails it below and prints the raw status.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
            GTEST_SKIP() << "running as root, and the test cannot become the user nobody";
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(text.substr(0, text.find('\n')), "Failed to Open ComPort") << text;
    // $USER stands in the message as it is, for the user's shell to fill in.
    for (const char* w : {"may not be opened: permission denied.", "dialout",
                          "sudo usermod -aG dialout $USER", "log out and in again"})
        EXPECT_NE(text.find(w), std::string::npos) << w << " in:\n" << text;
    // The path is followed directly by "may not", so this also checks that a device set by
    // override carries no COM number.
    EXPECT_NE(text.find("The device " + meter.SlavePath() + " may not"), std::string::npos) << text;
}

// Works on the text function alone: the problem, the ports present and the holders are given as
// data, so no device is opened and the result does not depend on the machine.
TEST(PortFailureText, EachProblemHasItsReasonAndRemedy) {
    struct Case {
        PortCheck check;
        std::vector<std::string> present;
        std::vector<std::string> holders;
        std::string expected;
    };
    // The texts are compared whole, so a changed word, comma or line break fails. Missing lists
    // the ports present, Busy joins the holders with commas, and Other ends with the system's own
    // words and offers no remedy.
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
    for (const Case& c : cases)
        EXPECT_EQ(PortFailureText(1, "/dev/ttyUSB0", c.check, c.present, c.holders), c.expected);
    // The same problem with no ports present: the list gives way to a sentence of its own instead
    // of ending in nothing.
    EXPECT_NE(PortFailureText(1, "/dev/ttyUSB0", {PortProblem::Missing, {}}, {}, {})
                  .find("No serial port is present."),
              std::string::npos);
}

} // namespace
