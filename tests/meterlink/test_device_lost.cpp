#include "tests/meterlink/link_fixture.h"
#include "tests/support/frames.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

TEST_F(LinkTest, VanishedDeviceIsReportedClosedAndDoesNotSpin) {
    Send(MakeFrame('B', " 1.234"));
    ASSERT_EQ(m_link.ReceiveFrame(), RECV_READY);

    m_pty->CloseMaster();

    // Count how often the event loop wakes while 50 ms ticks poll for 600 ms: a loop that
    // spins on the dead device wakes thousands of times.
    int wakeups = 0;
    int polls = 0;
    int lastResult = 0;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    auto counter =
        QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { ++wakeups; });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++polls;
        lastResult = Tick();
    });
    tick.start(50);
    // A real event loop, as in the program: Qt finishes tearing down the closed device's
    // notifier only from there.
    QEventLoop loop;
    QTimer::singleShot(600, &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();
    QObject::disconnect(counter);

    EXPECT_EQ(m_link.m_bDeviceLost, 1);
    EXPECT_EQ(m_link.m_bPortOpen, 0);
    EXPECT_EQ(lastResult, RECV_NONE);
    EXPECT_GE(polls, 3);
    EXPECT_LT(wakeups, 200) << "the event loop spins on the vanished device";
    EXPECT_TRUE(m_messages.empty()) << "telling the user is the run's job, once";

    // Closing after the loss is harmless, and the link can open a new device afterwards.
    EXPECT_EQ(m_link.ClosePort(), 1);
    TestPty fresh;
    m_ini->Write("[COMM]\nDevice2=" + fresh.SlavePath() + "\n");
    EXPECT_EQ(m_link.OpenPort(2), 1);
    EXPECT_EQ(m_link.m_bDeviceLost, 0);
}

} // namespace
