#include "line_writer.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace kelosim;
using namespace std::chrono_literals;

namespace {

// Reads what the pseudo-terminal's far end holds now.
std::string Drain(int fd) {
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    return out;
}

// Reads from the far end until `bytes` have come, or for at most five seconds: the terminal
// layer hands written bytes over on its own time.
std::string DrainAtLeast(int fd, std::size_t bytes) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (out.size() < bytes && std::chrono::steady_clock::now() < deadline) {
        out += Drain(fd);
        if (out.size() < bytes)
            usleep(1000);
    }
    return out + Drain(fd);
}

TEST(LineWriter, PacesBytesAtNinetySixHundredBaud) {
    LineWriter line;
    std::string error;
    ASSERT_TRUE(line.OpenPty("", error)) << error;
    int reader = open(line.Path().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    std::string bytes;
    for (int i = 0; i < 2000; ++i)
        bytes += static_cast<char>('0' + i % 10);
    line.Queue(bytes);
    const auto t0 = LineWriter::Clock::now();
    line.Pump(t0); // the first byte is still on its way
    EXPECT_EQ(line.BytesSent(), 0u);
    line.Pump(t0 + 100ms); // 96 byte times
    EXPECT_EQ(line.BytesSent(), 96u);
    for (auto t = 150ms; t <= 1000ms; t += 50ms)
        line.Pump(t0 + t);
    EXPECT_EQ(line.BytesSent(), 960u);
    EXPECT_EQ(line.DrainTime(t0 + 1000ms) - (t0 + 1000ms) > 1040ms, true);
    EXPECT_EQ(DrainAtLeast(reader, 960), bytes.substr(0, 960));
    EXPECT_EQ(line.BytesDropped(), 0u);

    // After the line falls idle, new bytes start at once instead of bursting out.
    for (auto t = 1050ms; t <= 2200ms; t += 50ms)
        line.Pump(t0 + t);
    EXPECT_EQ(line.PendingBytes(), 0u);
    line.Queue("abc");
    const auto t1 = t0 + 60s;
    line.Pump(t1);
    EXPECT_EQ(line.PendingBytes(), 3u);
    line.Pump(t1 + 2ms);
    EXPECT_EQ(line.PendingBytes(), 2u);
    close(reader);
}

TEST(LineWriter, BytesNobodyReadsAreLostNotQueued) {
    LineWriter line;
    std::string error;
    ASSERT_TRUE(line.OpenPty("", error)) << error;
    const auto t0 = LineWriter::Clock::now();
    line.Queue(std::string(200000, 'x'));
    line.Pump(t0);
    for (auto t = 50ms; t <= 200s; t += 50ms)
        line.Pump(t0 + t);
    EXPECT_EQ(line.BytesSent(), 192000u);
    // The far end holds a few kilobytes at most; the rest of the stream is gone.
    EXPECT_GT(line.BytesDropped(), line.BytesSent() / 2);
    EXPECT_EQ(line.PendingBytes(), 200000u - 192000u);
}

TEST(LineWriter, LinkIsASymlinkThatGoesAway) {
    std::string link = testing::TempDir() + "kelo-line-link";
    unlink(link.c_str());
    {
        LineWriter line;
        std::string error;
        ASSERT_TRUE(line.OpenPty(link, error)) << error;
        char target[256] = {};
        ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_EQ(line.Path(), target);
    }
    EXPECT_NE(access(link.c_str(), F_OK), 0);

    // A real file in the way is left alone.
    std::string file = testing::TempDir() + "kelo-line-file";
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0600));
    LineWriter line;
    std::string error;
    EXPECT_FALSE(line.OpenPty(file, error));
    EXPECT_NE(error.find("not a symlink"), std::string::npos);
    EXPECT_EQ(access(file.c_str(), F_OK), 0);
    unlink(file.c_str());

    EXPECT_FALSE(line.OpenDevice("/nonexistent/tty", error));
    EXPECT_NE(error.find("/nonexistent/tty"), std::string::npos);
}

} // namespace
