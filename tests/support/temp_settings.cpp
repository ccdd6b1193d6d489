#include "tests/support/temp_settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempSettings::TempSettings(const std::string& initialText) {
    char pattern[] = "/tmp/kelo-test-XXXXXX";
    m_dir = mkdtemp(pattern);
    m_path = m_dir + "/kelo.ini";
    if (const char* old = std::getenv("KELO_INI")) {
        m_hadPrevious = true;
        m_previous = old;
    }
    setenv("KELO_INI", m_path.c_str(), 1);
    if (!initialText.empty())
        Write(initialText);
}

TempSettings::~TempSettings() {
    if (m_hadPrevious)
        setenv("KELO_INI", m_previous.c_str(), 1);
    else
        unsetenv("KELO_INI");
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

std::string TempSettings::Read() const {
    std::ifstream in(m_path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void TempSettings::Write(const std::string& text) const {
    std::ofstream(m_path, std::ios::binary | std::ios::trunc) << text;
}
