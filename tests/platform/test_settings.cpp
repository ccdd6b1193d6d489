/*
 * Runs the Profile functions against real files and checks the bytes, modes and messages they
 * leave. The file is chosen through environment variables, and the message sink and the write seam
 * belong to the whole process, so each test sets them up in objects that live as long as it needs
 * them. Most tests follow one path: put a file in place, read or write through Profile, then
 * compare the file and what the user was told. Failures come from damaged text, odd kinds of file,
 * a full disk and injected write errors.
 */
#include "platform/kelo_settings.h"
#include "platform/message_box.h"
#include "platform/whole_file.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_settings.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

TEST(Settings, MissingFileAndKeysGiveDefaultsAndWriteNothing) {
    TempSettings ini;
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 1);
    EXPECT_EQ(Profile::GetString("Sampling Time", "Use display", "  1 SEC"), "  1 SEC");
    // Asking for a key must not create the file or store the default in it.
    EXPECT_TRUE(ini.Read().empty());
}

TEST(Settings, WritesInTheOldProfileLayout) {
    TempSettings ini;
    ASSERT_TRUE(Profile::WriteInt("COMM", "Port", 3));
    ASSERT_TRUE(Profile::WriteInt("Sampling Time", "Current", 38));
    ASSERT_TRUE(Profile::WriteString("Sampling Time", "Use display", "  2 SEC"));
    const std::string text = ini.Read();
    EXPECT_NE(text.find("[COMM]\nPort=3\n"), std::string::npos) << text;
    // Leading blanks make the value go in quotes, while 38 is stored bare.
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
    // Port directly followed by Device2 shows that the value was replaced in its own line; a key
    // added at the section's end would come after Device2.
    EXPECT_NE(text.find("Port=2\nDevice2=/dev/ttyUSB0"), std::string::npos) << text;
    EXPECT_NE(text.find("[Db]\nRef=600"), std::string::npos) << text;
    EXPECT_LT(text.find("[Recent File List]"), text.find("[COMM]"));
}

TEST(Settings, SectionsAndKeysIgnoreCase) {
    TempSettings ini("[comm]\nport=2\n");
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 2);
    ASSERT_TRUE(Profile::WriteInt("COMM", "PORT", 0));
    EXPECT_EQ(Profile::GetInt("comm", "port", 1), 0);
    // The key is spelled "port" in the file, so finding "PORT" would mean that the write had not
    // recognised it.
    EXPECT_EQ(ini.Read().find("PORT"), std::string::npos) << "a second key was added";
}

// Blanks and one sign may come before the digits, and reading stops at the first other character:
// "40abc" gives 40 and "0x10" gives 0. With no digit at all, or a number too large for an int, the
// caller's default of 600 is returned.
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
    // The byte B5 alone is not valid UTF-8, so any conversion on the way to the file or back would
    // show here.
    const std::string path = "/data/\xB5V run.kvd";
    ASSERT_TRUE(Profile::WriteString("Recent File List", "File1", path));
    EXPECT_EQ(Profile::GetString("Recent File List", "File1", ""), path);
}

// Takes the variables away one by one to show their order: KELO_INI names the file itself, then
// XDG_CONFIG_HOME its folder, and last comes .config under HOME.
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
    // No folder can be created under /proc, not even by root, so the write fails whoever runs the
    // test.
    setenv("KELO_INI", "/proc/kelo-no-such-dir/kelo.ini", 1);
    EXPECT_FALSE(Profile::WriteInt("COMM", "Port", 2));
    // The default comes back, not the 2 of the failed write: a value that could not be stored is
    // not served from memory.
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 1);
}

namespace {

using namespace std::string_literals;

// Collects what the user is told.
class Told {
public:
    // The sink captures this, so the object must stay where it was made and outlive any message
    // sent to it. The earlier sink is kept and put back by the destructor, so nested objects have
    // to end in reverse order.
    Told() {
        m_previous = SetMessageSink([this](const std::string& text) { texts.push_back(text); });
    }
    ~Told() { SetMessageSink(m_previous); }
    std::vector<std::string> texts;

private:
    MessageSink m_previous;
};

// The reason brings its own full stop, as in "the disk is full.", and the last sentence follows
// directly.
std::string NotUpdated(const std::string& path, const std::string& reason) {
    return "The settings file " + path + " could not be updated: " + reason +
           " The choice holds for this run only.";
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    // lstat describes a link itself instead of its target, which the link test relies on. The
    // result holds the file type as well as the permissions, so callers mask it with 07777 to
    // compare the mode. If the call fails, the zeroed struct gives 0.
    lstat(path.c_str(), &st);
    return st.st_mode;
}

} // namespace

TEST(Settings, EveryOtherByteOfTheFileStays) {
    // The text mixes what a rewrite could easily tidy away: one Windows line end among plain ones,
    // a comment, blank lines, a line without an equals sign, an unknown key and a last line with
    // no end.
    const std::string before = "; Pirandel 2 settings, kept by hand\r\n"
                               "[Recent File List]\nFile1=/data/caf\xe9.kvd\n\n\n"
                               "[COMM]\nPort = 1\nDevice2=/dev/ttyUSB0   ; the bench adapter\n"
                               "a line without an equals sign\nUnknown=kept\n\n"
                               "[Db]\nRef=600\n[Sampling Time]\nCurrent=38\n"
                               "Use display=\"  2 SEC\"";
    TempSettings ini(before);
    ASSERT_TRUE(Profile::WriteInt("COMM", "Port", 3));
    std::string expected = before;
    // All eight characters are swapped for eight others, so the blanks around the equals sign have
    // to survive the write.
    expected.replace(expected.find("Port = 1"), 8, "Port = 3");
    EXPECT_EQ(ini.Read(), expected);

    // A new key goes after its section's last key, the rest as it was.
    ASSERT_TRUE(Profile::WriteString("COMM", "Device1", "/dev/ttyS0"));
    // The match starts at the line feed that ends "Unknown=kept"; one further is the start of the
    // blank line, so the new key is expected before that blank line.
    expected.insert(expected.find("\n\n[Db]") + 1, "Device1=/dev/ttyS0\n");
    EXPECT_EQ(ini.Read(), expected);
    EXPECT_EQ(Profile::GetString("Sampling Time", "Use display", ""), "  2 SEC");
    EXPECT_EQ(Profile::GetString("Recent File List", "File1", ""), "/data/caf\xe9.kvd");
}

TEST(Settings, TheFirstOfTwoEqualKeysCounts) {
    TempSettings ini("[COMM]\nPort=3\nPORT=2\n[comm]\nPort=0\n");
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 3);
    // Only the first of the three keys changes. PORT and the second section keep their old values,
    // which are never read while the first key stands.
    ASSERT_TRUE(Profile::WriteInt("COMM", "Port", 1));
    EXPECT_EQ(ini.Read(), "[COMM]\nPort=1\nPORT=2\n[comm]\nPort=0\n");
}

TEST(Settings, AFileWithANulIsReadButNotRewrittenAndTheUserToldOncePerCommand) {
    // Zero-filled blocks after a power cut, between the port and the device mapping.
    const std::string before =
        "[COMM]\nPort=0\n"s + std::string(512, '\0') + "\nDevice1=/dev/ttyUSB0\n[Db]\nRef=50\n";
    TempSettings ini(before);
    Told told;
    EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 0);
    EXPECT_EQ(Profile::GetString("COMM", "Device1", ""), "/dev/ttyUSB0");
    EXPECT_EQ(Profile::GetInt("Db", "Ref", 600), 50);
    EXPECT_TRUE(told.texts.empty()) << "reading says nothing";

    const std::string message = NotUpdated(ini.Path(), "it holds a NUL byte in line 3.");
    {
        // Failed writes made while this object lives are gathered and told once when it is
        // destroyed. It needs a name, since an unnamed temporary would be gone before the first
        // write.
        const Profile::CommandWrites command;
        EXPECT_FALSE(Profile::WriteInt("COMM", "Port", 2));
        EXPECT_FALSE(Profile::WriteInt("Db", "Ref", 600));
        EXPECT_TRUE(told.texts.empty()) << "told as the command ends";
    }
    EXPECT_EQ(told.texts, std::vector<std::string>{message});
    // A later command is told again: its choice too holds for this run only.
    EXPECT_FALSE(Profile::WriteInt("Sampling Time", "Current", 38));
    EXPECT_EQ(told.texts, (std::vector<std::string>{message, message}));
    EXPECT_EQ(ini.Read(), before);
    // The value it holds already needs no writing, and is no failure.
    EXPECT_TRUE(Profile::WriteInt("Db", "Ref", 50));
    EXPECT_EQ(told.texts.size(), 2u);
}

TEST(Settings, ASectionNeverClosedIsNotRewritten) {
    // The cut-off header is the start of the very section to be written. It is neither completed
    // nor followed by a new section; the file stays as it is.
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
    // Mode 0600 differs from what a new file gets under the usual umask, so a target created
    // afresh without its old mode would show.
    chmod(target.c_str(), 0600);
    ASSERT_EQ(symlink(target.c_str(), ini.Path().c_str()), 0);
    ASSERT_TRUE(Profile::WriteInt("COMM", "Port", 2));
    // Had the new file been put in place of the link, this path would now be a regular file and
    // the target would still hold Port=1.
    EXPECT_TRUE(S_ISLNK(ModeOf(ini.Path())));
    EXPECT_EQ(ini.Read(), "[COMM]\nPort=2\n");
    EXPECT_EQ(ModeOf(target) & 07777, 0600u);
}

// Whatever stands where the settings file should be, and cannot be rewritten: the defaults,
// one word when it is read, and one for each command that would write it.
TEST(Settings, AFileThatCannotBeRewrittenIsToldOnceReadAndOncePerCommand) {
    const struct {
        const char* name;
        // The functions return void because ASSERT_EQ, used for the pipe, leaves its function with
        // a plain return.
        std::function<void(const std::string&)> make;
        const char* why;
    } cases[] = {
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); },
         "it is a folder."},
        {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
         "it is not a regular file."},
        {"too large",
         [](const std::string& p) { PutFile(p, "[COMM]\nPort=0\n" + std::string(1 << 20, ';')); },
         "the file is too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempSettings ini;
        // The odd file stands beside the path TempSettings chose, where nothing is created, so it
        // should be the only entry in the folder at the end.
        const std::string path = ini.Path() + ".odd";
        c.make(path);
        setenv("KELO_INI", path.c_str(), 1);
        // Read back as it stands: a pipe would hold a reader up.
        const auto look = [&path] {
            struct stat st {};
            lstat(path.c_str(), &st);
            return std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
                   std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        };
        // Type, mode, size and modification time to the nanosecond are compared later, so even a
        // rewrite with the same bytes would be noticed.
        const std::string before = look();
        Told told;
        // The file that is too large holds Port=0 in its first lines, so the default of 1 shows
        // that it is not read in part.
        EXPECT_EQ(Profile::GetInt("COMM", "Port", 1), 1);
        EXPECT_EQ(Profile::GetString("Sampling Time", "Use display", "  1 SEC"), "  1 SEC");
        const std::string read =
            "The settings file " + path + " cannot be read: " + c.why + " The defaults are used.";
        // Two reads, one message: the second read of the same file stays silent.
        EXPECT_EQ(told.texts, std::vector<std::string>{read});
        // Each round is one command with two failing writes and adds one message, which makes
        // three in all with the one from reading.
        for (int command = 0; command < 2; ++command) {
            const Profile::CommandWrites writes;
            EXPECT_FALSE(Profile::WriteInt("Sampling Time", "Current", 38));
            EXPECT_FALSE(Profile::WriteString("Sampling Time", "Use display", "  2 SEC"));
        }
        EXPECT_EQ(told.texts, (std::vector<std::string>{read, NotUpdated(path, c.why),
                                                        NotUpdated(path, c.why)}));
        // At exit, what the run has said already is not said again.
        {
            const Profile::CommandWrites atExit(Profile::CommandWrites::Tell::UnlessToldThisRun);
            EXPECT_FALSE(Profile::WriteString("Recent File List", "File1", "/data/a.kvd"));
        }
        EXPECT_EQ(told.texts.size(), 3u);
        EXPECT_EQ(look(), before);
        std::error_code ec;
        if (std::filesystem::is_directory(path)) {
            EXPECT_TRUE(std::filesystem::is_empty(path));
        }
        // One entry is the odd file itself; a second would be a temporary that a refused write
        // left in the folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(
                                    std::filesystem::path(path).parent_path(), ec),
                                std::filesystem::directory_iterator()),
                  1)
            << "no temporary left";
    }
}

TEST(Settings, AnExitWriteOnAFileNotToldOfIsToldOnce) {
    SmallDisk disk;
    if (!disk.Ready())
        GTEST_SKIP() << disk.Why();
    TempSettings ini;
    const std::string path = disk.Folder() + "/kelo.ini";
    PutFile(path, "[COMM]\nPort=1\n");
    setenv("KELO_INI", path.c_str(), 1);
    // The disk is filled only after the settings file is on it, since otherwise PutFile would find
    // no room.
    disk.Fill();
    Told told;
    {
        // This mode holds back only what the run has already said. Nothing was told before here,
        // so the two failed writes still give one message.
        const Profile::CommandWrites atExit(Profile::CommandWrites::Tell::UnlessToldThisRun);
        EXPECT_FALSE(Profile::WriteString("Recent File List", "File1", "/data/a.kvd"));
        EXPECT_FALSE(Profile::WriteString("Recent File List", "File2", "/data/b.kvd"));
    }
    EXPECT_EQ(told.texts, std::vector<std::string>{NotUpdated(path, "the disk is full.")});
}

TEST(Settings, AFullDiskLeavesTheFileAsItWas) {
    SmallDisk disk;
    if (!disk.Ready())
        GTEST_SKIP() << disk.Why();
    TempSettings ini;
    const std::string path = disk.Folder() + "/kelo.ini";
    const std::string before = "[COMM]\nPort=1\nDevice1=/dev/ttyUSB0\n";
    PutFile(path, before);
    setenv("KELO_INI", path.c_str(), 1);
    disk.Fill();
    Told told;
    EXPECT_FALSE(Profile::WriteString("Sampling Time", "Use display", "  2 SEC"));
    // Writing straight into the file could have emptied or shortened it before the disk ran out of
    // room; it must still hold its old bytes.
    EXPECT_EQ(FileBytes(path), before);
    EXPECT_EQ(told.texts, std::vector<std::string>{NotUpdated(path, "the disk is full.")});
}

TEST(Settings, AValueOfTwoLinesIsNotStored) {
    TempSettings ini("[Recent File List]\nFile1=/a.kvd\n");
    Told told;
    // Stored as it is, this value would end its line and bring in a second [COMM] section with
    // Port=3.
    EXPECT_FALSE(Profile::WriteString("Recent File List", "File1", "/data/x\n[COMM]\nPort=3"));
    EXPECT_EQ(ini.Read(), "[Recent File List]\nFile1=/a.kvd\n");
    EXPECT_EQ(told.texts.size(), 1u);
}

namespace {

// Every file the settings module writes into, as the write begins: who may read it, and whether
// its bytes hold the secret; the failAt-th write (from 1) fails as on a full disk. A look
// set up while another is there passes each write on to it.
class WriteLook {
public:
    struct Seen {
        std::string file;
        mode_t mode = 0;
        bool secret = false;
    };
    // With failAt left at 0 no write fails, because the count it is compared with is at least 1 by
    // then.
    explicit WriteLook(std::string secret, int failAt = 0)
        : m_secret(std::move(secret)), m_failAt(failAt) {
        // The earlier seam is kept so that it can be called from the new one and put back at the
        // end. The function captures this, so the object must not move, and several looks have to
        // be destroyed in reverse order.
        m_previous =
            SetWholeFileWriteSeam([this](const std::string& file, int fd, std::string_view bytes) {
                struct stat st {};
                // The mode is taken from the open descriptor as the write begins, so it shows who
                // could read the file when the bytes went in, not after a later chmod.
                fstat(fd, &st);
                seen.push_back(
                    {file, st.st_mode & 07777, bytes.find(m_secret) != std::string_view::npos});
                // The earlier look is called even when this one is about to fail the write, so
                // both record the same number of entries. Its answer is passed on unless this look
                // has its own error to give.
                const int before = m_previous ? m_previous(file, fd, bytes) : 0;
                return static_cast<int>(seen.size()) == m_failAt ? ENOSPC : before;
            });
    }
    ~WriteLook() { SetWholeFileWriteSeam(m_previous); }
    std::vector<Seen> seen;

private:
    std::string m_secret;
    int m_failAt;
    WholeFileWriteSeam m_previous;
};

} // namespace

TEST(Settings, ASecretIsNeverInAFileOthersCanRead) {
    TempSettings ini("[COMM]\nPort=1\n");
    chmod(ini.Path().c_str(), 0644);
    WriteLook look("s3cret");
    ASSERT_TRUE(Profile::WriteString("Publish", "User", "bench"));
    EXPECT_EQ(ModeOf(ini.Path()) & 07777, 0644u) << "no secret yet: the mode is kept";
    ASSERT_TRUE(Profile::WriteString("Publish", "Password", "s3cret"));
    EXPECT_EQ(ModeOf(ini.Path()) & 07777, 0600u);
    ASSERT_TRUE(Profile::WriteString("Publish", "Token", "t0ken"));
    ASSERT_TRUE(Profile::WriteInt("COMM", "Port", 2));
    // Emptied again: the file no longer holds it, and stays as private as it became.
    ASSERT_TRUE(Profile::WriteString("Publish", "Password", ""));
    ASSERT_TRUE(Profile::WriteString("Publish", "Token", ""));
    EXPECT_EQ(ModeOf(ini.Path()) & 07777, 0600u);
    // Six writes, in order: User, Password, Token, Port, then Password and Token emptied. Each one
    // carries the whole file, so the password is also in the bytes of the Token and Port writes,
    // entries 1 to 3.
    ASSERT_EQ(look.seen.size(), 6u);
    for (const auto& w : look.seen) {
        SCOPED_TRACE(w.file);
        EXPECT_NE(w.file, ini.Path()) << "written into a temporary beside it";
        if (w.secret) {
            EXPECT_EQ(w.mode & 077, 0u);
        }
    }
    EXPECT_TRUE(look.seen[1].secret && look.seen[2].secret && look.seen[3].secret);
    // Entry 0 comes before any secret and keeps 0644. By entry 4 the password is gone but the
    // token is still there, so the mode has to be 0600.
    EXPECT_EQ(look.seen[0].mode, 0644u);
    EXPECT_EQ(look.seen[4].mode, 0600u) << "a token is a secret too";
}

TEST(Settings, AFileOpenedToOthersByHandIsClosedAgainByTheNextWrite) {
    TempSettings ini("[Publish]\nToken=t0ken\n");
    chmod(ini.Path().c_str(), 0664);
    WriteLook look("t0ken");
    // The key written has nothing to do with the token. The mode depends on what the whole file
    // holds, so this write too must take the others' access away.
    ASSERT_TRUE(Profile::WriteInt("Db", "Ref", 50));
    ASSERT_EQ(look.seen.size(), 1u);
    EXPECT_EQ(look.seen[0].mode, 0600u);
    EXPECT_EQ(ModeOf(ini.Path()) & 07777, 0600u);
}

TEST(Settings, AWriteThatFailsAfterThePasswordsLeavesItPrivate) {
    // The Publish command's writes, the one after the password's failing on a full disk.
    const std::vector<std::pair<const char*, const char*>> keys = {
        {"Broker", "mqtt://127.0.0.1:1883"},      {"User", "bench"},  {"Password", "s3cret"},
        {"Influx", "http://127.0.0.1:1/?db=lab"}, {"Token", "t0ken"},
    };
    // Write 3 is the password's own and write 4 the one after it, Influx. In the first round the
    // password never reaches the file; in the second it does and only Influx is lost.
    for (int failAt : {3, 4}) {
        SCOPED_TRACE(failAt);
        TempSettings ini("[COMM]\nPort=1\n");
        chmod(ini.Path().c_str(), 0644);
        Told told;
        WriteLook look("s3cret", failAt);
        // Made second, so it is the one called first: it passes each write to look and hands back
        // the error that look injects. In the other order look would decide alone and tokenLook
        // would see the same writes through it.
        WriteLook tokenLook("t0ken");
        {
            const Profile::CommandWrites command;
            for (const auto& [key, value] : keys)
                Profile::WriteString("Publish", key, value);
        }
        EXPECT_EQ(told.texts,
                  std::vector<std::string>{NotUpdated(ini.Path(), "the disk is full.")});
        const std::string text = ini.Read();
        // The failed write left the file as it was, and the token's made it private.
        EXPECT_EQ(text.find("Password=s3cret") != std::string::npos, failAt != 3) << text;
        EXPECT_NE(text.find("Token=t0ken"), std::string::npos) << text;
        EXPECT_EQ(ModeOf(ini.Path()) & 07777, 0600u);
        ASSERT_EQ(look.seen.size(), tokenLook.seen.size());
        for (std::size_t i = 0; i < look.seen.size(); ++i) {
            // Entry i is the same write in both looks, so it is enough for either secret to be in
            // its bytes for the mode to matter.
            if (look.seen[i].secret || tokenLook.seen[i].secret) {
                EXPECT_EQ(look.seen[i].mode & 077, 0u) << i;
            }
        }
        // All five writes were tried, so one that fails does not stop those after it in the same
        // command.
        EXPECT_EQ(look.seen.size(), 5u);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(
                                    std::filesystem::path(ini.Path()).parent_path()),
                                std::filesystem::directory_iterator()),
                  1)
            << "no temporary left";
    }
}
