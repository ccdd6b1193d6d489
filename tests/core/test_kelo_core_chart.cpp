// The chart commands and the sample range on the core, with a screen that records.
#include "charts/trend_chart.h"
#include "core/kelo_core.h"
#include "platform/message_box.h"
#include "resources/ids.h"
#include "tests/charts/chart_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kReadingControls[] = {IDC_VALUE, IDC_UNIT, IDC_AC_MARK, IDC_AUX_VALUE, IDC_AUX_UNIT};

// Draws the real chart; the graph area and the dialog are records.
class ChartCore : public CKeloCore, public CKeloScreen {
public:
    ChartCore() { SetScreen(this); }
    std::vector<DrawList> paintings;
    std::map<int, bool> shown;
    bool dialogOk = false;
    int dialogStart = -1, dialogEnd = -1; // what the user enters
    int openedStart = -100, openedEnd = -100;
    int dialogs = 0;

    void ShowItem(int id, bool show) override { shown[id] = show; }
    void PaintGraphArea(const DrawList& list) override { paintings.push_back(list); }
    bool RunSampleRangeDialog(int& nStart, int& nEnd) override {
        ++dialogs;
        openedStart = nStart;
        openedEnd = nEnd;
        nStart = dialogStart;
        nEnd = dialogEnd;
        return dialogOk;
    }
};

class CoreChart : public testing::Test {
protected:
    void SetUp() override {
        m_previous = SetMessageSink([this](const std::string& t) { messages.push_back(t); });
    }
    void TearDown() override { SetMessageSink(m_previous); }

    void Fill(ChartCore& core, int lines, std::string_view valueText = " 1.000") {
        for (int i = 0; i < lines; ++i)
            core.AppendLogLine(ChartLine(LabelOf('B'), valueText));
    }

    std::vector<std::string> messages;

private:
    MessageSink m_previous;
};

TEST_F(CoreChart, LineAndBarSetTheModeHideTheReadingAndDraw) {
    struct Case {
        int command;
        int mode;
        bool bars;
    };
    for (const Case& c : {Case{ID_VIEW_LINE, 3, false}, Case{ID_VIEW_BAR, 4, true}}) {
        SCOPED_TRACE(c.command);
        ChartCore core;
        Fill(core, 3);
        core.SetViewMode(1);
        EXPECT_TRUE(core.OnCommand(c.command));
        EXPECT_EQ(core.m_nViewMode, c.mode);
        for (int id : kReadingControls)
            EXPECT_FALSE(core.shown[id]) << id;
        ASSERT_EQ(core.paintings.size(), 1u);
        bool pixels = false;
        for (const DrawPrimitive& p : core.paintings[0])
            pixels = pixels || std::holds_alternative<PixelPrimitive>(p);
        EXPECT_EQ(pixels, c.bars) << "bars start with a blue pixel each";
        EXPECT_EQ(std::string(core.m_szAxisTitle.data()), "DCV[ Vdc]");
        EXPECT_EQ(core.m_fChartValues[2], 1.0f);
        CCmdUI ui;
        EXPECT_TRUE(core.OnUpdateCommand(c.command, ui));
        EXPECT_TRUE(ui.enabled);
        EXPECT_FALSE(ui.checkable);
        EXPECT_TRUE(messages.empty());
    }
}

TEST_F(CoreChart, AnEmptyLogSaysSoOnceUntilAskedAgain) {
    ChartCore core;
    core.OnViewLine();
    EXPECT_EQ(core.m_nViewMode, 3);
    for (int id : kReadingControls)
        EXPECT_FALSE(core.shown[id]);
    EXPECT_TRUE(core.paintings.empty()) << "nothing is drawn";
    EXPECT_EQ(messages, std::vector<std::string>{"Data not exist !"});

    // Repaints and the idle tick's extra drawing do not repeat it.
    core.OnDraw();
    core.RedrawIfPending();
    core.OnTimer();
    EXPECT_EQ(messages.size(), 1u);

    // Choosing Bar is asking again.
    core.OnViewBar();
    EXPECT_EQ(core.m_nViewMode, 4);
    EXPECT_EQ(messages.size(), 2u);
    core.OnDraw();
    EXPECT_EQ(messages.size(), 2u);

    // A log that was charted and then emptied (a new run, an unlisted function) is news.
    Fill(core, 1);
    core.OnDraw();
    EXPECT_EQ(core.paintings.size(), 1u);
    core.ClearLogList();
    core.OnDraw();
    core.OnDraw();
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(core.paintings.size(), 1u);
}

// A run's log is empty between a change of function and its next sample: the chart stands empty
// whatever redraws it, and only choosing Line or Bar is told.
TEST_F(CoreChart, DuringARunAnEmptyLogDrawsTheEmptyChartWithoutAWord) {
    ChartCore core;
    core.m_bRunning = 1;
    core.m_bIdle = 0;
    core.m_bPauseEnabled = 1;
    core.SetViewMode(3);
    core.DrawTrendChart();
    core.OnDraw();
    core.m_bIdle = 1; // paused: the idle tick's extra drawing
    core.m_bPauseEnabled = 0;
    core.RedrawIfPending();
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(core.paintings.size(), 3u);
    EXPECT_EQ(core.paintings[0], EmptyTrendChart({}));

    core.OnViewBar();
    EXPECT_EQ(messages, std::vector<std::string>{"Data not exist !"});
    EXPECT_EQ(core.paintings.size(), 4u) << "the empty chart, then the word";
    core.OnDraw();
    EXPECT_EQ(messages.size(), 1u);

    // Once stopped, an empty log is told again as before.
    core.m_bRunning = 0;
    core.m_bNoDataShown = 0;
    core.OnDraw();
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(core.paintings.size(), 5u);
}

TEST_F(CoreChart, TheChosenRangeHoldsForEveryScreenChart) {
    ChartCore core;
    Fill(core, 150, " 2.000");
    core.m_fChartValues.fill(9.0f);
    core.m_nRangeStart = 100;
    core.m_nRangeEnd = 120;
    core.SetViewMode(3);
    core.DrawTrendChart();
    core.OnDraw();
    EXPECT_EQ(core.m_nRangeStart, 100);
    EXPECT_EQ(core.m_nRangeEnd, 120);
    EXPECT_EQ(core.m_fChartValues[99], 9.0f) << "before the range";
    EXPECT_EQ(core.m_fChartValues[100], 2.0f);
    EXPECT_EQ(core.m_fChartValues[119], 2.0f);
    EXPECT_EQ(core.m_fChartValues[120], 9.0f) << "past the range";
    // The 20 lines span the axis: the last, line 119, stands at 45 + 19 x 400 / 20.
    ASSERT_EQ(core.paintings.size(), 2u);
    const auto& last = std::get<LinePrimitive>(core.paintings[1].back());
    EXPECT_EQ(last.x1, 425);

    // With an empty log the range stays for the printout.
    ChartCore empty;
    empty.m_nRangeStart = 100;
    empty.m_nRangeEnd = 200;
    empty.OnViewLine();
    EXPECT_EQ(empty.m_nRangeStart, 100);
    EXPECT_EQ(empty.m_nRangeEnd, 200);
}

TEST_F(CoreChart, OutsideTheChartModesOnlyTheFrameIsDrawn) {
    ChartCore core;
    Fill(core, 5);
    core.SetViewMode(1);
    core.DrawTrendChart();
    ASSERT_EQ(core.paintings.size(), 1u);
    for (const DrawPrimitive& p : core.paintings[0])
        EXPECT_FALSE(std::holds_alternative<PixelPrimitive>(p));
    // The last primitive is the axis title, not a plotted line.
    EXPECT_TRUE(std::holds_alternative<TextPrimitive>(core.paintings[0].back()));
}

TEST_F(CoreChart, SampleRangeDialogOkTakesItsValuesCancelNothing) {
    struct Case {
        bool ok;
        int start, end;
        int rangeStart, rangeEnd;
    };
    const Case cases[] = {
        {true, 100, 200, 100, 200},
        {false, 100, 200, 0, 500},
        {true, 0, 1, 0, 1},
        {true, 500, 500, 500, 500},
    };
    for (const Case& c : cases) {
        ChartCore core;
        core.dialogOk = c.ok;
        core.dialogStart = c.start;
        core.dialogEnd = c.end;
        EXPECT_TRUE(core.OnCommand(ID_SAMPLE_RANGE));
        EXPECT_EQ(core.dialogs, 1);
        EXPECT_EQ(core.openedStart, 0);
        EXPECT_EQ(core.openedEnd, 500);
        EXPECT_EQ(core.m_nRangeStart, c.rangeStart);
        EXPECT_EQ(core.m_nRangeEnd, c.rangeEnd);
    }
    // It opens on the range in force.
    ChartCore core;
    core.m_nRangeStart = 30;
    core.m_nRangeEnd = 40;
    core.OnSampleRange();
    EXPECT_EQ(core.openedStart, 30);
    EXPECT_EQ(core.openedEnd, 40);
}

TEST_F(CoreChart, WithoutAWindowTheRangeDialogChangesNothing) {
    CKeloCore core;
    core.m_nRangeStart = 7;
    core.OnSampleRange();
    EXPECT_EQ(core.m_nRangeStart, 7);
    EXPECT_EQ(core.m_nRangeEnd, 500);
}

} // namespace
