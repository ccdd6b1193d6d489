// Any bytes as kelo.ini: the program reads its settings from them and the Setup menu writes
// on them. A write changes the one key's line, or adds a line (and its section), and nothing
// else; a byte-order mark and a file's one kind of line end stay; a file a rewrite could damage
// is left as it was; bytes that hold a password or token are never written where others can
// read them.
#include "tests/fuzz/fuzz_support.h"

#include "core/kelo_core.h"
#include "platform/ini_text.h"
#include "platform/kelo_settings.h"
#include "platform/whole_file.h"
#include "resources/ids.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// One value and the place it goes. Section and key are borrowed pointers, which the callers fill
// from string literals; the value is owned, as it may come from the input.
struct Write {
    const char* section;
    const char* key;
    std::string value;
};

// Its own screen, so that what the core shows can be read back.
class FuzzCore : public CKeloCore, public CKeloScreen {
public:
    FuzzCore() { SetScreen(this); }
    int port = 0;
    bool RunCommPortDialog(int& nSelPort) override {
        nSelPort = port;
        return true;
    }
};

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The lines with their ends: "\r\n", "\r" or "\n".
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t next = text.find_first_of("\r\n", at);
        if (next == std::string::npos)
            next = text.size();
        else
            next += text.compare(next, 2, "\r\n") == 0 ? 2 : 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

std::string EndOf(const std::string& line) {
    const std::size_t end = line.find_first_of("\r\n");
    return end == std::string::npos ? std::string() : line.substr(end);
}

// The kinds of line end the text uses.
std::set<std::string> LineEnds(const std::string& text) {
    std::set<std::string> ends;
    for (const std::string& line : SplitLines(text))
        if (!EndOf(line).empty())
            ends.insert(EndOf(line));
    return ends;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.erase(0, 1);
    return s;
}

// Every section and key name the text seems to hold, found without the module under test.
std::vector<std::pair<std::string, std::string>> ProbeKeys(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string section;
    const bool mark = text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0;
    for (std::string line : SplitLines(mark ? text.substr(kByteOrderMark.size()) : text)) {
        line = Trimmed(line.substr(0, line.size() - EndOf(line).size()));
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            section = Trimmed(line.substr(1, line.find(']') - 1));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos)
            keys.emplace_back(section, Trimmed(line.substr(0, eq)));
    }
    return keys;
}

// The sizes are compared first, which keeps std::equal inside the second name. The casts are
// needed because std::tolower is undefined for negative char values, and the input holds any byte.
bool SameName(const std::string& a, const char* b) {
    const std::string_view bv(b);
    return a.size() == bv.size() && std::equal(a.begin(), a.end(), bv.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A file that cannot be read counts as empty text, whatever the failed read left in the string.
std::string ReadSettings() {
    std::string text, error;
    if (!ReadWholeFile(Profile::FilePath(), text, error))
        text.clear();
    return text;
}

// Each run starts from a file others may read, as most users' files are.
void SetSettings(const std::string& text) {
    std::string error;
    FUZZ_CHECK(WriteWholeFile(Profile::FilePath(), text, error));
    FUZZ_CHECK(chmod(Profile::FilePath().c_str(), 0644) == 0);
}

bool HoldsSecret(std::string_view text) {
    return ini::HoldsValue(text, "Password") || ini::HoldsValue(text, "Token");
}

// The settings module's writes as they begin: one with a secret goes where only its owner reads.
class SecretWatch {
public:
    SecretWatch() {
        SetWholeFileWriteSeam([](const std::string&, int fd, std::string_view bytes) {
            struct stat st {};
            FUZZ_CHECK(fstat(fd, &st) == 0);
            FUZZ_CHECK(!HoldsSecret(bytes) || (st.st_mode & 077) == 0);
            return 0;
        });
    }
    ~SecretWatch() { SetWholeFileWriteSeam({}); }
};

void CheckWrite(const std::string& before, const Write& w) {
    SetSettings(before);
    bool stored = false;
    {
        const SecretWatch watch;
        stored = Profile::WriteString(w.section, w.key, w.value);
    }
    const std::string after = ReadSettings();
    const bool same = ini::Get(before, w.section, w.key) == w.value;
    if (same || !ini::Damage(before).empty() || !ini::Storable(w.value)) {
        FUZZ_CHECK(after == before);
        FUZZ_CHECK(stored == same);
        return;
    }
    FUZZ_CHECK(stored);
    FUZZ_CHECK(ini::Get(after, w.section, w.key) == w.value);
    FUZZ_CHECK(Profile::GetString(w.section, w.key, "") == w.value);
    FUZZ_CHECK(ini::Damage(after).empty());
    struct stat st {};
    FUZZ_CHECK(stat(Profile::FilePath().c_str(), &st) == 0);
    FUZZ_CHECK(!HoldsSecret(after) || (st.st_mode & 077) == 0);
    if (before.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
        FUZZ_CHECK(after.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0);
    if (const std::set<std::string> ends = LineEnds(before); ends.size() == 1)
        FUZZ_CHECK(LineEnds(after) == ends);

    // Lines: the same before and after the change, which is at most one old line.
    const std::vector<std::string> a = SplitLines(before), b = SplitLines(after);
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    std::size_t suffix = 0;
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    FUZZ_CHECK(a.size() - prefix - suffix <= 1);
    FUZZ_CHECK(b.size() - prefix - suffix <= 4);

    for (const auto& [section, key] : ProbeKeys(before)) {
        // Every key the probe sees in a section, the module sees too.
        if (!section.empty() && !key.empty())
            FUZZ_CHECK(ini::Get(before, section, key).has_value());
        if (SameName(section, w.section) && SameName(key, w.key))
            continue;
        FUZZ_CHECK(ini::Get(after, section, key) == ini::Get(before, section, key));
    }
}

const char* const kSections[] = {"COMM",     "Db",      "Sampling Time", "Recent File List",
                                 "Settings", "Publish", "Recording"};
const char* const kKeys[] = {"Port",         "Ref",     "Current",  "Use display", "File1",
                             "PreviewPages", "Device1", "Password", "Token"};

} // namespace

// The first byte picks what is written; for a free write the next bytes are the value's
// length and the value. The rest is the settings file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ScratchFolder();
    if (size < 2)
        return 0;
    std::string input(reinterpret_cast<const char*>(data), size);
    const unsigned pick = static_cast<unsigned char>(input[0]);
    input.erase(0, 1);
    std::vector<Write> writes;
    if (pick < 128) {
        const std::size_t length =
            std::min<std::size_t>(static_cast<unsigned char>(input[0]), input.size() - 1);
        writes.push_back({kSections[pick % 7], kKeys[(pick / 7) % 9], input.substr(1, length)});
        input.erase(0, 1 + length);
    }
    const std::string before = input;

    // The program's own reading and one Setup command on the file.
    SetSettings(before);
    FuzzCore core;
    core.OnCreateState();
    FUZZ_CHECK(core.m_portParams.m_nSamplingTicks <= kMaxSamplingTicks);
    FUZZ_CHECK(core.m_strSamplingDisplay.size() <= kMaxSamplingDisplay);
    const int command = static_cast<int>(pick % 23);
    if (command < 6) {
        const int ids[] = {ID_SAMPLING_250MSEC, ID_SAMPLING_500MSEC, ID_SAMPLING_1SEC,
                           ID_SAMPLING_2SEC,    ID_SAMPLING_5SEC,    ID_SAMPLING_10SEC};
        core.OnSampling(ids[command]);
        writes.push_back(
            {"Sampling Time", "Current", std::to_string(core.m_portParams.m_nSamplingTicks)});
        writes.push_back({"Sampling Time", "Use display", core.m_strSamplingDisplay});
    } else if (command == 6) {
        core.OnSamplingOneTick();
        writes.push_back({"Sampling Time", "Current", "1"});
    } else if (command == 7) {
        core.port = static_cast<int>(pick % 4);
        core.OnCommPort();
        writes.push_back({"COMM", "Port", std::to_string(core.port)});
    } else {
        core.OnDbReference(ID_DB_2OHM + (command - 8));
        writes.push_back({"Db", "Ref", std::to_string(core.m_nDbRefOhms)});
    }
    const std::string afterCommand = ReadSettings();
    if (!ini::Damage(before).empty())
        FUZZ_CHECK(afterCommand == before);

    for (const Write& w : writes)
        CheckWrite(before, w);
    return 0;
}
