/*
 * Runs the program against a pseudo-terminal that plays the meter, with the acquisition ticks
 * called by the test instead of the view's timer.
 */
#include "tests/app/run_fixture.h"

#include "app/graph_area.h"
#include "resources/ids.h"
#include "tests/support/link_wait.h"

#include <QSerialPort>

void RunTest::TearDown() {
    // The program must end before the meter's side of its line goes away.
    AppTest::TearDown();
    m_meter.reset();
}

void RunTest::StartProgram() {
    m_meter = std::make_unique<TestPty>();
    Start("[COMM]\nPort=1\nDevice2=" + m_meter->SlavePath() + "\n");
    // The test runs the ticks; the view's own timer would take frames behind its back.
    View()->killTimer(View()->TickTimerId());
}

void RunTest::StartRun() {
    ASSERT_TRUE(Frame()->Route(ID_RUN_START));
    ASSERT_EQ(View()->Core().m_bRunning, 1);
    View()->Core().m_com.m_nReloadTicks = 1;
}

void RunTest::SendAndTick(const std::string& bytes) {
    const std::size_t before = View()->Core().m_com.BytesQueued();
    m_meter->Write(bytes);
    // Bytes may still be queued from paused ticks, so the new ones count on top.
    WaitForQueued(View()->Core().m_com, before + bytes.size());
    View()->Core().OnTimer();
}

QSerialPort* RunTest::Port() const {
    return View()->Core().m_com.m_hComm.get();
}

const QImage& RunTest::Graph() const {
    return View()->GraphArea()->Image();
}
