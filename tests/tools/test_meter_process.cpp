// kelo-meter as a user runs it: a process streaming into a pty that the meter link opens.
#include "acquisition/decode_frame.h"
#include "meterlink/com_tk5300.h"
#include "platform/message_box.h"
#include "tests/support/temp_settings.h"

#include <QProcess>
#include <QSerialPort>

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

namespace {

// Runs the real executable as a child process and reads its pseudo-terminal through the link
// class. A test calls Start to get the pty path, OpenLink to open it, then PollUntil to collect
// frames. Tests that expect the process to refuse its arguments start m_meter themselves, because
// no path line will come.
class MeterProcess : public testing::Test {
protected:
    // Runs after a failed ASSERT as well, so the child may still be streaming: the link is closed
    // first, then the process is asked to end and given 5 s.
    void TearDown() override {
        m_link.ClosePort();
        if (m_meter.state() != QProcess::NotRunning) {
            m_meter.terminate();
            m_meter.waitForFinished(5000);
        }
    }

    // Starts kelo-meter and returns the pty path from its first line.
    std::string Start(const QStringList& args) {
        m_meter.start(KELO_METER_EXE, args);
        EXPECT_TRUE(m_meter.waitForStarted(5000));
        // Buffered output is checked before waiting, because waitForReadyRead reports new data
        // only. If 5 s pass without output the loop ends and the returned path is empty or
        // partial.
        while (!m_meter.canReadLine() && m_meter.waitForReadyRead(5000)) {
        }
        return m_meter.readLine().trimmed().toStdString();
    }

    // Writes a settings file naming the pty as Device1 and opens port 1, which reads it. It
    // returns void because ASSERT needs that; a failure leaves this helper, not the calling test.
    void OpenLink(const std::string& path) {
        m_ini = std::make_unique<TempSettings>("[COMM]\nDevice1=" + path + "\n");
        m_link.m_nPortIndex = 0;
        m_link.m_nReloadTicks = 1;
        ASSERT_EQ(m_link.OpenPort(1), 1);
    }

    // Polls like the 50 ms tick until a frame matching `want` is decoded; gives up after
    // `polls` polls. Returns the frames handed over.
    std::vector<std::string> PollUntil(const std::function<bool(const std::string&)>& want,
                                       int polls = 300) {
        // Each poll waits up to 20 ms for bytes, so on a silent line the default 300 polls wait
        // about 6 s, and 1000 polls about 20 s.
        std::vector<std::string> frames;
        for (int i = 0; i < polls; ++i) {
            m_link.m_hComm->waitForReadyRead(20);
            // No timer runs in the test, so the countdown that the tick would lower is lowered
            // here before each ReceiveFrame.
            --m_link.m_nSampleCountdown;
            if (m_link.ReceiveFrame() == RECV_READY && !m_link.m_strFrame.empty()) {
                frames.push_back(m_link.m_strFrame);
                // The frame is cleared once it is copied, so that a later poll cannot count it a
                // second time.
                m_link.m_strFrame.clear();
                if (want(frames.back()))
                    break;
            }
        }
        // After a match the wanted frame is the last one. When the polls run out the last one may
        // be any frame, which is why callers check it again.
        return frames;
    }

    // Members are destroyed in reverse order: the link goes first, then the settings, then the
    // process.
    QProcess m_meter;
    std::unique_ptr<TempSettings> m_ini;
    CComTK5300 m_link;
};

TEST_F(MeterProcess, StreamsFixedReadingsAndADumpOnSignal) {
    const std::string path = Start({"--function", "E", "--value", "12.34", "--prefix", "K",
                                    "--unit", "OHM", "--rate", "40", "--quiet"});
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    OpenLink(path);

    // A reading frame is 26 bytes long, so anything shorter, such as a piece caught while opening,
    // is passed over.
    auto frames = PollUntil([](const std::string& f) { return f.size() >= 26; });
    ASSERT_FALSE(frames.empty());
    MeterReading reading;
    DecodedExtras extras;
    std::int32_t due = 1;
    ASSERT_EQ(DecodeFrame(frames.back(), reading, due, extras), DecodeResult::Due);
    EXPECT_STREQ(reading.m_szValue.data(), " 12.34");
    // The prefix travels as 'K' but is shown as "kOHM", and the number below stays 12.34: decoding
    // does not multiply it by a thousand.
    EXPECT_STREQ(reading.m_szUnit.data(), "kOHM");
    EXPECT_FLOAT_EQ(reading.m_fValue, 12.34f);

    ::kill(static_cast<pid_t>(m_meter.processId()), SIGUSR1);
    // Readings may still arrive ahead of the dump, so frames are passed over until one has 'Z' in
    // the function place. The size test guards f[1].
    frames = PollUntil([](const std::string& f) { return f.size() > 1 && f[1] == 'Z'; }, 1000);
    ASSERT_FALSE(frames.empty());
    ASSERT_EQ(frames.back().substr(0, 2), "\x02Z");
    // The dump area holds what came in: STX, 'Z' and the start of the image.
    EXPECT_EQ(m_link.m_dumpArea[0], '\x02');
    EXPECT_EQ(m_link.m_dumpArea[1], 'Z');

    // A line "dump" on its input asks for one too.
    m_meter.write("dump\n");
    // No event loop runs here, so this wait is what pushes the line out to the child.
    m_meter.waitForBytesWritten(5000);
    frames = PollUntil([](const std::string& f) { return f.size() > 1 && f[1] == 'Z'; }, 1000);
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back().substr(0, 2), "\x02Z");

    // Readings go on after the dump.
    frames = PollUntil([](const std::string& f) { return f.size() >= 26 && f[1] == 'E'; });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames.back()[1], 'E');
}

TEST_F(MeterProcess, PlaysAScriptThenEnds) {
    std::string script = testing::TempDir() + "kelo-meter-script.txt";
    // Each frame is sent once and then repeated 30 times, 31 copies in all, which leaves plenty to
    // read after the link has opened. The stream closes with the statement, so the script is
    // complete before the process starts.
    std::ofstream(script) << "frame A 230.1 \" VAC\" 50.00 \" Hz \" ac\nrepeat 30\n"
                             "sleep 100\ntext B 1,234 VDC\nframe B \" 1.000\" \" VDC\"\n"
                             "repeat 30\n";
    const std::string path = Start({"--script", QString::fromStdString(script), "--quiet"});
    OpenLink(path);
    std::vector<std::string> all;
    // A round ends at the first " 1.000" frame or after 300 polls. Further rounds add to the same
    // list until that value is seen, the process has ended or 20 rounds are over.
    for (int round = 0; round < 20 && m_meter.state() != QProcess::NotRunning; ++round) {
        auto frames = PollUntil([](const std::string& f) { return f.substr(3, 6) == " 1.000"; });
        all.insert(all.end(), frames.begin(), frames.end());
        if (!all.empty() && all.back().substr(3, 6) == " 1.000")
            break;
    }
    ASSERT_FALSE(all.empty());
    // The literal is split after \x02 because the A that follows is a hex digit and would be read
    // as part of the escape. The second A is the AC mark, and 230.1 is padded to six characters.
    EXPECT_EQ(all.front().substr(0, 26), std::string("\x02") + "AA 230.1 VAC   50.00 Hz \r");
    EXPECT_EQ(all.back().substr(3, 6), " 1.000");
    // Without --loop the process ends by itself once the script is played.
    ASSERT_TRUE(m_meter.waitForFinished(10000));
    EXPECT_EQ(m_meter.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_meter.exitCode(), 0);
}

// A line "quit" on its input ends the run as Ctrl+C does: status 0 and the summary last.
TEST_F(MeterProcess, AQuitLineEndsTheRunWithItsSummary) {
    const std::string path = Start({"--function", "B", "--rate", "40"});
    ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
    OpenLink(path);
    // Waits for one whole frame first, so that the stream is known to be running when "quit" is
    // sent.
    ASSERT_FALSE(PollUntil([](const std::string& f) { return f.size() >= 26; }).empty());
    m_meter.write("quit\n");
    m_meter.waitForBytesWritten(5000);
    ASSERT_TRUE(m_meter.waitForFinished(10000));
    EXPECT_EQ(m_meter.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_meter.exitCode(), 0);
    // Read after the process has finished, so the output is complete. Trimming drops the final
    // newline, which would otherwise leave an empty last item.
    const QList<QByteArray> lines = m_meter.readAllStandardError().trimmed().split('\n');
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.back().startsWith("kelo-meter: sent ")) << lines.back().data();
    EXPECT_TRUE(lines.back().contains(" frames (")) << lines.back().data();
}

// The script's first line is valid and its second is not. Empty standard output shows that not
// even the pty path was printed, so the whole script is checked before anything is sent.
TEST_F(MeterProcess, BadScriptStopsBeforeSendingWithItsLine) {
    std::string script = testing::TempDir() + "kelo-meter-bad.txt";
    std::ofstream(script) << "frame B 1.0 \" VDC\"\nsleep soon\n";
    m_meter.start(KELO_METER_EXE, {"--script", QString::fromStdString(script)});
    ASSERT_TRUE(m_meter.waitForFinished(10000));
    EXPECT_EQ(m_meter.exitCode(), 2);
    EXPECT_TRUE(m_meter.readAllStandardOutput().isEmpty());
    const QByteArray err = m_meter.readAllStandardError();
    EXPECT_TRUE(err.contains(QByteArray::fromStdString(script + ":2: sleep needs"))) << err.data();

    // The same QProcess can be started again because the earlier run has finished.
    m_meter.start(KELO_METER_EXE, {"--value", "abc"});
    ASSERT_TRUE(m_meter.waitForFinished(10000));
    EXPECT_EQ(m_meter.exitCode(), 2);
}

TEST_F(MeterProcess, AnEmptyDeviceIsRefusedAndALongWordEchoedCut) {
    // The long word stays below the 128 KiB that Linux allows for a single argument, so it does
    // reach the program.
    const struct {
        QStringList args;
        const char* words;
    } cases[] = {
        {{"--device", ""}, "--device takes the path of a serial device"},
        {{"--pty", ""}, "--pty takes the name of the link"},
        {{QString(100000, 'x')}, "unexpected argument xxxx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        m_meter.start(KELO_METER_EXE, c.args);
        ASSERT_TRUE(m_meter.waitForFinished(10000));
        EXPECT_EQ(m_meter.exitCode(), 2);
        EXPECT_TRUE(m_meter.readAllStandardOutput().isEmpty()) << "no pseudo-terminal made";
        const QByteArray err = m_meter.readAllStandardError();
        EXPECT_TRUE(err.contains(c.words)) << err.left(300).data();
        // The limit is on all that was written to standard error, against a word of 100000
        // characters.
        EXPECT_LT(err.size(), 400) << "the echo is cut";
    }
}

} // namespace
