#include "platform/kelo_settings.h"

#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace Profile {

namespace {

// Loads the whole file; a missing or unreadable file is an empty profile.
void Load(CSimpleIniA& ini) {
    ini.SetUnicode(false);
    ini.SetMultiKey(false);
    ini.SetSpaces(false);
    // Values such as "  1 SEC" keep their leading blanks only inside quotes.
    ini.SetQuotes(true);
    ini.LoadFile(FilePath().c_str());
}

bool Save(CSimpleIniA& ini) {
    std::string text;
    if (ini.Save(text) != SI_OK)
        return false;
    const std::filesystem::path path(FilePath());
    std::error_code ec;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), ec);
    // Write beside the file and rename, so a failed write never leaves half a profile.
    const std::filesystem::path temp = path.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            out.close();
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace

std::string FilePath() {
    if (const char* env = std::getenv("KELO_INI"); env && *env)
        return env;
    std::string dir;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        dir = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        dir = std::string(home) + "/.config";
    else
        dir = ".";
    return dir + "/kelo.ini";
}

int GetInt(const char* section, const char* key, int defaultValue) {
    CSimpleIniA ini;
    Load(ini);
    const char* text = ini.GetValue(section, key, nullptr);
    if (!text)
        return defaultValue;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '+')
        ++p;
    const char* end = p + std::char_traits<char>::length(p);
    int value = 0;
    auto [stop, ec] = std::from_chars(p, end, value);
    if (ec != std::errc() || stop == p)
        return defaultValue;
    return value;
}

std::string GetString(const char* section, const char* key, const std::string& defaultValue) {
    CSimpleIniA ini;
    Load(ini);
    const char* text = ini.GetValue(section, key, nullptr);
    return text ? std::string(text) : defaultValue;
}

bool WriteInt(const char* section, const char* key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool WriteString(const char* section, const char* key, const std::string& value) {
    CSimpleIniA ini;
    Load(ini);
    if (ini.SetValue(section, key, value.c_str()) < 0)
        return false;
    return Save(ini);
}

} // namespace Profile
