// A run as the user makes it: Start on a meter line, readings, Pause, Stop, a dump, a pulled
// cable. The test writes the meter's bytes and runs each tick itself.
#include "tests/app/run_fixture.h"

#include "app/graph_area.h"
#include "app/log_list_model.h"
#include "headless_log.h"
#include "resources/ids.h"
#include "tests/charts/chart_lines.h"
#include "tests/support/frames.h"
#include "tests/support/link_wait.h"
#include "tests/support/pty.h"

#include "app/log_list_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimerEvent>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

class Acquisition : public RunTest {
protected:
    // A click on one of the form's buttons, as the user gives it.
    void Press(int id) {
        auto* button = qobject_cast<QAbstractButton*>(View()->Item(id));
        ASSERT_NE(button, nullptr) << id;
        button->click();
    }
};

TEST_F(Acquisition, FirstSampleStartsTheLogAndWaitShowsUntilTheSecond) {
    StartProgram();
    StartRun();
    EXPECT_EQ(View()->ItemText(IDC_VALUE), "WAIT");
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");

    SendAndTick(MakeFrame('B', " 1.234"));
    EXPECT_EQ(View()->LogLineCount(), 0) << "the first sample counts as a range change";
    EXPECT_EQ(View()->ItemText(IDC_VALUE), "WAIT");

    SendAndTick(MakeFrame('B', " 1.235"));
    ASSERT_EQ(View()->LogLineCount(), 1);
    EXPECT_EQ(Line(0).substr(15, 6), " 1.235");
    EXPECT_EQ(Line(0).substr(21, 4), " Vdc");
    EXPECT_EQ(Line(0).size(), 67u);
    EXPECT_EQ(View()->ItemText(IDC_VALUE), " 1.235");
    EXPECT_EQ(View()->LogList()->model()->rowCount(), 1);
    EXPECT_EQ(View()->LogList()->currentIndex().row(), 0);
}

TEST_F(Acquisition, EveryRunStartsWithWaitAndItsFirstSampleStartsTheLog) {
    StartProgram();
    StartRun();
    SendAndTick(MakeFrame('B', " 1.000"));
    SendAndTick(MakeFrame('B', " 1.001"));
    ASSERT_EQ(View()->LogLineCount(), 1);
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));

    // The same function and range as the last run's lines: still the start of a new log.
    StartRun();
    EXPECT_EQ(View()->LogLineCount(), 0);
    EXPECT_EQ(View()->ItemText(IDC_VALUE), "WAIT");
    SendAndTick(MakeFrame('B', " 1.002"));
    EXPECT_EQ(View()->LogLineCount(), 0) << "the run's first sample counts as a range change";
    EXPECT_EQ(View()->ItemText(IDC_VALUE), "WAIT");
    SendAndTick(MakeFrame('B', " 1.003"));
    ASSERT_EQ(View()->LogLineCount(), 1);
    EXPECT_EQ(Line(0).substr(15, 6), " 1.003");
    EXPECT_EQ(View()->ItemText(IDC_VALUE), " 1.003");
}

// The average takes every logged sample, also those logged while a chart was shown.
TEST_F(Acquisition, MinMaxAverageCountsTheSamplesLoggedWhileCharting) {
    StartProgram();
    StartRun();
    Press(IDC_MIN_MAX);
    SendAndTick(MakeFrame('B', " 1.000")); // starts the log
    SendAndTick(MakeFrame('B', " 1.000"));
    EXPECT_EQ(View()->ItemText(IDC_MINMAX_TEXT2), "AVG:   1.000 Vdc");

    ASSERT_TRUE(Frame()->Route(ID_VIEW_LINE));
    SendAndTick(MakeFrame('B', " 3.000"));
    SendAndTick(MakeFrame('B', " 4.000"));
    EXPECT_EQ(View()->ItemText(IDC_MINMAX_TEXT2), "AVG:   1.000 Vdc") << "not shown in a chart";

    ASSERT_TRUE(Frame()->Route(ID_VIEW_TEXT));
    SendAndTick(MakeFrame('B', " 5.000"));
    ASSERT_EQ(View()->LogLineCount(), 4);
    EXPECT_EQ(View()->ItemText(IDC_MINMAX_TEXT2), "AVG:   3.250 Vdc"); // (1 + 3 + 4 + 5) / 4
    EXPECT_EQ(View()->ItemText(IDC_MINMAX_TEXT1), "MAX:    5.000 Vdc");
    EXPECT_EQ(View()->ItemText(IDC_MINMAX_TEXT3), "MIN:    1.000 Vdc");
}

// Start empties the average; M/M stays on and keeps its extremes.
TEST_F(Acquisition, MinMaxAverageStartsAgainWithEveryRun) {
    StartProgram();
    StartRun();
    Press(IDC_MIN_MAX);
    for (const char* v : {" 1.000", " 1.000", " 1.000"})
        SendAndTick(MakeFrame('B', v));
    EXPECT_EQ(View()->ItemText(IDC_MINMAX_TEXT2), "AVG:   1.000 Vdc");
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));

    StartRun();
    for (const char* v : {" 3.000", " 3.000", " 3.000"})
        SendAndTick(MakeFrame('B', v));
    ASSERT_EQ(View()->LogLineCount(), 2);
    EXPECT_EQ(View()->ItemText(IDC_MINMAX_TEXT2), "AVG:   3.000 Vdc");
    EXPECT_EQ(View()->ItemText(IDC_MINMAX_TEXT1), "MAX:    3.000 Vdc");
    EXPECT_EQ(View()->ItemText(IDC_MINMAX_TEXT3), "MIN:    1.000 Vdc") << "from the first run";
}

TEST_F(Acquisition, TheListShowsTheMicroSign) {
    StartProgram();
    StartRun();
    SendAndTick(MakeFrame('K', " 12.34", 'u', "ADC"));
    SendAndTick(MakeFrame('K', " 12.35", 'u', "ADC"));
    ASSERT_EQ(View()->LogLineCount(), 1);
    EXPECT_NE(Line(0).find('\xB5'), std::string::npos);
    const QString shown = View()->LogList()->model()->index(0, 0).data().toString();
    EXPECT_TRUE(shown.contains(QChar(0x00B5))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QChar('u'))) << shown.toStdString();
}

TEST_F(Acquisition, PauseKeepsThePortAndTheLogAndStopCountsTheLines) {
    StartProgram();
    StartRun();
    for (const char* v : {" 1.000", " 1.001", " 1.002", " 1.003"})
        SendAndTick(MakeFrame('B', v));
    ASSERT_EQ(View()->LogLineCount(), 3);
    QSerialPort* port = Port();

    ASSERT_TRUE(Frame()->Route(ID_RUN_PAUSE));
    // Paused ticks leave the bytes waiting.
    for (int i = 0; i < 30; ++i)
        SendAndTick(MakeFrame('B', " 1.100"));
    EXPECT_EQ(View()->LogLineCount(), 3);

    ASSERT_TRUE(Frame()->Route(ID_RUN_START));
    EXPECT_EQ(Port(), port) << "resuming must not reopen the port";
    EXPECT_TRUE(Port()->isOpen());
    // What the meter said while paused is no present reading: the first line after resuming
    // is a frame that came after it.
    View()->OnTimer();
    EXPECT_EQ(View()->LogLineCount(), 3);
    SendAndTick(MakeFrame('B', " 1.200"));
    EXPECT_EQ(View()->LogLineCount(), 4);
    EXPECT_EQ(Line(3).substr(15, 6), " 1.200");

    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    EXPECT_EQ(View()->m_nLogCount, 4);
    EXPECT_FALSE(View()->m_com.m_bPortOpen);
    EXPECT_EQ(View()->LogLineCount(), 4) << "the log survives Stop";
}

TEST_F(Acquisition, TheFirstLineAfterALongPauseIsThePresentReading) {
    StartProgram();
    StartRun();
    for (const char* v : {" 1.000", " 1.001"})
        SendAndTick(MakeFrame('B', v));
    ASSERT_TRUE(Frame()->Route(ID_RUN_PAUSE));
    // The meter goes on while paused, until the system's line is full.
    const int flags = fcntl(m_meter->MasterFd(), F_GETFL);
    fcntl(m_meter->MasterFd(), F_SETFL, flags | O_NONBLOCK);
    const std::string old = MakeFrame('B', " 0.500");
    std::size_t taken = 0;
    for (ssize_t n = 1; n > 0 && taken < 200000; taken += static_cast<std::size_t>(n))
        n = ::write(m_meter->MasterFd(), old.data(), old.size());
    ASSERT_GT(taken, 4096u);
    for (int i = 0; i < 20; ++i)
        View()->OnTimer();

    ASSERT_TRUE(Frame()->Route(ID_RUN_START));
    // The meter finishes the frame it was in, then sends its present reading.
    std::string present = old.substr(taken % old.size() ? taken % old.size() : old.size());
    present += MakeFrame('B', " 1.500");
    const ssize_t sent = ::write(m_meter->MasterFd(), present.data(), present.size());
    fcntl(m_meter->MasterFd(), F_SETFL, flags);
    ASSERT_EQ(sent, static_cast<ssize_t>(present.size())) << "the line is still full";
    WaitForQueued(View()->m_com, present.size());
    View()->OnTimer();
    ASSERT_EQ(View()->LogLineCount(), 2);
    EXPECT_EQ(Line(1).substr(15, 6), " 1.500") << "a reading from before the resume was logged";
}

TEST_F(Acquisition, TicksBeforeTheFirstStartChangeNothing) {
    StartProgram();
    View()->m_com.m_nSampleCountdown = 5;
    const std::string value = View()->ItemText(IDC_VALUE);
    for (int i = 0; i < 10; ++i)
        View()->OnTimer();
    EXPECT_EQ(View()->m_com.m_nSampleCountdown, 5) << "not even the countdown runs";
    EXPECT_EQ(View()->m_nViewMode, 0);
    EXPECT_EQ(View()->ItemText(IDC_VALUE), value);
    EXPECT_EQ(View()->LogLineCount(), 0);
}

TEST_F(Acquisition, StopStraightFromPause) {
    StartProgram();
    StartRun();
    for (const char* v : {" 1.000", " 1.001", " 1.002"})
        SendAndTick(MakeFrame('B', v));
    ASSERT_TRUE(Frame()->Route(ID_RUN_PAUSE));
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    EXPECT_FALSE(View()->m_com.m_bPortOpen);
    EXPECT_EQ(View()->m_nLogCount, 2);
    EXPECT_EQ(View()->m_bRunning, 0);
    EXPECT_EQ(View()->m_bSaveEnabled, 1);
}

TEST_F(Acquisition, StopWithAnEmptyLogAndAFailedStart) {
    StartProgram();
    StartRun();
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    EXPECT_EQ(View()->m_nLogCount, 0);

    // The device goes away between runs: Start says so and leaves everything as it was.
    m_meter.reset();
    m_settings->Write("[COMM]\nPort=1\nDevice2=/nonexistent/ttyKELO\n");
    const int mode = View()->m_nViewMode;
    ASSERT_TRUE(Frame()->Route(ID_RUN_START));
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].substr(0, m_messages[0].find('\n')), "Failed to Open ComPort");
    EXPECT_NE(m_messages[0].find("/nonexistent/ttyKELO (COM2) does not exist"), std::string::npos)
        << m_messages[0];
    EXPECT_EQ(View()->m_bIdle, 1);
    EXPECT_EQ(View()->m_bRunning, 0);
    EXPECT_EQ(View()->m_nViewMode, mode);
}

TEST_F(Acquisition, DumpFrameEndsTheRunAndIsDrawn) {
    StartProgram();
    StartRun();
    for (const char* v : {" 1.000", " 1.001", " 1.002"})
        SendAndTick(MakeFrame('B', v));
    ASSERT_EQ(View()->LogLineCount(), 2);

    // One set bit: byte 3, bit 0.
    std::string dump("\x02Z");
    dump += std::string(1022, '\0');
    dump[3] = '\x01';
    SendAndTick(dump);
    EXPECT_FALSE(View()->m_com.m_bPortOpen);
    EXPECT_EQ(View()->LogLineCount(), 0);
    EXPECT_EQ(View()->m_nViewMode, 2);
    EXPECT_EQ(View()->m_dump[3], 1);
    Frame()->RunUpdatePass();
    const std::pair<int, bool> enabled[] = {{ID_RUN_START, true}, {ID_COMM_PORT, true},
                                            {ID_FILE_OPEN, true}, {ID_FILE_SAVE, true},
                                            {ID_RUN_STOP, false}, {ID_RUN_PAUSE, false}};
    for (auto [id, on] : enabled)
        EXPECT_EQ(MenuAction(id)->isEnabled(), on) << id;

    // The single cell: (39,7) to (42,10), black outline and a blue centre, on green.
    const QImage& g = Graph();
    EXPECT_EQ(g.size(), QSize(453, 172));
    EXPECT_EQ(g.pixelColor(40, 8), QColor(0, 0, 255));
    for (int x = 39; x <= 41; ++x) {
        for (int y = 7; y <= 9; ++y) {
            if (x != 40 || y != 8) {
                EXPECT_EQ(g.pixelColor(x, y), QColor(0, 0, 0)) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(g.pixelColor(42, 8), QColor(0, 255, 0));
    EXPECT_EQ(g.pixelColor(40, 10), QColor(0, 255, 0));
    EXPECT_EQ(g.pixelColor(100, 100), QColor(0, 255, 0));

    // Command 32798 draws it again, to the same picture.
    const QImage first = g.copy();
    ASSERT_TRUE(Frame()->Route(ID_LOGIC_DUMP));
    EXPECT_EQ(Graph(), first);
}

// A control repainting itself is not a repaint of the view, so it does not redraw the graph.
TEST_F(Acquisition, OnlyARepaintOfTheViewDrawsTheGraphArea) {
    StartProgram();
    Frame()->show();
    View()->SetViewMode(2);
    ProcessEvents();
    View()->m_bRedrawPending = 0;
    View()->Item(IDC_REL)->repaint();
    View()->Item(IDC_LOG_LIST)->repaint();
    ProcessEvents();
    EXPECT_EQ(View()->m_bRedrawPending, 0);
    View()->InvalidateView();
    View()->Form()->repaint();
    ProcessEvents();
    EXPECT_EQ(View()->m_bRedrawPending, 1);
}

TEST_F(Acquisition, FullDumpLeavesTheMarkerColumnBlank) {
    StartProgram();
    View()->m_dump.fill(0xFF);
    View()->SetViewMode(2);
    ASSERT_TRUE(Frame()->Route(ID_LOGIC_DUMP));
    const QImage& g = Graph();
    // Column c covers x = 3c+36..3c+39; column 64 of band 0 (traces 0..7, y 7..30) is blank.
    const int x64 = 3 * 64 + 37;
    for (int y = 8; y < 31; y += 3)
        EXPECT_EQ(g.pixelColor(x64, y), QColor(0, 255, 0)) << y;
    EXPECT_EQ(g.pixelColor(x64, 24 * 1 + 8), QColor(0, 0, 255)) << "band 1 is drawn there";
    EXPECT_EQ(g.pixelColor(3 * 63 + 37, 8), QColor(0, 0, 255));
    // The last trace (50) ends at y = 160; below it the background.
    EXPECT_EQ(g.pixelColor(3 * 10 + 37, 24 * 6 + 7 + 3 * 2 + 1), QColor(0, 0, 255));
    EXPECT_EQ(g.pixelColor(3 * 10 + 37, 165), QColor(0, 255, 0));

    // Command 32798 outside view mode 2 does nothing.
    View()->SetViewMode(1);
    const QImage before = Graph().copy();
    View()->m_dump.fill(0);
    ASSERT_TRUE(Frame()->Route(ID_LOGIC_DUMP));
    EXPECT_EQ(Graph(), before);
}

TEST_F(Acquisition, PulledCableStopsTheRunKeepsTheLogAndTellsOnce) {
    StartProgram();
    StartRun();
    for (const char* v : {" 1.000", " 1.001", " 1.002"})
        SendAndTick(MakeFrame('B', v));
    ASSERT_EQ(View()->LogLineCount(), 2);

    m_meter->CloseMaster();
    for (int i = 0; i < 20; ++i) {
        QApplication::processEvents();
        View()->OnTimer();
    }
    EXPECT_EQ(View()->m_bRunning, 0);
    EXPECT_EQ(View()->m_bIdle, 1);
    EXPECT_EQ(View()->m_bSaveEnabled, 1);
    EXPECT_FALSE(View()->m_com.m_bPortOpen);
    EXPECT_EQ(View()->LogLineCount(), 2);
    EXPECT_EQ(View()->m_nLogCount, 2);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("gone away"), std::string::npos);
}

// Ticks that change no run flag leave the update pass to the status bar's timer; the tick that
// ends the run must still set the commands at once.
TEST_F(Acquisition, TheTickThatEndsARunSetsTheToolbarAtOnce) {
    StartProgram();
    StartRun();
    ASSERT_FALSE(ToolbarAction(ID_RUN_START)->isEnabled());
    ASSERT_TRUE(ToolbarAction(ID_RUN_STOP)->isEnabled());

    m_meter->CloseMaster();
    // The ticks as the view's timer delivers them.
    QTimerEvent tick(View()->TickTimerId());
    for (int i = 0; i < 20 && View()->m_bRunning != 0; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendEvent(View(), &tick);
    }
    ASSERT_EQ(View()->m_bRunning, 0);
    EXPECT_TRUE(ToolbarAction(ID_RUN_START)->isEnabled());
    EXPECT_FALSE(ToolbarAction(ID_RUN_STOP)->isEnabled());
    EXPECT_FALSE(ToolbarAction(ID_RUN_PAUSE)->isEnabled());
    EXPECT_TRUE(ToolbarAction(ID_FILE_SAVE)->isEnabled());
}

// The headless logger runs the same acquisition: the same bytes give the same LogFile lines.
TEST_F(Acquisition, HeadlessLoggerLogsWhatTheViewLogs) {
    std::vector<std::string> frames;
    for (const char* v : {" 1.000", " 1.001", " 3.999", " 2.500"})
        frames.push_back(MakeFrame('B', v));
    frames.push_back(MakeFrame('A', "230.1", ' ', "VAC", " 50.00", " Hz ", 'A'));
    frames.push_back(MakeFrame('A', "230.2", ' ', "VAC", " 50.00", " Hz ", 'A'));
    frames.push_back(MakeFrame('A', "230.3", ' ', "VAC", " 50.01", " Hz ", 'A'));
    frames.push_back(MakeFrame('K', " 12.34", 'u', "ADC"));
    frames.push_back(MakeFrame('K', " 12.35", 'u', "ADC"));
    frames.push_back(MakeFrame('K', " 39.99", 'u', "ADC"));

    StartProgram();
    StartRun();
    std::vector<std::string> viewLines;
    for (const std::string& f : frames) {
        SendAndTick(f);
        if (View()->LogLineCount() > 0)
            viewLines.push_back(Line(View()->LogLineCount() - 1));
    }
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    ASSERT_EQ(viewLines.size(), 7u);

    std::FILE* out = std::tmpfile();
    std::FILE* messages = std::tmpfile();
    ASSERT_TRUE(out && messages);
    {
        CHeadlessLog writer(out, messages, false);
        CKeloCore headless;
        headless.AddSampleListener(&writer);
        headless.OnCreateState();
        headless.m_com.m_strDeviceOverride = m_meter->SlavePath();
        headless.OnRunStart();
        ASSERT_EQ(headless.m_bRunning, 1);
        headless.m_com.m_nReloadTicks = 1;
        for (const std::string& f : frames) {
            const std::size_t before = headless.m_com.BytesQueued();
            m_meter->Write(f);
            WaitForQueued(headless.m_com, before + f.size());
            headless.OnTimer();
        }
        headless.OnRunStop();
        EXPECT_EQ(writer.Logged(), 7);
    }
    std::rewind(out);
    std::string records(7 * 68 + 1, '\0');
    records.resize(std::fread(records.data(), 1, records.size(), out));
    ASSERT_EQ(records.size(), 7u * 68u);
    for (std::size_t i = 0; i < 7; ++i) {
        std::string mine = records.substr(i * 68, 67);
        std::string theirs = viewLines[i];
        EXPECT_EQ(records[i * 68 + 67], '\n');
        // Only the clock may differ.
        mine.replace(1, 8, 8, '#');
        theirs.replace(1, 8, 8, '#');
        EXPECT_EQ(mine, theirs) << i;
    }
    std::rewind(messages);
    char text[512] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, messages);
    EXPECT_NE(std::string(text, n).find("emptied"), std::string::npos);
    std::fclose(out);
    std::fclose(messages);
}

// What a listener of the log hears, in order.
class EventTrail : public CSampleListener {
public:
    void OnSampleLogged(const LoggedSample& s) override {
        events.push_back("sample " + std::string(s.line.substr(15, 6)) +
                         (s.bOverRange ? " over" : ""));
        times.push_back(s.time);
    }
    void OnLogEmptied(std::string_view why) override {
        events.push_back("emptied: " + std::string(why));
    }
    void OnRunStarted(const RunStart& run) override { events.push_back("run on " + run.device); }
    void OnRunEnded() override { events.push_back("run ended"); }
    std::vector<std::string> events;
    std::vector<std::chrono::system_clock::time_point> times;
};

TEST_F(Acquisition, EveryListenerHearsEverySampleEmptyingAndRun) {
    StartProgram();
    EventTrail first;
    EventTrail second;
    View()->AddSampleListener(&first);
    View()->AddSampleListener(&second);
    const auto before = std::chrono::system_clock::now();
    StartRun();
    for (const char* v : {" 1.000", " 1.001", " 3.999"})
        SendAndTick(MakeFrame('B', v));
    SendAndTick(MakeFrame('E', " 1.000", 'K', "OHM"));
    SendAndTick(MakeFrame('E', " 1.001", 'K', "OHM"));
    ASSERT_TRUE(Frame()->Route(ID_RUN_PAUSE));
    ASSERT_TRUE(Frame()->Route(ID_RUN_START));
    View()->RemoveSampleListener(&second);
    SendAndTick(MakeFrame('E', " 1.002", 'K', "OHM"));
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));

    const std::vector<std::string> all = {"run on " + m_meter->SlavePath(),
                                          "emptied: function or range change",
                                          "sample  1.001",
                                          "sample  OVER  over",
                                          "emptied: function or range change",
                                          "sample  1.001",
                                          "sample  1.002",
                                          "run ended"};
    EXPECT_EQ(first.events, all) << "a pause is no end of the run";
    EXPECT_EQ(second.events, std::vector<std::string>(all.begin(), all.end() - 2));
    ASSERT_EQ(first.times.size(), 4u);
    EXPECT_GE(first.times.front(), before);
    EXPECT_LE(first.times.back(), std::chrono::system_clock::now());
}

TEST_F(Acquisition, AChartDuringARunFollowsEverySample) {
    StartProgram();
    StartRun();
    SendAndTick(MakeFrame('B', " 2.000")); // starts the log
    SendAndTick(MakeFrame('B', " 2.000"));
    ASSERT_EQ(View()->LogLineCount(), 1);
    ASSERT_TRUE(Frame()->Route(ID_VIEW_LINE));
    EXPECT_EQ(View()->m_nViewMode, 3);
    for (int i = 0; i < 9; ++i)
        SendAndTick(MakeFrame('B', " 2.000"));
    // Ten samples of 2.000 on the DCV 4.000 scale: a line at y 39 from x 45 to 52.
    EXPECT_EQ(Graph().pixelColor(50, 39), QColor(0, 0, 0));
    EXPECT_EQ(Graph().pixelColor(53, 39), QColor(0, 255, 0));
    SendAndTick(MakeFrame('B', " 2.000"));
    EXPECT_EQ(Graph().pixelColor(52, 39), QColor(0, 0, 0)) << "redrawn with sample 10";

    // In bar mode every sample draws bars.
    ASSERT_TRUE(Frame()->Route(ID_VIEW_BAR));
    SendAndTick(MakeFrame('B', "-2.000"));
    EXPECT_EQ(View()->m_nViewMode, 4);
    EXPECT_EQ(Graph().pixelColor(53, 90), QColor(0, 0, 0)) << "sample 11 reads -2.000";

    // Another function empties the log; its first logged line alone sets the scale.
    SendAndTick(MakeFrame('A', " 1.000", ' ', "VAC"));
    EXPECT_EQ(View()->LogLineCount(), 0);
    SendAndTick(MakeFrame('A', " 1.000", ' ', "VAC"));
    ASSERT_EQ(View()->LogLineCount(), 1);
    EXPECT_EQ(std::string(View()->m_szAxisTitle.data(), 4), "ACV[");
    EXPECT_EQ(Graph().pixelColor(53, 90), QColor(0, 255, 0)) << "the old bars are gone";
    // ACV 4.000 is unipolar: the bar of sample 2 (x 46) stands on the axis up to y 104.
    SendAndTick(MakeFrame('A', " 1.000", ' ', "VAC"));
    SendAndTick(MakeFrame('A', " 1.000", ' ', "VAC"));
    EXPECT_EQ(Graph().pixelColor(46, 104), QColor(0, 0, 0));
    EXPECT_EQ(Graph().pixelColor(46, 103), QColor(0, 255, 0));
    EXPECT_EQ(Graph().pixelColor(46, 72), QColor(0, 255, 0));
    EXPECT_TRUE(m_messages.empty());
}

// Open while a run is paused: the user is asked, and a Yes stops the run before the file comes
// in, so the log never holds the file's lines and the meter's together.
TEST_F(Acquisition, OpenWhilePausedAsksToStopTheRunAndNeverMixesTheLog) {
    StartProgram();
    StartRun();
    for (const char* v : {" 1.000", " 1.001", " 1.002"})
        SendAndTick(MakeFrame('B', v));
    ASSERT_EQ(View()->LogLineCount(), 2);
    ASSERT_TRUE(Frame()->Route(ID_RUN_PAUSE));

    // A log of another function.
    QTemporaryDir dir;
    const QString file = dir.filePath("acv.kvd");
    {
        std::ofstream out(file.toStdString(), std::ios::binary);
        for (const char* v : {" 230.1", " 230.2", " 230.3"})
            out << ChartLine(LabelOf('A'), v, " Vac") << '\n';
    }
    // Answers the question, if there is one, and picks the file in the dialog after it (none:
    // the dialog is cancelled).
    const auto open = [&](QMessageBox::StandardButton answer, const QString& chosen) {
        QString asked;
        OnModal([&asked, answer, chosen](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                modal->close();
                return;
            }
            asked = box->windowTitle() + ": " + box->text();
            EXPECT_EQ(box->button(QMessageBox::Yes)->text(), "&Yes");
            EXPECT_EQ(box->button(QMessageBox::No)->text(), "&No");
            if (answer == QMessageBox::Yes)
                AnswerNextFileDialog(chosen);
            box->button(answer)->click();
        });
        Frame()->Route(ID_FILE_OPEN);
        ProcessEvents();
        return asked;
    };

    // No keeps everything: the paused run, its port and its log.
    const QString asked = open(QMessageBox::No, file);
    EXPECT_TRUE(asked.startsWith("Pirandel 2: The run is paused.")) << asked.toStdString();
    EXPECT_EQ(View()->m_bRunning, 1);
    EXPECT_EQ(View()->m_bPauseEnabled, 0);
    EXPECT_TRUE(View()->m_com.m_bPortOpen);
    EXPECT_EQ(View()->LogLineCount(), 2);
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");

    // Yes, and then no file chosen after all: the same.
    EXPECT_FALSE(open(QMessageBox::Yes, QString()).isEmpty());
    EXPECT_EQ(View()->m_bRunning, 1);
    EXPECT_TRUE(View()->m_com.m_bPortOpen);
    EXPECT_EQ(View()->LogLineCount(), 2);

    // Yes stops the run, and the file is what the log holds.
    EXPECT_FALSE(open(QMessageBox::Yes, file).isEmpty());
    EXPECT_EQ(View()->m_bRunning, 0);
    EXPECT_FALSE(View()->m_com.m_bPortOpen);
    ASSERT_EQ(View()->LogLineCount(), 3);
    EXPECT_EQ(Line(0).substr(41, 3), "ACV");
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "acv.kvd");

    // Start is a new run: a log of the meter's readings only, under no name.
    ASSERT_TRUE(Frame()->Route(ID_RUN_START));
    View()->m_com.m_nReloadTicks = 1;
    EXPECT_EQ(View()->LogLineCount(), 0);
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");
    for (const char* v : {" 1.000", " 1.001", " 1.002"})
        SendAndTick(MakeFrame('B', v));
    ASSERT_EQ(View()->LogLineCount(), 2);
    EXPECT_EQ(Line(0).substr(41, 3), "DCV");
    EXPECT_EQ(Line(1).substr(41, 3), "DCV");
    EXPECT_TRUE(m_messages.empty());
}

// A change of function empties the log until the next sample; meanwhile repaints in Line or
// Bar mode draw the empty chart and say nothing. Choosing Line still tells of the empty log.
TEST_F(Acquisition, AnEmptyLogDuringARunDrawsTheEmptyChartWithoutAWord) {
    StartProgram();
    Frame()->show();
    StartRun();
    for (int i = 0; i < 6; ++i)
        SendAndTick(MakeFrame('B', " 2.000"));
    ASSERT_TRUE(Frame()->Route(ID_VIEW_LINE));
    EXPECT_EQ(Graph().pixelColor(46, 39), QColor(0, 0, 0)) << "the line of 2.000";

    for (int mode : {ID_VIEW_LINE, ID_VIEW_BAR}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(Frame()->Route(mode));
        // The meter changes function: the log is emptied until its next sample.
        SendAndTick(MakeFrame(mode == ID_VIEW_LINE ? 'A' : 'B', " 2.000", ' ',
                              mode == ID_VIEW_LINE ? "VAC" : "VDC"));
        ASSERT_EQ(View()->LogLineCount(), 0);
        // Repaints: a window passing over, a resize; the tick goes on without bytes.
        View()->Form()->repaint();
        View()->resize(View()->size() + QSize(10, 10));
        ProcessEvents();
        View()->OnTimer();
        ProcessEvents();
        EXPECT_TRUE(m_messages.empty()) << m_messages.front();
        const QImage& g = Graph();
        EXPECT_EQ(g.pixelColor(45, 100), QColor(0, 0, 0)) << "the axes stand";
        EXPECT_EQ(g.pixelColor(300, 135), QColor(0, 0, 0));
        for (int y = 6; y < 135; ++y)
            EXPECT_EQ(g.pixelColor(46, y), QColor(0, 255, 0)) << "no plot at " << y;
        // The next sample charts again.
        SendAndTick(MakeFrame(mode == ID_VIEW_LINE ? 'A' : 'B', " 2.000", ' ',
                              mode == ID_VIEW_LINE ? "VAC" : "VDC"));
        ASSERT_EQ(View()->LogLineCount(), 1);
    }

    // Paused, the run goes on: the idle tick's redraws say nothing either.
    SendAndTick(MakeFrame('A', " 2.000", ' ', "VAC"));
    ASSERT_EQ(View()->LogLineCount(), 0);
    ASSERT_TRUE(Frame()->Route(ID_RUN_PAUSE));
    View()->Form()->repaint();
    for (int i = 0; i < 3; ++i)
        View()->OnTimer();
    ProcessEvents();
    EXPECT_TRUE(m_messages.empty());

    // Asking for a chart of the empty log is told, once.
    ASSERT_TRUE(Frame()->Route(ID_VIEW_LINE));
    ProcessEvents();
    EXPECT_EQ(m_messages, std::vector<std::string>{"Data not exist !"});
}

TEST_F(Acquisition, StopBeforeTheFirstReadingLeavesNoWait) {
    StartProgram();
    StartRun();
    SendAndTick(MakeFrame('B', " 1.234")); // the first sample only starts the log
    ASSERT_EQ(View()->ItemText(IDC_VALUE), "WAIT");
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    EXPECT_NE(View()->ItemText(IDC_VALUE), "WAIT");

    // Paused and then stopped, or stopped by a pulled cable: the same.
    StartRun();
    ASSERT_TRUE(Frame()->Route(ID_RUN_PAUSE));
    ASSERT_EQ(View()->ItemText(IDC_VALUE), "WAIT") << "a paused run still waits";
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    EXPECT_NE(View()->ItemText(IDC_VALUE), "WAIT");

    StartRun();
    m_meter->CloseMaster();
    for (int i = 0; i < 20 && View()->m_bRunning; ++i) {
        QApplication::processEvents();
        View()->OnTimer();
    }
    ASSERT_EQ(View()->m_bRunning, 0);
    EXPECT_NE(View()->ItemText(IDC_VALUE), "WAIT");

    // A run that showed readings keeps its last one.
    m_meter = std::make_unique<TestPty>();
    m_settings->Write("[COMM]\nPort=1\nDevice2=" + m_meter->SlavePath() + "\n");
    StartRun();
    SendAndTick(MakeFrame('B', " 1.234"));
    SendAndTick(MakeFrame('B', " 1.235"));
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    EXPECT_EQ(View()->ItemText(IDC_VALUE), " 1.235");
}

} // namespace
