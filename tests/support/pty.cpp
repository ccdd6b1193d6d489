#include "tests/support/pty.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

// The serial library locks a device with a UUCP lock file named after it. Another test process
// that lets go of its port after its pty has hung up frees the pty number a moment before it
// removes its lock, so a pty just made can carry a number that is still locked.
bool LockedByAnotherPort(const std::string& slavePath) {
    std::string name = slavePath.substr(std::string("/dev/").size());
    for (char& c : name)
        if (c == '/')
            c = '_';
    std::error_code ec;
    for (const char* dir : {"/var/lock", "/run/lock", "/tmp"})
        if (std::filesystem::exists(std::string(dir) + "/LCK.." + name, ec))
            return true;
    return false;
}

} // namespace

TestPty::TestPty() {
    std::vector<int> heldBack;
    for (int attempt = 0; attempt < 16; ++attempt) {
        int master = -1;
        int slave = -1;
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty failed: " << errno;
            break;
        }
        if (LockedByAnotherPort(name)) {
            // Kept open until a free number turns up, so that openpty hands out another.
            heldBack.push_back(master);
            close(slave);
            continue;
        }
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        // The program under test opens the slave by its path; holding it here as well would
        // keep the line up after CloseMaster.
        close(slave);
        m_master = master;
        m_slavePath = name;
        break;
    }
    for (int fd : heldBack)
        close(fd);
    if (m_master < 0)
        ADD_FAILURE() << "no unlocked pty to be had";
}

TestPty::~TestPty() {
    CloseMaster();
}

void TestPty::Write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GT(n, 0) << "write to pty master failed: " << errno;
        done += static_cast<std::size_t>(n);
    }
}

void TestPty::CloseMaster() {
    if (m_master >= 0)
        close(m_master);
    m_master = -1;
}
