// File > Open Recording...: the viewer of long runs from the measurement window, offered the
// recording of the run in progress and following it as the run logs.
#include "tests/app/run_fixture.h"

#include "app/viewer_windows.h"
#include "datafiles/recording.h"
#include "resources/ids.h"
#include "tests/support/frames.h"
#include "viewer/run_plot.h"
#include "viewer/viewer_window.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace {

class OpenRecording : public RunTest {
protected:
    // The tests leave their viewers open. They are deleted first, before the base class takes down
    // the rest.
    void TearDown() override {
        for (CViewerWindow* w : ViewerWindows())
            delete w;
        RunTest::TearDown();
    }
};

TEST_F(OpenRecording, TheRunInProgressIsOfferedAndFollowedAcrossARangeChange) {
    StartProgram();
    EXPECT_TRUE(Frame()->QueryCommand(ID_FILE_OPEN_RECORDING).enabled);
    StartRun();
    for (const char* v : {" 350.0", " 350.0", " 351.0"})
        SendAndTick(MakeFrame('E', v, 'k', "OHM"));
    const QString path = QString::fromStdString(View()->Recorder()->Path());
    ASSERT_FALSE(path.isEmpty());
    // The answer has to be in place before the command, because the dialog is asked for inside
    // Route.
    AnswerNextFileDialog(path);
    ASSERT_TRUE(Frame()->Route(ID_FILE_OPEN_RECORDING));
    ASSERT_FALSE(FileDialogsAsked().empty());
    const FileDialogRequest& asked = FileDialogsAsked().back();
    EXPECT_EQ(asked.offered, path) << "the newest recording is the run's";
    EXPECT_EQ(asked.filters.first(), QStringLiteral("Recordings (*.csv)"));
    const std::vector<CViewerWindow*> viewers = ViewerWindows();
    ASSERT_EQ(viewers.size(), 1u);
    CViewerWindow* viewer = viewers.front();
    EXPECT_EQ(viewer->Path(), path);
    EXPECT_TRUE(viewer->isWindow());
    // The first reading of a new range starts a new log and is not logged.
    const std::size_t before = viewer->Model().SampleCount();
    // The same resistance function one range up: the prefix changes from k to M, so the numbers
    // drop while the value in ohms rises.
    for (const char* v : {" 1.000", " 1.000", " 1.001"})
        SendAndTick(MakeFrame('E', v, 'M', "OHM"));
    const std::size_t logged = std::size_t(View()->Recorder()->RowsWritten());
    // If nothing new had been logged, the wait below could succeed at once and prove nothing about
    // following.
    ASSERT_GT(logged, before);
    // The viewer catches up while events are handled, so the test waits up to 10 seconds for its
    // count to equal the rows written over both ranges.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->Model().SampleCount() == logged; }, 10000));
    ASSERT_EQ(viewer->Model().Traces().size(), 1u) << "kΩ and MΩ are one trace";
    const auto& samples = viewer->Model().Traces()[0].samples;
    // Samples are held in the base unit: 350.0 with prefix k is 350e3, and 1.001 with prefix M is
    // 1.001e6. That is what lets both ranges share one trace.
    EXPECT_FLOAT_EQ(samples.front().value, 350e3f);
    EXPECT_FLOAT_EQ(samples.back().value, 1.001e6f);
    EXPECT_EQ(viewer->Range().Following(), viewer::ViewRange::Follow::Whole);
    EXPECT_GE(viewer->Range().End(), viewer->Model().LastTime()) << "it follows";
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(OpenRecording, TheLimitsInForceAreTheViewersBands) {
    m_meter = std::make_unique<TestPty>();
    Start("[COMM]\nPort=1\nDevice2=" + m_meter->SlavePath() +
          "\n[Limits]\nEnabled=1\nDCV Low=4.75\nDCV High=5.25\n");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.csv"));
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // command opens it.
    std::ofstream(path.toStdString()) << "time,value,unit,aux_value,aux_unit,function,over_range\n"
                                         "2026-12-22T09:00:00.000+01:00,4.500,Vdc,,,DCV,0\n"
                                         "2026-12-22T09:00:01.000+01:00,5.000,Vdc,,,DCV,0\n"
                                         "2026-12-22T09:00:02.000+01:00,5.500,Vdc,,,DCV,0\n"
                                         "2026-12-22T09:00:03.000+01:00,5.000,Vdc,,,DCV,0\n";
    AnswerNextFileDialog(path);
    ASSERT_TRUE(Frame()->Route(ID_FILE_OPEN_RECORDING));
    ASSERT_EQ(ViewerWindows().size(), 1u);
    CViewerWindow* viewer = ViewerWindows().front();
    const auto band = viewer->Plot()->LimitBandOf("DCV");
    ASSERT_TRUE(band);
    EXPECT_EQ(band->low, 4.75);
    EXPECT_EQ(band->high, 5.25);
    // Each reading counts until the next one. 4.500 lies below 4.75 for one second and 5.500 above
    // 5.25 for one second, while both 5.000 readings are inside the band.
    EXPECT_TRUE(viewer->StatsText().endsWith(QStringLiteral("over 1.000 s   under 1.000 s")))
        << viewer->StatsText().toStdString();
}

TEST_F(OpenRecording, TheViewersExportsAskForAFileAndWriteIt) {
    StartProgram();
    QTemporaryDir dir;
    const QString run = dir.filePath(QStringLiteral("run.csv"));
    std::ofstream(run.toStdString()) << "time,value,unit,aux_value,aux_unit,function,over_range\n"
                                        "2026-12-22T09:00:00.000+01:00,4.500,Vdc,,,DCV,0\n"
                                        "2026-12-22T09:00:01.000+01:00,5.000,Vdc,,,DCV,0\n";
    // Opens the viewer directly, so the first dialog asked for in this test is that of an export.
    CViewerWindow* viewer = OpenViewer(run, Frame());
    ASSERT_NE(viewer, nullptr);
    const struct {
        int id;
        const char* filter;
        const char* typed;
        const char* written;
    } cases[] = {
        {ID_VIEWER_EXPORT_PNG, "PNG Images (*.png)", "view", "view.png"},
        {ID_VIEWER_EXPORT_SVG, "SVG Drawings (*.svg)", "view", "view.svg"},
        {ID_VIEWER_EXPORT_CSV, "CSV Files (*.csv)", "rows.csv", "rows.csv"},
    };
    for (const auto& c : cases) {
        // A name typed without a suffix gets the one of its format, "view" becoming view.png or
        // view.svg; "rows.csv" already has its suffix and is not given another.
        AnswerNextFileDialog(dir.filePath(QString::fromLatin1(c.typed)));
        EXPECT_TRUE(viewer->OnCommand(c.id));
        EXPECT_EQ(FileDialogsAsked().back().filters, QStringList{QString::fromLatin1(c.filter)});
        // QFileInfo reports size 0 for a file that does not exist, so this checks both that the
        // file is there and that it has content.
        EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromLatin1(c.written))).size() > 0)
            << c.written;
    }
    // A folder that cannot be written to: told in one sentence, nothing written.
    AnswerNextFileDialog(QStringLiteral("/proc/view.png"));
    // True means that the command was handled, not that the export succeeded; the failure is told
    // through the message.
    EXPECT_TRUE(viewer->OnCommand(ID_VIEWER_EXPORT_PNG));
    ASSERT_EQ(m_messages.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix test; the
    // reason that follows is left open.
    EXPECT_EQ(m_messages[0].rfind("The export to /proc/view.png failed: ", 0), 0u) << m_messages[0];
    // Two full stops in a row would mean that a reason with its own full stop was put into a
    // sentence that adds another.
    EXPECT_EQ(m_messages[0].find(".."), std::string::npos) << m_messages[0];
}

TEST_F(OpenRecording, AFileThatIsNoRunIsRefusedInOneSentence) {
    StartProgram();
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("notes.csv")).toStdString();
    std::ofstream(path) << "Shopping,Price\nmilk,1.20\n";
    AnswerNextFileDialog(QString::fromStdString(path));
    Frame()->Route(ID_FILE_OPEN_RECORDING);
    EXPECT_TRUE(ViewerWindows().empty());
    ASSERT_EQ(m_messages.size(), 1u);
    // The message gives the file name without its folder.
    EXPECT_EQ(m_messages[0], "\"notes.csv\" is neither a recording nor a log file: it begins with "
                             "neither the header of a recording's readings nor a log line.");
}

} // namespace
