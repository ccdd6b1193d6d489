/*
 * Reads and writes single settings in an INI file without a cache: each lookup or write works out
 * the path and loads the text again, so an edit from outside is seen by the next call. Lookups go
 * through Find and end in the caller's default, while writes go through WriteString, which checks
 * the text before replacing the file. Both report trouble through one shared set of paths, so a
 * failed read also silences a later failed write to the same file.
 */
#include "platform/kelo_settings.h"

#include "platform/ini_text.h"
#include "platform/message_box.h"
#include "platform/whole_file.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace Profile {

namespace {

// A settings file is a few hundred bytes; anything this large is not one.
constexpr std::size_t kMaxFileBytes = 1 << 20;

// The reason as the middle of a sentence.
std::string Lowered(std::string reason) {
    // Needs a capital followed by a small letter, so "Permission denied" is lowered but a word in
    // capitals such as "NUL" stays.
    if (reason.size() > 1 && reason[0] >= 'A' && reason[0] <= 'Z' && reason[1] >= 'a' &&
        reason[1] <= 'z')
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
    return reason;
}

// One message for each settings file a run has trouble with, however many settings it has.
void TellOnce(const std::string& path, const std::string& text) {
    static std::set<std::string> told;
    // The path is recorded before the message is shown, so a repeat raised while the box is still
    // open stays quiet.
    if (told.insert(path).second)
        KeloMessageBox(text);
}

void TellNotUpdated(const std::string& path, const std::string& reason) {
    TellOnce(path, "The settings file " + path + " could not be updated: " + Lowered(reason) +
                       " The choice holds for this run only.");
}

// The file's text; a missing file is an empty one. False, with the reason, for a file that is
// there but cannot be read.
bool Load(const std::string& path, std::string& text, std::string& error) {
    text.clear();
    struct stat st;
    // Only ENOENT means a missing file. Other stat failures go on to the read, which supplies the
    // reason.
    if (stat(path.c_str(), &st) != 0 && errno == ENOENT)
        return true;
    return ReadWholeFile(path, text, error, kMaxFileBytes);
}

std::optional<std::string> Find(const char* section, const char* key) {
    const std::string path = FilePath();
    std::string text, error;
    if (!Load(path, text, error)) {
        TellOnce(path, "The settings file " + path + " cannot be read: " + Lowered(error) +
                           " The defaults are used.");
        return std::nullopt;
    }
    return ini::Get(text, section, key);
}

} // namespace

std::string FilePath() {
    // A variable that is set but empty counts as unset, here and for the two below.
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
    const std::optional<std::string> text = Find(section, key);
    if (!text)
        return defaultValue;
    const char* p = text->c_str();
    const char* end = p + text->size();
    // from_chars accepts a minus sign but not a plus, so "+5" needs its sign skipped.
    if (p != end && *p == '+')
        ++p;
    int value = 0;
    auto [stop, ec] = std::from_chars(p, end, value);
    // Text after the number is ignored, so "12abc" gives 12, while 99999999999 is out of range and
    // gives the default.
    if (ec != std::errc() || stop == p)
        return defaultValue;
    return value;
}

std::string GetString(const char* section, const char* key, const std::string& defaultValue) {
    return Find(section, key).value_or(defaultValue);
}

bool WriteInt(const char* section, const char* key, int value) {
    return WriteString(section, key, std::to_string(value));
}

bool WriteString(const char* section, const char* key, const std::string& value) {
    const std::string path = FilePath();
    std::string text, error;
    if (!Load(path, text, error)) {
        TellNotUpdated(path, error);
        return false;
    }
    // A missing key compares unequal even to an empty value, so that value is still written.
    // Coming before the damage check, an unchanged value succeeds whatever else the file holds.
    if (ini::Get(text, section, key) == value)
        return true;
    if (std::string damage = ini::Damage(text); !damage.empty()) {
        TellNotUpdated(path, damage);
        return false;
    }
    if (!ini::Storable(value)) {
        TellNotUpdated(path, "the value holds a line break.");
        return false;
    }
    const std::filesystem::path file(path);
    if (file.has_parent_path()) {
        // The error is dropped because a folder that is still missing makes the write below fail,
        // and that failure is reported.
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
    }
    if (!WriteWholeFile(path, ini::Set(text, section, key, value), error)) {
        TellNotUpdated(path, error);
        return false;
    }
    return true;
}

} // namespace Profile
