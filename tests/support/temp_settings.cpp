/*
 * Points two environment variables at paths in a new folder under /tmp and puts their earlier
 * state back on destruction. Child processes started meanwhile inherit the paths. The settings
 * file exists from the start only if an initial text is given.
 */
#include "tests/support/temp_settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

TempSettings::TempSettings(const std::string& initialText) {
    char pattern[] = "/tmp/kelo-test-XXXXXX";
    m_dir = mkdtemp(pattern);
    m_path = m_dir + "/kelo.ini";
    m_dataHome = m_dir + "/data";
    Point(m_ini, m_path);
    Point(m_data, m_dataHome);
    if (!initialText.empty())
        Write(initialText);
}

TempSettings::~TempSettings() {
    Restore(m_data);
    Restore(m_ini);
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void TempSettings::Point(SavedVariable& saved, const std::string& value) {
    if (const char* old = std::getenv(saved.name)) {
        // Copied before setenv below, which may invalidate the text getenv returned.
        saved.had = true;
        saved.value = old;
    }
    setenv(saved.name, value.c_str(), 1);
}

void TempSettings::Restore(const SavedVariable& saved) {
    // A variable that was unset is unset again, as an empty value is not the same.
    if (saved.had)
        setenv(saved.name, saved.value.c_str(), 1);
    else
        unsetenv(saved.name);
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
