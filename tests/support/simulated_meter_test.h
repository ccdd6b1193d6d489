#pragma once

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

// A test against a simulated meter of its own: kelo-meter (KELO_METER_EXE) on a pseudo-terminal,
// sending a steady DCV reading; m_path is the terminal the program under test opens.
class SimulatedMeterTest : public testing::Test {
protected:
    void SetUp() override {
        m_meter.start(KELO_METER_EXE, {"--function", "B", "--value", "-1.234", "--quiet"});
        ASSERT_TRUE(m_meter.waitForStarted(5000));
        while (!m_meter.canReadLine() && m_meter.waitForReadyRead(5000)) {
        }
        m_path = QString::fromUtf8(m_meter.readLine().trimmed());
        ASSERT_TRUE(m_path.startsWith("/dev/pts/")) << m_path.toStdString();
    }
    void TearDown() override {
        m_meter.terminate();
        m_meter.waitForFinished(5000);
    }

    QProcess m_meter;
    QString m_path;
};
