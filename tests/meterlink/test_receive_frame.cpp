/*
 * Sends byte streams down a pseudo-terminal to the fixture's m_link and checks what a poll hands
 * over: the result code, the frame in m_strFrame, the bytes kept for later in m_nRxLength and the
 * sample flag m_bSampleDue. Some tests call ReceiveFrame directly with a countdown they set
 * themselves, others go through Tick, which counts down first. Leftover bytes, the last frame and
 * the countdown carry over from one poll to the next, so the order of sends and polls is part of
 * each test. The later tests let a backlog build up while nobody polls and check that the newest
 * reading or a dump survives it.
 */
#include "tests/meterlink/link_fixture.h"
#include "tests/support/frames.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The value text is six characters long, which gives a frame of 26 bytes. The lengths 26 and 10 in
// the scenarios, and the cuts with substr, rest on that.
const std::string kF1 = MakeFrame('B', " 1.111");
const std::string kF2 = MakeFrame('B', " 2.222");
const std::string kF3 = MakeFrame('B', " 3.333");

// Builds a dump: STX, Z, then filler that depends on the position alone, so Dump(600) equals the
// first 600 bytes of Dump(1024) and a dump can be sent in slices. The filler runs from 0x30 to
// 0x6F and so never holds a second STX that could pass for the start of a frame.
std::string Dump(std::size_t length) {
    std::string d("\x02Z");
    for (std::size_t i = 2; i < length; ++i)
        d += static_cast<char>(0x30 + i % 64);
    return d;
}

// One poll of a scenario: what arrives before it, the countdown it sees, what it must give.
struct Poll {
    // Left empty, nothing is sent and the poll meets a silent line.
    std::string bytes;
    int countdownBefore; // after the tick's decrement
    int result;
    std::uint32_t rxLength;
    // A shorter text is compared over its own length, which is how "\x02Z" stands for a dump.
    std::string frame; // first 26 characters of m_strFrame afterwards
    std::int32_t due;
};

struct Scenario {
    const char* name;
    std::vector<Poll> polls;
};

// Polls of one scenario share one link. In "two frames", 52 bytes arrive, kF1 is handed over and
// 26 bytes stay; a silent poll gives RECV_NONE and leaves them there; one more STX releases kF2
// and is itself the 1 byte kept. In "dump accumulates", 600 and then 999 bytes give RECV_NONE, and
// the last 25 bring 1024, past the 1000 needed, after which nothing is kept.
const Scenario kScenarios[] = {
    {"no STX: everything dropped", {{"garbage\r\n", 0, RECV_READY, 0, "", 0}}},
    {"noise after a frame still lets a due sample take that frame",
     {{kF1, 3, RECV_READY, 0, kF1, 0}, {"garbage\r\n", 0, RECV_READY, 0, kF1, 1}}},
    {"garbage then a frame in one read", {{"\x7f\x13junk" + kF1, 0, RECV_READY, 0, kF1, 1}}},
    {"noise ending in Z is no dump", {{"xZ" + kF1, 0, RECV_READY, 0, kF1, 1}}},
    {"two frames: the second waits for the next bytes",
     {{kF1 + kF2, 0, RECV_READY, 26, kF1, 1},
      {"", 5, RECV_NONE, 26, kF1, 0},
      {"\x02", 5, RECV_READY, 1, kF2, 0}}},
    {"three frames: the backlog is dropped", {{kF1 + kF2 + kF3, 0, RECV_READY, 0, kF1, 1}}},
    {"partial frame, countdown not run out", {{kF1.substr(0, 10), 3, RECV_READY, 10, "", 0}}},
    {"partial frame before any whole one waits for its end",
     {{kF1.substr(0, 10), 0, RECV_READY, 10, "", 0}, {kF1.substr(10), 0, RECV_READY, 0, kF1, 1}}},
    {"partial frame, countdown run out",
     {{kF1, 3, RECV_READY, 0, kF1, 0}, {kF2.substr(0, 10), 0, RECV_READY, 10, kF1, 1}}},
    {"after a quiet spell a partial frame waits for its end",
     {{kF1, 0, RECV_READY, 0, kF1, 1},
      {"", 0, RECV_NONE, 0, kF1, 0},
      {kF2.substr(0, 10), 0, RECV_READY, 10, kF1, 0},
      {kF2.substr(10), 0, RECV_READY, 0, kF2, 1}}},
    {"partial then the rest",
     {{kF1.substr(0, 10), 3, RECV_READY, 10, "", 0}, {kF1.substr(10), 2, RECV_READY, 0, kF1, 0}}},
    {"dump accumulates to 1000 bytes",
     {{Dump(600), 0, RECV_NONE, 600, "", 0},
      {Dump(1024).substr(600, 399), 0, RECV_NONE, 999, "", 0},
      {Dump(1024).substr(999), 0, RECV_READY, 0, "\x02Z", 1}}},
    {"dump after garbage waits a poll", {{"xx" + Dump(500), 0, RECV_NONE, 500, "", 0}}},
    {"a dump inside the backlog is kept from its start",
     {{kF1 + kF2 + kF3 + Dump(48), 0, RECV_READY, 48, kF1, 1},
      {Dump(1024).substr(48, 952), 0, RECV_READY, 0, "\x02Z", 1}}},
    {"dump right behind a kept frame is not thrown away with the backlog",
     {{kF1 + kF2, 0, RECV_READY, 26, kF1, 1},
      {Dump(48), 5, RECV_READY, 48, kF2, 0},
      {Dump(1024).substr(48, 952), 0, RECV_READY, 0, "\x02Z", 1}}},
};

// LinkTest is already a test fixture, as TEST_F uses it, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second testing::Test base.
class ReceiveFrameScenario : public LinkTest, public testing::WithParamInterface<Scenario> {};

TEST_P(ReceiveFrameScenario, Polls) {
    int step = 0;
    for (const Poll& p : GetParam().polls) {
        SCOPED_TRACE("poll " + std::to_string(step++));
        if (!p.bytes.empty())
            Send(p.bytes);
        // Cleared so that a 1 after the call can only come from this poll.
        m_link.m_bSampleDue = 0;
        // Set directly because ReceiveFrame is called without Tick, which would have taken one off
        // first.
        m_link.m_nSampleCountdown = p.countdownBefore;
        EXPECT_EQ(m_link.ReceiveFrame(), p.result);
        EXPECT_EQ(m_link.m_nRxLength, p.rxLength);
        // The inner cut takes 26 characters or none, the outer one the length of the expected
        // text. With an empty expectation both sides are empty and this passes whatever m_strFrame
        // holds, hence the separate check below.
        EXPECT_EQ(m_link.m_strFrame.substr(0, p.frame.empty() ? 0 : 26).substr(0, p.frame.size()),
                  p.frame);
        if (p.frame.empty() && p.result != RECV_NONE) {
            EXPECT_TRUE(m_link.m_strFrame.empty()) << "no frame was handed over yet";
        }
        EXPECT_EQ(m_link.m_bSampleDue, p.due);
        if (p.due) {
            EXPECT_EQ(m_link.m_nSampleCountdown, m_link.m_nReloadTicks) << "reloaded";
        }
    }
}

// Test names may hold no blanks or punctuation, so "partial then the rest" becomes
// partial_then_the_rest. Two scenario names that differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Table, ReceiveFrameScenario, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c; ++c)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

TEST_F(LinkTest, DumpFrameLandsInTheDumpArea) {
    const std::string dump = Dump(1024);
    Send(dump.substr(0, 990));
    EXPECT_EQ(Tick(), RECV_NONE);
    Send(dump.substr(990));
    // At 7 an ordinary frame would not be due, so the flag checked below must come from the dump
    // itself.
    m_link.m_nSampleCountdown = 7;
    ASSERT_EQ(m_link.ReceiveFrame(), RECV_READY);
    // A dump is complete from 1000 bytes on, but what arrived with its end, here up to 1024, is
    // stored as well.
    EXPECT_EQ(std::string(m_link.m_dumpArea.data(), 1024), dump);
    EXPECT_EQ(m_link.m_strFrame.substr(0, 2), "\x02Z");
    EXPECT_EQ(m_link.m_bSampleDue, 1) << "a dump is always due";
    EXPECT_EQ(m_link.m_nRxLength, 0u);
}

TEST_F(LinkTest, StaleZBehindTheValidBytesIsNoDump) {
    // What a dump leaves behind the valid bytes must not make the next byte look like one.
    Send(Dump(1024).substr(0, 1000));
    // Takes the dump and leaves no valid bytes, so the STX sent next is again the first byte, with
    // the dump's Z possibly still lying behind it.
    ASSERT_EQ(Tick(), RECV_READY);
    Send("\x02");
    m_link.m_nSampleCountdown = 3;
    EXPECT_EQ(m_link.ReceiveFrame(), RECV_READY);
    // Completes the 26 bytes. Had the lone STX been taken for a dump, this poll would still be
    // collecting and give RECV_NONE.
    Send(kF1.substr(1));
    EXPECT_EQ(m_link.ReceiveFrame(), RECV_READY);
    EXPECT_EQ(m_link.m_strFrame.substr(0, 26), kF1);
}

TEST_F(LinkTest, BytesBetweenPollsWakeNobody) {
    // A line delivers a few bytes at a time; the program should pay for one read a tick, not a
    // wakeup for every chunk.
    int readyReads = 0;
    QObject::connect(m_link.m_hComm.get(), &QIODevice::readyRead, [&] { ++readyReads; });
    int wakeups = 0;
    auto counter = QObject::connect(QAbstractEventDispatcher::instance(),
                                    &QAbstractEventDispatcher::awake, [&] { ++wakeups; });
    const std::string frames = kF1 + kF2 + kF3;
    // The writer needs its own thread because this one sits in the event loop. 78 bytes at 3 ms
    // apart take at least 234 ms, which normally fits in the loop's 400 ms.
    std::thread meter([&] {
        for (char byte : frames) {
            m_pty->Write(std::string(1, byte));
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
    meter.join();
    QObject::disconnect(counter);
    ASSERT_TRUE(WaitForBytes(m_link, frames.size()));
    EXPECT_EQ(readyReads, 0);
    // The quit timer wakes the loop too, so the limit is not zero, but it is far below the 78
    // writes.
    EXPECT_LT(wakeups, 10) << "woken for the chunks between polls";
    EXPECT_EQ(m_link.m_hComm->bytesAvailable(), 0) << "the bytes wait in the line, not in the port";
    m_link.m_nSampleCountdown = 0;
    ASSERT_EQ(m_link.ReceiveFrame(), RECV_READY);
    EXPECT_EQ(m_link.m_strFrame.substr(0, 26), kF1);
    EXPECT_EQ(m_link.BytesQueued(), 0u) << "one poll reads all that waits";
}

TEST_F(LinkTest, NoPortIndexLeavesThePortAlone) {
    Send(kF1);
    m_link.m_nPortIndex = -1;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Tick(), RECV_NO_PORT);
    // The frame must still be queued after three ticks: without a port index nothing is read, not
    // even to throw it away.
    EXPECT_EQ(m_link.BytesQueued(), 26u);
    EXPECT_EQ(m_link.m_bSampleDue, 0);
}

// A countdown long run out does nothing while the line is silent: ReceiveFrame neither raises the
// flag nor reloads, so the sample stays pending for the first bytes that come.
TEST_F(LinkTest, NothingWaitingIgnoresTheCountdown) {
    m_link.m_nSampleCountdown = -50;
    EXPECT_EQ(m_link.ReceiveFrame(), RECV_NONE);
    EXPECT_EQ(m_link.m_bSampleDue, 0);
    EXPECT_EQ(m_link.m_nSampleCountdown, -50);
}

// From 0 the first tick counts to -1, which is due and reloads 4. Ticks 2 to 4 see 3, 2 and 1, and
// tick 5 sees 0 and is due again, so samples come exactly four ticks apart.
TEST_F(LinkTest, CountdownOfFourAgainstAContinuousStream) {
    m_link.m_nReloadTicks = 4;
    m_link.m_nSampleCountdown = 0; // as Start leaves it
    std::vector<int> dueTicks;
    for (int tick = 1; tick <= 17; ++tick) {
        // The remainder keeps the number to one digit, so the frame length does not change from
        // tick 10 on.
        Send(MakeFrame('B', " " + std::to_string(tick % 10) + ".000"));
        ASSERT_EQ(Tick(), RECV_READY);
        if (m_link.m_bSampleDue)
            dueTicks.push_back(tick);
        m_link.m_bSampleDue = 0; // the decoder takes the sample
    }
    EXPECT_EQ(dueTicks, (std::vector<int>{1, 5, 9, 13, 17}));
}

TEST_F(LinkTest, SilenceDelaysTheSampleUntilBytesArrive) {
    m_link.m_nSampleCountdown = 1;
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(Tick(), RECV_NONE);
    EXPECT_EQ(m_link.m_bSampleDue, 0);
    Send(kF2);
    EXPECT_EQ(Tick(), RECV_READY);
    EXPECT_EQ(m_link.m_bSampleDue, 1) << "the first bytes after silence make a sample due";
}

TEST_F(LinkTest, BacklogAfterAPauseGivesThePresentReadingWithinAFewPolls) {
    // Nobody polls for a long stretch: the queue stays bounded and the present reading shows
    // within a few polls after resuming.
    std::string old;
    for (int i = 0; i < 150; ++i)
        old += kF1;
    // 3900 bytes, nearly four times the 1024 waited for below.
    m_pty->Write(old);
    ASSERT_TRUE(WaitForBytes(m_link, 1024));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(m_link.m_hComm->bytesAvailable(), 0) << "nothing is read while nobody polls";
    // The meter goes on sending its present reading, about a frame and a half per tick.
    int polls = 0;
    // The cap of 12 ends the loop if kF3 never shows; the check after it is stricter and allows
    // 10.
    while (polls < 12 && m_link.m_strFrame.substr(0, 26) != kF3) {
        // The 20 bytes at the end are a frame cut short, followed in the next round by a fresh
        // STX, so the reader has to find the next start by itself.
        m_pty->Write(kF3 + kF3.substr(0, 20));
        WaitForBytes(m_link, 1);
        m_link.ReceiveFrame();
        ++polls;
    }
    EXPECT_EQ(m_link.m_strFrame.substr(0, 26), kF3);
    EXPECT_LE(polls, 10);
}

// Fills the line behind the port's full queue the way a long pause does; returns the bytes
// the line took.
std::string FillTheLine(TestPty& pty, const std::vector<std::string>& frames) {
    const int flags = fcntl(pty.MasterFd(), F_GETFL);
    // Nobody reads during the fill, so a blocking write would hang once the line is full.
    // Non-blocking, it fails or comes back short, and either ends the loop.
    fcntl(pty.MasterFd(), F_SETFL, flags | O_NONBLOCK);
    std::string taken;
    for (const std::string& f : frames) {
        const ssize_t n = ::write(pty.MasterFd(), f.data(), f.size());
        if (n <= 0)
            break;
        // Only the accepted part is recorded, so the result may end inside a frame and its size
        // tells where.
        taken.append(f, 0, static_cast<std::size_t>(n));
        if (static_cast<std::size_t>(n) < f.size())
            break;
    }
    fcntl(pty.MasterFd(), F_SETFL, flags);
    return taken;
}

// A blank and five digits make the same six characters as the fixed frames, so frame i starts at
// byte 26 * i. With the closing NUL that is 7 of the 8 bytes in value.
std::string Numbered(int i) {
    char value[8];
    std::snprintf(value, sizeof value, " %05d", i % 100000);
    return MakeFrame('B', value);
}

TEST_F(LinkTest, BacklogTheSystemHoldsBehindAFullQueueIsNotReplayed) {
    std::vector<std::string> frames;
    for (int i = 0; i < 4000; ++i)
        frames.push_back(Numbered(i));
    const std::string taken = FillTheLine(*m_pty, frames);
    ASSERT_TRUE(WaitForBytes(m_link, 1024));
    ASSERT_GT(taken.size(), 3u * 1024) << "the line should hold more than the queue";
    // Counted from zero: if the line took 4095 bytes, that is 157 whole frames and 13 bytes of
    // another, so the newest is number 156.
    const std::size_t newest = taken.size() / 26 - 1; // the last whole frame the line took
    ASSERT_EQ(m_link.ReceiveFrame(), RECV_READY);
    // The first poll after the pause already shows the meter's present reading, not the
    // oldest one waiting.
    const std::string shown = m_link.m_strFrame.substr(0, 26);
    EXPECT_TRUE(shown == Numbered(static_cast<int>(newest)) ||
                shown == Numbered(static_cast<int>(newest) - 1))
        << shown << " against frame " << newest;
    // The meter finishes the frame it was sending, then sends on.
    if (const std::size_t partial = taken.size() % 26)
        Send(Numbered(static_cast<int>(newest) + 1).substr(partial));
    int polls = 0;
    while (polls < 3 && m_link.m_strFrame.substr(0, 26) != kF3) {
        Send(kF3);
        m_link.ReceiveFrame();
        ++polls;
    }
    EXPECT_EQ(m_link.m_strFrame.substr(0, 26), kF3) << "old readings were replayed";
}

TEST_F(LinkTest, DumpInTheBacklogBehindAFullQueueIsKept) {
    // The meter streams, the program is paused, the user sends a dump; the meter goes on.
    std::vector<std::string> chunks;
    for (int i = 0; i < 60; ++i)
        chunks.push_back(Numbered(i));
    const std::string dump = Dump(1024);
    chunks.push_back(dump);
    for (int i = 0; i < 60; ++i)
        chunks.push_back(Numbered(1000 + i));
    // 1560 bytes of frames, the 1024 of the dump and 1560 more. The dump starts beyond the first
    // 1024 bytes, and the whole 4144 must fit or the test would not show what it is meant to.
    ASSERT_EQ(FillTheLine(*m_pty, chunks).size(), 120u * 26 + 1024);
    ASSERT_TRUE(WaitForBytes(m_link, 1024));
    int result = RECV_NONE;
    for (int polls = 0; polls < 3 && m_link.m_strFrame.substr(0, 2) != "\x02Z"; ++polls)
        result = Tick();
    ASSERT_EQ(result, RECV_READY);
    EXPECT_EQ(m_link.m_strFrame.substr(0, 2), "\x02Z");
    EXPECT_EQ(std::string(m_link.m_dumpArea.data(), 1024), dump);
}

TEST_F(LinkTest, DumpUnderWayWhenTheQueueFillsIsTakenWhole) {
    const std::string dump = Dump(1024);
    Send(dump.substr(0, 500));
    ASSERT_EQ(Tick(), RECV_NONE);
    // The remaining 524 bytes of the dump come first. Skipping ahead to the newest frames would
    // lose them, so a dump already begun has to be finished before any backlog is dropped.
    std::vector<std::string> rest{dump.substr(500)};
    for (int i = 0; i < 150; ++i)
        rest.push_back(Numbered(i));
    FillTheLine(*m_pty, rest);
    ASSERT_TRUE(WaitForBytes(m_link, 1024));
    ASSERT_EQ(Tick(), RECV_READY);
    // Compared up to 1000 bytes, the length that completes a dump.
    EXPECT_EQ(std::string(m_link.m_dumpArea.data(), 1000), dump.substr(0, 1000));
}

} // namespace
