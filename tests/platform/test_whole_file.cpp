// Whole-file reading and the one safe writer, on real files, a real full disk and real
// devices.
#include "platform/whole_file.h"
#include "tests/support/small_disk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

class FileIo : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelo-files-XXXXXX";
        m_dir = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The folder's entries, to see that no temporary was left behind.
    static std::size_t Entries(const std::string& dir) {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir))
            ++n;
        return n;
    }
    static mode_t Mode(const std::string& path) {
        struct stat st {};
        lstat(path.c_str(), &st);
        return st.st_mode;
    }

    std::string m_dir;
};

std::string OldLog() {
    std::string bytes;
    for (int i = 0; i < 40; ++i)
        bytes += std::string(67, static_cast<char>('a' + i % 26)) + "\n";
    return bytes; // 2720 bytes
}

TEST_F(FileIo, WholeFilesRoundTripByteForByte) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    std::string error;
    const std::string path = m_dir + "/all bytes.kvd";
    ASSERT_TRUE(WriteWholeFile(path, bytes, error)) << error;
    std::string back;
    ASSERT_TRUE(ReadWholeFile(path, back, error)) << error;
    EXPECT_EQ(back, bytes);
    // Writing again replaces the file, it does not add to it.
    ASSERT_TRUE(WriteWholeFile(path, "short", error));
    ASSERT_TRUE(ReadWholeFile(path, back, error));
    EXPECT_EQ(back, "short");
    EXPECT_EQ(Entries(m_dir), 1u);
}

TEST_F(FileIo, ANameNearTheSystemsLimitIsWritten) {
    const std::string path = m_dir + "/" + std::string(251, 'n') + ".kvd";
    std::string error;
    ASSERT_TRUE(WriteWholeFile(path, "bytes", error)) << error;
    EXPECT_EQ(FileBytes(path), "bytes");
    EXPECT_EQ(Entries(m_dir), 1u);
}

TEST_F(FileIo, FailuresSayWhyAndLeaveWhatWasThere) {
    std::string error;
    std::string bytes = "untouched";
    EXPECT_FALSE(ReadWholeFile(m_dir + "/missing.kvd", bytes, error));
    EXPECT_EQ(error, "No such file or folder.");
    EXPECT_EQ(bytes, "untouched");

    error.clear();
    EXPECT_FALSE(WriteWholeFile(m_dir + "/no/such/folder/x.kvd", "data", error));
    EXPECT_EQ(error, "No such file or folder.");

    // A file that cannot be replaced keeps its bytes.
    std::string before;
    ASSERT_TRUE(ReadWholeFile("/proc/version", before, error));
    EXPECT_FALSE(WriteWholeFile("/proc/version", "new bytes", error));
    std::string after;
    ASSERT_TRUE(ReadWholeFile("/proc/version", after, error));
    EXPECT_EQ(after, before);
}

TEST_F(FileIo, AFullDiskFailsAndKeepsTheOldFile) {
    SmallDisk disk;
    if (!disk.Ready())
        GTEST_SKIP() << disk.Why();
    const std::string path = disk.Folder() + "/run.kvd";
    PutFile(path, OldLog());
    chmod(path.c_str(), 0640);
    disk.Fill();
    const std::size_t entries = Entries(disk.Folder());

    // A log of 12 lines, small enough to sit in a write buffer until the file is closed: the
    // old file stays byte for byte, with its mode.
    std::string error;
    EXPECT_FALSE(WriteWholeFile(path, std::string(816, 'n'), error));
    EXPECT_EQ(error, "The disk is full.");
    EXPECT_EQ(FileBytes(path), OldLog());
    EXPECT_EQ(Mode(path) & 07777, 0640u);
    EXPECT_EQ(Entries(disk.Folder()), entries) << "a temporary was left behind";

    // One page free: a new file would stop at 4096 bytes, inside a record. None is made.
    disk.FreeOnePage();
    error.clear();
    EXPECT_FALSE(WriteWholeFile(disk.Folder() + "/new.kvd", std::string(6800, 'r'), error));
    EXPECT_EQ(error, "The disk is full.");
    EXPECT_EQ(FileBytes(disk.Folder() + "/new.kvd"), "<missing>");
    EXPECT_EQ(Entries(disk.Folder()), entries - 1);

    // What fits is written.
    EXPECT_TRUE(WriteWholeFile(disk.Folder() + "/new.kvd", std::string(680, 'r'), error));
    EXPECT_EQ(FileBytes(disk.Folder() + "/new.kvd"), std::string(680, 'r'));
}

TEST_F(FileIo, DevicesAreWrittenAsWhatTheyAre) {
    std::string error;
    EXPECT_FALSE(WriteWholeFile("/dev/full", OldLog(), error));
    EXPECT_EQ(error, "The disk is full.");
    EXPECT_TRUE(S_ISCHR(Mode("/dev/full"))) << "/dev/full was replaced";

    // Through a link the same: the device, never a file in its place.
    const std::string link = m_dir + "/to-full";
    ASSERT_EQ(symlink("/dev/full", link.c_str()), 0);
    EXPECT_FALSE(WriteWholeFile(link, "x", error));
    EXPECT_TRUE(S_ISLNK(Mode(link)));

    EXPECT_TRUE(WriteWholeFile("/dev/null", OldLog(), error)) << error;
    EXPECT_TRUE(S_ISCHR(Mode("/dev/null")));
}

TEST_F(FileIo, WhatIsNoRegularFileOrMayNotChangeIsRefused) {
    const std::string fifo = m_dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string readOnly = m_dir + "/kept.kvd";
    PutFile(readOnly, "old bytes");
    chmod(readOnly.c_str(), 0444);
    std::filesystem::create_directory(m_dir + "/folder.kvd");

    std::string error;
    EXPECT_FALSE(WriteWholeFile(fifo, "data", error));
    EXPECT_EQ(error, "It is not a regular file.");
    EXPECT_TRUE(S_ISFIFO(Mode(fifo)));
    // Reading it neither waits for a writer nor takes it for a file.
    std::string bytes;
    EXPECT_FALSE(ReadWholeFile(fifo, bytes, error));
    EXPECT_EQ(error, "It is not a regular file.");

    // Read-only even for root, who could write it.
    EXPECT_FALSE(WriteWholeFile(readOnly, "new", error));
    EXPECT_EQ(error, "The file is read-only.");
    EXPECT_EQ(FileBytes(readOnly), "old bytes");

    EXPECT_FALSE(WriteWholeFile(m_dir + "/folder.kvd", "data", error));
    EXPECT_EQ(error, "It is a folder.");
    EXPECT_FALSE(ReadWholeFile(m_dir + "/folder.kvd", bytes, error));
    EXPECT_EQ(error, "It is a folder.");
    EXPECT_EQ(Entries(m_dir), 3u);
}

TEST_F(FileIo, ALinkIsWrittenThroughAndTheModeKept) {
    const std::string target = m_dir + "/real.ini";
    PutFile(target, "old");
    chmod(target.c_str(), 0600);
    std::filesystem::create_directory(m_dir + "/links");
    // A relative link, from another folder.
    const std::string link = m_dir + "/links/kelo.ini";
    ASSERT_EQ(symlink("../real.ini", link.c_str()), 0);
    std::string error;
    ASSERT_TRUE(WriteWholeFile(link, "new text", error)) << error;
    EXPECT_TRUE(S_ISLNK(Mode(link)));
    EXPECT_EQ(FileBytes(target), "new text");
    EXPECT_EQ(Mode(target) & 07777, 0600u);
    EXPECT_EQ(Entries(m_dir), 2u);

    // A link to a file not there yet makes the file.
    const std::string dangling = m_dir + "/links/later.ini";
    ASSERT_EQ(symlink("../later-target.ini", dangling.c_str()), 0);
    ASSERT_TRUE(WriteWholeFile(dangling, "made", error)) << error;
    EXPECT_TRUE(S_ISLNK(Mode(dangling)));
    EXPECT_EQ(FileBytes(m_dir + "/later-target.ini"), "made");
}

// A file large enough to be read by several threads comes back byte for byte, and the watch
// is handed every byte once it is read, in stretches that start at whole grains.
TEST_F(FileIo, ALargeFileIsReadWholeAndEveryStretchLookedAt) {
    const auto expected = [](std::size_t i) { return static_cast<char>(i * 131 + i / 4093); };
    for (const std::size_t size : {std::size_t(40 << 20) + 37, std::size_t(3000)}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = expected(i);
        const std::string path = m_dir + "/large.kvd";
        PutFile(path, bytes);

        std::string buffer;
        const char* first = nullptr; // the buffer as the watch sees it
        const auto resize = [&](std::size_t n) {
            buffer.resize(n);
            first = buffer.data();
            return buffer.data();
        };
        std::mutex mutex;
        std::vector<std::pair<std::size_t, std::size_t>> stretches;
        std::atomic<std::size_t> wrong{0};
        const ReadWatch watch{68, [&](const char* from, std::size_t length) {
                                  const auto at = static_cast<std::size_t>(from - first);
                                  for (std::size_t i = 0; i < length; ++i)
                                      wrong += from[i] != expected(at + i);
                                  const std::lock_guard<std::mutex> lock(mutex);
                                  stretches.emplace_back(at, length);
                              }};
        std::size_t read = 0;
        std::string error;
        ASSERT_TRUE(ReadWholeFileInto(path, resize, read, error,
                                      std::numeric_limits<std::size_t>::max(), &watch))
            << error;
        ASSERT_EQ(read, size);
        EXPECT_TRUE(std::string_view(buffer.data(), read) == bytes);
        EXPECT_EQ(wrong, 0u);
        std::sort(stretches.begin(), stretches.end());
        std::size_t covered = 0;
        for (const auto& [at, length] : stretches) {
            EXPECT_EQ(at % 68, 0u) << at;
            EXPECT_LE(at, covered) << "a gap before " << at;
            covered = std::max(covered, at + length);
        }
        EXPECT_EQ(covered, size);
    }
}

TEST_F(FileIo, TooLargeIsRefusedOnReading) {
    PutFile(m_dir + "/big", std::string(5000, 'b'));
    std::string bytes = "kept", error;
    EXPECT_FALSE(ReadWholeFile(m_dir + "/big", bytes, error, 4096));
    EXPECT_EQ(error, "The file is too large.");
    EXPECT_EQ(bytes, "kept");
    EXPECT_TRUE(ReadWholeFile(m_dir + "/big", bytes, error, 5000));
    EXPECT_EQ(bytes.size(), 5000u);
}

// A folder where the user may not make a file, holding a file the user may write: the file is
// written in place, and on a full disk refused before a byte of it changes. Run as a user
// without root's privileges in a child process.
TEST_F(FileIo, InPlaceWhereNoTemporaryCanBeMade) {
    SmallDisk disk;
    if (!disk.Ready())
        GTEST_SKIP() << disk.Why();
    constexpr uid_t kNobody = 65534;
    const std::string path = disk.Folder() + "/kept.kvd";
    PutFile(path, OldLog());
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    chmod(disk.Folder().c_str(), 0755);

    auto asNobody = [&](const std::string& bytes) {
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(3);
            std::string error;
            const bool ok = WriteWholeFile(path, bytes, error);
            _exit(ok ? 0 : error == "The disk is full." ? 1 : 2);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    EXPECT_EQ(asNobody("shorter"), 0);
    EXPECT_EQ(FileBytes(path), "shorter");
    EXPECT_EQ(Entries(disk.Folder()), 1u);

    PutFile(path, OldLog());
    disk.Fill();
    EXPECT_EQ(asNobody(std::string(30000, 'n')), 1);
    EXPECT_EQ(FileBytes(path), OldLog());
}

// Whatever mode the file had, a private one is its owner's from the first byte that goes into
// it: seen at the write itself, not only afterwards.
TEST_F(FileIo, APrivateFileIsItsOwnersFromItsFirstByte) {
    const struct {
        int old; // -1: no file yet
        mode_t after;
    } cases[] = {{-1, 0600}, {0644, 0600}, {0666, 0600}, {0640, 0600}, {0600, 0600}, {0700, 0700}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old);
        const std::string path = m_dir + "/secret.ini";
        std::filesystem::remove(path);
        if (c.old >= 0) {
            PutFile(path, "old");
            chmod(path.c_str(), static_cast<mode_t>(c.old));
        }
        std::vector<mode_t> modes;
        const WholeFileWriteSeam previous =
            SetWholeFileWriteSeam([&](const std::string&, int fd, std::string_view) {
                struct stat st {};
                fstat(fd, &st);
                modes.push_back(st.st_mode & 07777);
                return 0;
            });
        std::string error;
        const bool ok = WriteWholeFile(path, "Password=s3cret\n", error, FileAccess::Private);
        SetWholeFileWriteSeam(previous);
        ASSERT_TRUE(ok) << error;
        EXPECT_EQ(modes, std::vector<mode_t>{c.after});
        EXPECT_EQ(Mode(path) & 07777, c.after);
        EXPECT_EQ(FileBytes(path), "Password=s3cret\n");
        EXPECT_EQ(Entries(m_dir), 1u);
    }
}

TEST_F(FileIo, APrivateFileWrittenInPlaceIsClosedToOthersFirst) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to write as another user";
    constexpr uid_t kNobody = 65534;
    // A folder the user may not add to, holding the user's own file.
    chmod(m_dir.c_str(), 0755);
    const std::string path = m_dir + "/kelo.ini";
    PutFile(path, "[COMM]\nPort=1\n");
    chmod(path.c_str(), 0644);
    ASSERT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0)
            _exit(3);
        int seenMode = -1;
        SetWholeFileWriteSeam([&](const std::string&, int fd, std::string_view) {
            struct stat st {};
            fstat(fd, &st);
            seenMode = static_cast<int>(st.st_mode & 07777);
            return 0;
        });
        std::string error;
        const bool ok =
            WriteWholeFile(path, "[Publish]\nPassword=s3cret\n", error, FileAccess::Private);
        _exit(!ok ? 1 : seenMode == 0600 ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not written, 2: open to others while written";
    EXPECT_EQ(FileBytes(path), "[Publish]\nPassword=s3cret\n");
    EXPECT_EQ(Mode(path) & 07777, 0600u);
    EXPECT_EQ(Entries(m_dir), 1u);
}

} // namespace
