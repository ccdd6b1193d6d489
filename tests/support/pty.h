#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A pseudo-terminal whose slave stands in for the meter's serial device: the test writes the
// meter's bytes into the master.
class TestPty {
public:
    TestPty();
    ~TestPty();
    TestPty(const TestPty&) = delete;
    TestPty& operator=(const TestPty&) = delete;

    const std::string& SlavePath() const { return m_slavePath; }
    int MasterFd() const { return m_master; }
    void Write(std::string_view bytes);
    // Hangs up the line, as a pulled USB adapter does.
    void CloseMaster();

private:
    int m_master = -1;
    std::string m_slavePath;
};
