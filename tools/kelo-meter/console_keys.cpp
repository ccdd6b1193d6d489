#include "console_keys.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace kelosim {

Console::Console() {
    m_terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_saved) == 0;
    if (m_terminal) {
        termios tio = m_saved;
        tio.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
        tio.c_cc[VMIN] = 0;
        tio.c_cc[VTIME] = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &tio);
    }
}

Console::~Console() {
    if (m_terminal)
        tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
}

char Console::Poll() {
    if (m_closed)
        return 0;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
        return 0;
    char buf[256];
    ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        m_closed = n == 0 || errno != EAGAIN;
        return 0;
    }
    char command = 0;
    for (ssize_t i = 0; i < n; ++i)
        if (const char taken = Take(buf[i]))
            command = taken;
    return command;
}

// The command that this character completes, or 0.
char Console::Take(char c) {
    if (m_terminal) {
        if (c == 'd' || c == 'D')
            return 'd';
        if (c == 'q' || c == 'Q')
            return 'q';
        return 0;
    }
    if (c != '\n') {
        // A runaway line is cut rather than held whole.
        if (m_line.size() < 64)
            m_line += c;
        return 0;
    }
    char command = 0;
    if (m_line == "d" || m_line == "dump")
        command = 'd';
    else if (m_line == "q" || m_line == "quit")
        command = 'q';
    m_line.clear();
    return command;
}

} // namespace kelosim
