#include "platform/kelo_settings.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(Settings, MissingFileAndKeysGiveDefaultsAndWriteNothing) {
    TempSettings ini;
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 1);
    EXPECT_EQ(Profile::GetString("Sampling Time", "Use display", "  1 SEC"), "  1 SEC");
    EXPECT_TRUE(ini.Read().empty());
}

TEST(Settings, WritesInTheOldProfileLayout) {
    TempSettings ini;
    ASSERT_TRUE(Profile::WriteInt("COMM", "Port", 3));
    ASSERT_TRUE(Profile::WriteInt("Sampling Time", "Current", 38));
    ASSERT_TRUE(Profile::WriteString("Sampling Time", "Use display", "  2 SEC"));
    const std::string text = ini.Read();
    EXPECT_NE(text.find("[COMM]\nPort=3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[Sampling Time]\nCurrent=38\nUse display=\"  2 SEC\"\n"),
              std::string::npos)
        << text;
    // Read back exactly, blanks included.
    EXPECT_EQ(Profile::GetString("Sampling Time", "Use display", ""), "  2 SEC");
    EXPECT_EQ(Profile::GetInt("Sampling Time", "Current", 20), 38);
}

TEST(Settings, AWriteChangesOneKeyAndKeepsTheRest) {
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
    EXPECT_EQ(ini.Read().find("PORT"), std::string::npos) << "a second key was added";
}

TEST(Settings, IntegerValuesAsWrittenByHand) {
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
    const std::string path = "/data/\xB5V run.kvd";
    ASSERT_TRUE(Profile::WriteString("Recent File List", "File1", path));
    EXPECT_EQ(Profile::GetString("Recent File List", "File1", ""), path);
}

TEST(Settings, FileLocation) {
    TempSettings ini;
    EXPECT_EQ(Profile::FilePath(), ini.Path());
    unsetenv("KELO_INI");
    setenv("XDG_CONFIG_HOME", "/tmp/xdg-kelo", 1);
    EXPECT_EQ(Profile::FilePath(), "/tmp/xdg-kelo/kelo.ini");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/bench", 1);
    EXPECT_EQ(Profile::FilePath(), "/home/bench/.config/kelo.ini");
}

TEST(Settings, UnwritableFileIsReportedAndLeavesNothingBehind) {
    TempSettings ini;
    setenv("KELO_INI", "/proc/kelo-no-such-dir/kelo.ini", 1);
    EXPECT_FALSE(Profile::WriteInt("COMM", "Port", 2));
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 1);
}
