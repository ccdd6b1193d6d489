// Each measurement window has a meter link of its own: two windows on two meters log only their
// own meter, and a port opened anew starts from nothing.
#include "tests/app/app_fixture.h"

#include "resources/ids.h"
#include "tests/support/frames.h"
#include "tests/support/link_wait.h"
#include "tests/support/pty.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSerialPort>

#include <string>

namespace {

// The meter's bytes reach the view's port before the test ticks it.
void Deliver(CKeloView* view, TestPty& meter, const std::string& bytes) {
    const std::size_t before = view->Core().m_com.BytesQueued();
    meter.Write(bytes);
    WaitForQueued(view->Core().m_com, before + bytes.size());
}

class TwoMeters : public AppTest {
protected:
    void TearDown() override {
        AppTest::TearDown();
        m_dcv.reset();
        m_ohm.reset();
    }

    std::unique_ptr<TestPty> m_dcv = std::make_unique<TestPty>();
    std::unique_ptr<TestPty> m_ohm = std::make_unique<TestPty>();
};

TEST_F(TwoMeters, TwoWindowsRunningAtOnceEachLogTheirOwnMeter) {
    Start("[COMM]\nPort=0\nDevice1=" + m_dcv->SlavePath() + "\nDevice2=" + m_ohm->SlavePath() +
          "\n");
    ASSERT_TRUE(Frame()->Route(ID_FILE_NEW));
    const std::vector<CKeloView*> views = Frame()->Views();
    ASSERT_EQ(views.size(), 2u);
    CKeloView* dcv = views[0];
    CKeloView* ohm = views[1];
    ohm->Core().SetPortIndex(1);
    for (CKeloView* v : views) {
        // The test runs the ticks, interleaving the two windows.
        v->killTimer(v->TickTimerId());
        v->Core().OnRunStart();
        ASSERT_EQ(v->Core().m_bRunning, 1);
        v->Core().m_com.m_nReloadTicks = 1;
    }

    // A minute of 50 ms ticks. Each frame arrives in two pieces, so every other tick leaves a
    // partial frame waiting in each link's buffer.
    const std::string dcvFrame = MakeFrame('B', " 1.500");
    const std::string ohmFrame = MakeFrame('E', " 1.876", 'K', "OHM");
    for (int tick = 0; tick < 1200; ++tick) {
        const std::size_t cut = tick % 2 == 0 ? 0 : 11;
        const std::size_t len = tick % 2 == 0 ? 11 : std::string::npos;
        Deliver(dcv, *m_dcv, dcvFrame.substr(cut, len));
        Deliver(ohm, *m_ohm, ohmFrame.substr(cut, len));
        dcv->Core().OnTimer();
        ohm->Core().OnTimer();
    }

    // One frame every two ticks, the first of them starting the log: the list is full.
    ASSERT_EQ(dcv->Core().LogLineCount(), 499);
    ASSERT_EQ(ohm->Core().LogLineCount(), 499);
    for (int i = 0; i < 499; ++i) {
        SCOPED_TRACE("line " + std::to_string(i));
        EXPECT_EQ(dcv->Core().LogLineText(i).substr(15, 10), " 1.500 Vdc");
        EXPECT_EQ(dcv->Core().LogLineText(i).substr(41, 3), "DCV");
        EXPECT_EQ(ohm->Core().LogLineText(i).substr(15, 10), " 1.876kOHM");
        EXPECT_EQ(ohm->Core().LogLineText(i).substr(41, 3), "OHM");
    }
    EXPECT_TRUE(m_messages.empty());
}

class ReopenedPort : public TwoMeters {
protected:
    void SetUp() override {
        TwoMeters::SetUp();
        Start("[COMM]\nPort=0\nDevice1=" + m_dcv->SlavePath() + "\nDevice2=" + m_ohm->SlavePath() +
              "\n");
        View()->killTimer(View()->TickTimerId());
    }
    void StartRun() {
        ASSERT_TRUE(Frame()->Route(ID_RUN_START));
        View()->Core().m_com.m_nReloadTicks = 1;
    }
    // What a meter's dump frame begins with, and not all of it.
    static std::string HalfADump() {
        std::string dump("\x02Z");
        dump.append(500, '\x55');
        return dump;
    }
};

TEST_F(ReopenedPort, StopThenStartForgetsAHalfReceivedDump) {
    StartRun();
    Deliver(View(), *m_dcv, HalfADump());
    View()->Core().OnTimer();
    EXPECT_EQ(View()->Core().m_com.m_nRxLength, 502u) << "the dump waits for the rest";
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));

    // Another meter on another port: its readings are readings, never the rest of a dump.
    View()->Core().SetPortIndex(1);
    StartRun();
    EXPECT_EQ(View()->Core().m_com.m_nRxLength, 0u);
    std::string frames;
    for (int i = 0; i < 30; ++i)
        frames += MakeFrame('E', " 1.234", 'K', "OHM");
    Deliver(View(), *m_ohm, frames);
    View()->Core().OnTimer();
    Deliver(View(), *m_ohm, MakeFrame('E', " 1.234", 'K', "OHM"));
    View()->Core().OnTimer();
    EXPECT_EQ(View()->Core().m_nViewMode, 1) << "no dump is shown";
    EXPECT_EQ(View()->Core().m_bRunning, 1);
    ASSERT_EQ(View()->Core().LogLineCount(), 1);
    EXPECT_EQ(View()->Core().LogLineText(0).substr(15, 10), " 1.234kOHM");
}

TEST_F(ReopenedPort, ResumingAPausedRunKeepsWhatWasReceived) {
    StartRun();
    Deliver(View(), *m_dcv, MakeFrame('B', " 1.000"));
    View()->Core().OnTimer();
    const std::string frame = MakeFrame('B', " 2.000");
    Deliver(View(), *m_dcv, frame.substr(0, 12));
    View()->Core().OnTimer();
    ASSERT_EQ(View()->Core().m_com.m_nRxLength, 12u);

    ASSERT_TRUE(Frame()->Route(ID_RUN_PAUSE));
    ASSERT_TRUE(Frame()->Route(ID_RUN_START));
    EXPECT_EQ(View()->Core().m_com.m_nRxLength, 12u) << "the frame's first part is kept";
    Deliver(View(), *m_dcv, frame.substr(12));
    View()->Core().OnTimer();
    // The partial frame's tick logged the last whole frame again; then the frame completes.
    ASSERT_EQ(View()->Core().LogLineCount(), 2);
    EXPECT_EQ(View()->Core().LogLineText(1).substr(15, 6), " 2.000");
}

} // namespace
