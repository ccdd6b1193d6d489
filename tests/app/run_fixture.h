#pragma once

#include "tests/app/app_fixture.h"
#include "tests/support/pty.h"

#include <QImage>

#include <memory>
#include <string>

class QSerialPort;

// The program on a meter line of the test's own: the test writes the meter's bytes and runs
// each tick itself.
class RunTest : public AppTest {
protected:
    void TearDown() override;

    // Starts the program with COM2 on the test's pseudo-terminal, the view's own tick stopped.
    void StartProgram();
    // Start, with a sample due on every frame.
    void StartRun();
    // The meter sends bytes; they arrive in the port; one tick runs.
    void SendAndTick(const std::string& bytes);

    QSerialPort* Port() const;
    std::string Line(int i) const { return View()->Core().LogLineText(i); }
    const QImage& Graph() const;

    std::unique_ptr<TestPty> m_meter;
};
