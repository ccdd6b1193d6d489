/*
 * Drives the Profile settings store against real files and compares three things: the value
 * returned, the bytes left in the file and the messages shown to the user. A test starts with a
 * TempSettings, optionally holding some text, then reads or writes keys through Profile and looks
 * at the raw file with Read. Tests of other locations set KELO_INI afterwards, so that Profile
 * turns to that path. Tests that expect a refusal keep a Told alive, which catches messages
 * through the message sink. Environment and sink are shared by the whole process, so these tests
 * cannot run side by side in threads.
 */
#include "platform/kelo_settings.h"
#include "platform/message_box.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

TEST(Settings, MissingFileAndKeysGiveDefaultsAndWriteNothing) {
    TempSettings ini;
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 1);
    // The two leading blanks belong to the value, so a default has to come back untrimmed.
    EXPECT_EQ(Profile::GetString("Sampling Time", "Use display", "  1 SEC"), "  1 SEC");
    EXPECT_TRUE(ini.Read().empty());
}

TEST(Settings, WritesInTheOldProfileLayout) {
    TempSettings ini;
    ASSERT_TRUE(Profile::WriteInt("COMM", "Port", 3));
    // The order of these two writes fixes the order of the keys that the layout check below
    // expects.
    ASSERT_TRUE(Profile::WriteInt("Sampling Time", "Current", 38));
    ASSERT_TRUE(Profile::WriteString("Sampling Time", "Use display", "  2 SEC"));
    const std::string text = ini.Read();
    EXPECT_NE(text.find("[COMM]\nPort=3\n"), std::string::npos) << text;
    // Numbers are stored bare, while the text with leading blanks is put in quotes. The quotes are
    // not part of the value on reading.
    EXPECT_NE(text.find("[Sampling Time]\nCurrent=38\nUse display=\"  2 SEC\"\n"),
              std::string::npos)
        << text;
    // Read back exactly, blanks included.
    EXPECT_EQ(Profile::GetString("Sampling Time", "Use display", ""), "  2 SEC");
    EXPECT_EQ(Profile::GetInt("Sampling Time", "Current", 20), 38);
}

TEST(Settings, AWriteChangesOneKeyAndKeepsTheRest) {
    // [COMM] stands between two other sections, so damage before or after the changed key would
    // show.
    TempSettings ini("; kept comment\n[Recent File List]\nFile1=/data/a.kvd\n\n[COMM]\nPort=1\n"
                     "Device2=/dev/ttyUSB0\n[Db]\nRef=600\n");
    ASSERT_TRUE(Profile::WriteInt("COMM", "Port", 2));
    const std::string text = ini.Read();
    EXPECT_NE(text.find("; kept comment"), std::string::npos) << text;
    EXPECT_NE(text.find("File1=/data/a.kvd"), std::string::npos) << text;
    EXPECT_NE(text.find("Port=2\nDevice2=/dev/ttyUSB0"), std::string::npos) << text;
    EXPECT_NE(text.find("[Db]\nRef=600"), std::string::npos) << text;
    EXPECT_LT(text.find("[Recent File List]"), text.find("[COMM]"));
}

TEST(Settings, SectionsAndKeysIgnoreCase) {
    TempSettings ini("[comm]\nport=2\n");
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 2);
    ASSERT_TRUE(Profile::WriteInt("COMM", "PORT", 0));
    EXPECT_EQ(Profile::GetInt("comm", "port", 1), 0);
    // The key keeps the spelling it had in the file: writing PORT changes the value of port.
    EXPECT_EQ(ini.Read().find("PORT"), std::string::npos) << "a second key was added";
}

TEST(Settings, IntegerValuesAsWrittenByHand) {
    // Leading blanks and a sign are accepted, and digits count up to the first other character:
    // 40abc gives 40, and 0x10 stops at the x and gives 0. Without digits, or with a number too
    // large for an int, the default 600 is returned.
    struct Case {
        const char* value;
        int expected;
    } cases[] = {
        {"7", 7},     {"  12", 12}, {"-1", -1},           {"+5", 5},   {"40abc", 40},
        {"abc", 600}, {"", 600},    {"99999999999", 600}, {"0x10", 0},
    };
    for (const Case& c : cases) {
        TempSettings ini(std::string("[Db]\nRef=") + c.value + "\n");
        EXPECT_EQ(Profile::GetInt("Db", "Ref", 600), c.expected) << "value '" << c.value << "'";
    }
}

TEST(Settings, EightBitTextPassesUnchanged) {
    TempSettings ini;
    // The byte B5 alone is not valid UTF-8, so any conversion on the way in or out would change
    // the path.
    const std::string path = "/data/\xB5V run.kvd";
    ASSERT_TRUE(Profile::WriteString("Recent File List", "File1", path));
    EXPECT_EQ(Profile::GetString("Recent File List", "File1", ""), path);
}

TEST(Settings, FileLocation) {
    TempSettings ini;
    EXPECT_EQ(Profile::FilePath(), ini.Path());
    // KELO_INI comes first, then XDG_CONFIG_HOME, then .config under HOME. Each variable has to be
    // removed before the next one can show.
    unsetenv("KELO_INI");
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-kelo", 1);
    EXPECT_EQ(Profile::FilePath(), "/tmp/xdg-kelo/kelo.ini");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/bench", 1);
    EXPECT_EQ(Profile::FilePath(), "/home/bench/.config/kelo.ini");
}

TEST(Settings, UnwritableFileIsReportedAndLeavesNothingBehind) {
    TempSettings ini;
    // No folder can be made under /proc, even by root, so the write fails whoever runs the test.
    setenv("KELO_INI", "/proc/kelo-no-such-dir/kelo.ini", 1);
    EXPECT_FALSE(Profile::WriteInt("COMM", "Port", 2));
    // The refused 2 must not be served from memory either: the default comes back.
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 1);
}

namespace {

using namespace std::string_literals;

// Collects what the user is told.
class Told {
public:
    Told() {
        // The sink captures this object's address, so a Told must stay where it was made for as
        // long as the sink is set.
        m_previous = SetMessageSink([this](const std::string& text) { texts.push_back(text); });
    }
    // Puts the earlier sink back, so that no later message is sent to a destroyed object.
    ~Told() { SetMessageSink(m_previous); }
    std::vector<std::string> texts;

private:
    MessageSink m_previous;
};

// The reason brings its own full stop, as in "the disk is full.", because another sentence follows
// it.
std::string NotUpdated(const std::string& path, const std::string& reason) {
    return "The settings file " + path + " could not be updated: " + reason +
           " The choice holds for this run only.";
}

mode_t ModeOf(const std::string& path) {
    // lstat looks at a link itself, where stat would follow it. If it fails, the zeroed structure
    // gives mode 0, which matches no file type.
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode;
}

} // namespace

TEST(Settings, EveryOtherByteOfTheFileStays) {
    // Mixes what a writer that rebuilt the file from parsed keys would lose: a CR LF ending, a
    // byte that is not UTF-8, blank lines, blanks around an equals sign, a line that is no key and
    // a missing final newline.
    const std::string before = "; Pirandel 2 settings, kept by hand\r\n"
                               "[Recent File List]\nFile1=/data/caf\xe9.kvd\n\n\n"
                               "[COMM]\nPort = 1\nDevice2=/dev/ttyUSB0   ; the bench adapter\n"
                               "a line without an equals sign\nUnknown=kept\n\n"
                               "[Db]\nRef=600\n[Sampling Time]\nCurrent=38\n"
                               "Use display=\"  2 SEC\"";
    TempSettings ini(before);
    ASSERT_TRUE(Profile::WriteInt("COMM", "Port", 3));
    std::string expected = before;
    // Only the digit differs within these eight characters; the blanks around the equals sign
    // stay.
    expected.replace(expected.find("Port = 1"), 8, "Port = 3");
    EXPECT_EQ(ini.Read(), expected);

    // A new key goes after its section's last key, the rest as it was.
    ASSERT_TRUE(Profile::WriteString("COMM", "Device1", "/dev/ttyS0"));
    // The match starts at the newline ending "Unknown=kept". One further is the start of the blank
    // line, so the new key lands before it and the gap to [Db] remains.
    expected.insert(expected.find("\n\n[Db]") + 1, "Device1=/dev/ttyS0\n");
    EXPECT_EQ(ini.Read(), expected);
    EXPECT_EQ(Profile::GetString("Sampling Time", "Use display", ""), "  2 SEC");
    EXPECT_EQ(Profile::GetString("Recent File List", "File1", ""), "/data/caf\xe9.kvd");
}

TEST(Settings, TheFirstOfTwoEqualKeysCounts) {
    TempSettings ini("[COMM]\nPort=3\nPORT=2\n[comm]\nPort=0\n");
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 3);
    ASSERT_TRUE(Profile::WriteInt("COMM", "Port", 1));
    // Writing has to pick the same key as reading, the first one. Had a later duplicate been
    // changed, the next read would still return the old value.
    EXPECT_EQ(ini.Read(), "[COMM]\nPort=1\nPORT=2\n[comm]\nPort=0\n");
}

TEST(Settings, AFileWithANulIsReadButNotRewrittenAndTheUserToldOnce) {
    // Zero-filled blocks after a power cut, between the port and the device mapping.
    const std::string before =
        "[COMM]\nPort=0\n"s + std::string(512, '\0') + "\nDevice1=/dev/ttyUSB0\n[Db]\nRef=50\n";
    TempSettings ini(before);
    Told told;
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 0);
    EXPECT_EQ(Profile::GetString("COMM", "Device1", ""), "/dev/ttyUSB0");
    EXPECT_EQ(Profile::GetInt("Db", "Ref", 600), 50);
    EXPECT_TRUE(told.texts.empty()) << "reading says nothing";

    EXPECT_FALSE(Profile::WriteInt("COMM", "Port", 2));
    // A second refusal still returns false but adds no message.
    EXPECT_FALSE(Profile::WriteInt("Db", "Ref", 600));
    EXPECT_EQ(ini.Read(), before);
    EXPECT_EQ(told.texts,
              std::vector<std::string>{NotUpdated(ini.Path(), "it holds a NUL byte in line 3.")});
    // The value it holds already needs no writing, and is no failure.
    EXPECT_TRUE(Profile::WriteInt("Db", "Ref", 50));
}

TEST(Settings, ASectionNeverClosedIsNotRewritten) {
    // The file ends inside a section name. Text appended here would run on from the broken header.
    const std::string before = "[COMM]\nPort=1\n[Sampling Ti";
    TempSettings ini(before);
    Told told;
    EXPECT_FALSE(Profile::WriteInt("Sampling Time", "Current", 38));
    EXPECT_EQ(ini.Read(), before);
    EXPECT_EQ(told.texts, std::vector<std::string>{NotUpdated(
                              ini.Path(), "line 3 opens a section without closing it.")});
}

TEST(Settings, ALinkedFileIsWrittenThroughWithItsMode) {
    TempSettings ini;
    const std::string target = ini.Path() + ".real";
    { std::ofstream(target, std::ios::binary) << "[COMM]\nPort=1\n"; }
    chmod(target.c_str(), 0600);
    // symlink fails if the name is taken, so this relies on a TempSettings without text not having
    // made its file.
    ASSERT_EQ(symlink(target.c_str(), ini.Path().c_str()), 0);
    ASSERT_TRUE(Profile::WriteInt("COMM", "Port", 2));
    // Had the write replaced the name instead of its target, a regular file would stand here.
    EXPECT_TRUE(S_ISLNK(ModeOf(ini.Path())));
    EXPECT_EQ(ini.Read(), "[COMM]\nPort=2\n");
    // The mask drops the file type bits and leaves the permissions to compare.
    EXPECT_EQ(ModeOf(target) & 07777, 0600u);
}

TEST(Settings, AFolderNamedAsTheFileGivesTheDefaultsAndIsToldOnce) {
    TempSettings ini;
    const std::string folder = ini.Path() + ".d";
    std::filesystem::create_directory(folder);
    setenv("KELO_INI", folder.c_str(), 1);
    Told told;
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 1);
    EXPECT_EQ(Profile::GetString("Sampling Time", "Use display", "  1 SEC"), "  1 SEC");
    EXPECT_FALSE(Profile::WriteInt("COMM", "Port", 2));
    // Three calls meet the folder, but only one message appears: the one about reading, with no
    // second one for the refused write.
    EXPECT_EQ(told.texts, std::vector<std::string>{"The settings file " + folder +
                                                   " cannot be read: it is a folder. The "
                                                   "defaults are used."});
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST(Settings, AFullDiskLeavesTheFileAsItWas) {
    SmallDisk disk;
    if (!disk.Ready())
        GTEST_SKIP() << disk.Why();
    TempSettings ini;
    const std::string path = disk.Folder() + "/kelo.ini";
    const std::string before = "[COMM]\nPort=1\nDevice1=/dev/ttyUSB0\n";
    // The file has to be in place before Fill takes the remaining space.
    PutFile(path, before);
    setenv("KELO_INI", path.c_str(), 1);
    disk.Fill();
    Told told;
    EXPECT_FALSE(Profile::WriteString("Sampling Time", "Use display", "  2 SEC"));
    // The new section makes the file longer. Cutting the old file first and then running out of
    // room would have lost the port and the device.
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(told.texts, std::vector<std::string>{NotUpdated(path, "the disk is full.")});
}

TEST(Settings, AValueOfTwoLinesIsNotStored) {
    TempSettings ini("[Recent File List]\nFile1=/a.kvd\n");
    Told told;
    // Stored as it is, this value would spread over three lines, and the next read would find a
    // [COMM] section with Port=3 in it.
    EXPECT_FALSE(Profile::WriteString("Recent File List", "File1", "/data/x\n[COMM]\nPort=3"));
    EXPECT_EQ(ini.Read(), "[Recent File List]\nFile1=/a.kvd\n");
    EXPECT_EQ(told.texts.size(), 1u);
}
