// Any bytes as kelo.ini: the program reads its settings from them and the Setup menu writes
// on them. A write changes the one key's line, or adds a line (and its section), and nothing
// else; a file a rewrite could damage is left as it was.
#include "tests/fuzz/fuzz_support.h"

#include "core/kelo_core.h"
#include "platform/ini_text.h"
#include "platform/kelo_settings.h"
#include "platform/whole_file.h"
#include "resources/ids.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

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

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t lf = text.find('\n', at);
        const std::size_t next = lf == std::string::npos ? text.size() : lf + 1;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    return lines;
}

std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t'))
        s.pop_back();
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.erase(0, 1);
    return s;
}

// Every section and key name the text seems to hold, found without the module under test.
std::vector<std::pair<std::string, std::string>> ProbeKeys(const std::string& text) {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string section;
    for (std::string line : SplitLines(text)) {
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
        line = Trimmed(line);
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

bool SameName(const std::string& a, const char* b) {
    const std::string_view bv(b);
    return a.size() == bv.size() && std::equal(a.begin(), a.end(), bv.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string ReadSettings() {
    std::string text, error;
    if (!ReadWholeFile(Profile::FilePath(), text, error))
        text.clear();
    return text;
}

void SetSettings(const std::string& text) {
    std::string error;
    FUZZ_CHECK(WriteWholeFile(Profile::FilePath(), text, error));
}

void CheckWrite(const std::string& before, const Write& w) {
    SetSettings(before);
    const bool stored = Profile::WriteString(w.section, w.key, w.value);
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
        if (SameName(section, w.section) && SameName(key, w.key))
            continue;
        FUZZ_CHECK(ini::Get(after, section, key) == ini::Get(before, section, key));
    }
}

const char* const kSections[] = {"COMM", "Db", "Sampling Time", "Recent File List", "Settings"};
const char* const kKeys[] = {"Port",  "Ref",          "Current", "Use display",
                             "File1", "PreviewPages", "Device1"};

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
        writes.push_back({kSections[pick % 5], kKeys[(pick / 5) % 7], input.substr(1, length)});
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
