#pragma once

// kelo-meter's own input: single keys on a terminal ('d' dump, 'q' quit), whole lines ("dump",
// "quit") from a pipe, so that a test or a script can drive it as a user at the keyboard does.

#include <string>
#include <termios.h>

namespace kelosim {

class Console {
public:
    // A terminal on standard input is set to hand over each key unechoed, until destruction.
    Console();
    ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Reads what is waiting without blocking; 'd', 'q' or 0 for nothing (the last command wins).
    char Poll();

private:
    char Take(char c);

    bool m_terminal = false;
    bool m_closed = false;
    termios m_saved{};
    std::string m_line;
};

} // namespace kelosim
