// The secret file is read through the safe reader: what is not a regular file is refused
// with its name, at once, and a pipe keeps what was put in it.
#include "publish/secret_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds what one call of the reader leaves behind, so a check can look at the return value and all
// three strings together.
struct Outcome {
    bool read = false;
    std::string secret, error, warning;
};

Outcome Read(const std::string& path) {
    Outcome o;
    // The secret starts non-empty, so the later check for an empty string shows that a refusal
    // clears what the caller passed in, not merely that nothing was written.
    o.secret = "stale";
    o.read = ReadSecretFile(path, o.secret, o.error, o.warning);
    return o;
}

class SecretFileKind : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }
    QTemporaryDir m_dir;
};

TEST_F(SecretFileKind, WhatIsNotARegularFileIsRefusedWithItsName) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = Path("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    // The link's own path is what the error text is searched for, so the message has to name the
    // path the caller gave.
    const std::string linked = Path("link-to-fifo");
    ASSERT_EQ(symlink(fifo.c_str(), linked.c_str()), 0);
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {fifo, "is not a regular file"},
        {linked, "is not a regular file"},
        {folder, "is a folder, not a regular file"},
        {"/dev/null", "is not a regular file"},
        {Path("none"), "cannot read"},
    };
    for (const auto& c : cases) {
        // A pipe with no writer holds a blocking open for ever; the reader must not wait.
        auto pending = std::async(std::launch::async, Read, c.path);
        const bool answered =
            pending.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        if (!answered) {
            // A non-blocking open for writing succeeds only while some reader has the pipe open,
            // and otherwise returns -1. Opening and closing it therefore frees a stuck reader.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK); // lets it go
            if (writer >= 0)
                close(writer);
        }
        // This check must follow the release above. A failed ASSERT returns from the test, and the
        // destructor of a future from std::async waits for its thread, so a reader still stuck
        // would hang the whole run.
        ASSERT_TRUE(answered) << c.path << " blocked";
        const Outcome o = pending.get();
        EXPECT_FALSE(o.read) << c.path;
        EXPECT_TRUE(o.secret.empty()) << c.path;
        EXPECT_NE(o.error.find(c.path), std::string::npos) << o.error;
        EXPECT_NE(o.error.find(c.says), std::string::npos) << o.error;
    }
}

TEST_F(SecretFileKind, APipeWithASecretInItIsRefusedAndKeepsIt) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // This descriptor must stay open until the bytes are read back, since a pipe drops its
    // contents when its last descriptor closes.
    const int end = open(fifo.c_str(), O_RDWR | O_NONBLOCK); // both ends, so it holds bytes
    ASSERT_GE(end, 0);
    ASSERT_EQ(write(end, "s3cret\n", 7), 7);
    const Outcome o = Read(fifo);
    EXPECT_FALSE(o.read);
    EXPECT_NE(o.error.find("is not a regular file"), std::string::npos) << o.error;
    EXPECT_EQ(o.error.find("s3cret"), std::string::npos) << o.error;
    char back[16] = {};
    // Seven bytes back means none were consumed. With O_NONBLOCK an emptied pipe gives -1 here
    // instead of a hang, and the zeroed buffer ends the string for the next check.
    EXPECT_EQ(read(end, back, sizeof back), 7);
    EXPECT_STREQ(back, "s3cret\n");
    close(end);
}

TEST_F(SecretFileKind, ALinkToASecretIsReadAndItsTargetsModeChecked) {
    const std::string target = Path("token");
    {
        const int fd = open(target.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, "t0ken\n", 6), 6);
        close(fd);
    }
    // The mode given to open is cut down by the umask: under 077 the file would be created 0600
    // and the warning expected below would not fit. chmod ignores the umask.
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    const std::string linked = Path("link");
    ASSERT_EQ(symlink(target.c_str(), linked.c_str()), 0);
    Outcome o = Read(linked);
    ASSERT_TRUE(o.read) << o.error;
    // Six bytes were written and five are expected, because the newline at the end is not part of
    // the secret.
    EXPECT_EQ(o.secret, "t0ken");
    EXPECT_NE(o.warning.find("chmod 600"), std::string::npos);
    // Only the target's mode changes, and the second read goes through the same link, so the
    // warning has to follow the target.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    o = Read(linked);
    ASSERT_TRUE(o.read) << o.error;
    EXPECT_TRUE(o.warning.empty()) << o.warning;
}

} // namespace
