#pragma once

#include "viewer/run_plot.h"
#include "viewer/viewer_window.h"

#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

// A viewer window shown at the size of a laptop's screen, with a folder of the test's own for
// the runs it opens.
class ViewerWindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_window = new CViewerWindow({});
        m_window->resize(1000, 640);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window));
    }
    void TearDown() override { delete m_window; }

    QString PathOf(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    std::string Local(const char* name) const { return PathOf(name).toStdString(); }
    CRunPlot* Plot() const { return m_window->Plot(); }

    QTemporaryDir m_dir;
    CViewerWindow* m_window = nullptr;
};
