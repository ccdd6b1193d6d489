#include "tests/support/pty.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

TestPty::TestPty() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&m_master, &slave, name, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "openpty failed: " << errno;
        return;
    }
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    // The program under test opens the slave by its path; holding it here as well would keep
    // the line up after CloseMaster.
    close(slave);
    m_slavePath = name;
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
