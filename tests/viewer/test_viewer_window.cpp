// The viewer's window on real files under the offscreen platform: what it draws, pixel by
// pixel, the legend, cursors and statistics, the moves of the view, live follow and exports.
#include "tests/viewer/run_files.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/axis_ticks.h"
#include "viewer/run_plot.h"
#include "viewer/viewer_window.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace {

using namespace viewer;
using namespace viewer_test;

// An exact match after dropping the alpha, so a pixel blended with the background does not count
// as ink.
bool IsTraceColor(QRgb pixel, std::size_t trace) {
    return QColor(pixel) == CRunPlot::TraceColor(trace);
}

// For every column of the plot, the rows of the lane where trace's colour is; -1 for none.
struct ColumnInk {
    int top = -1, bottom = -1;
};
// Columns count from the lane's left edge, but top and bottom are rows of the whole image, with
// smaller numbers higher up. Each column is read downwards: the first hit sets top and each later
// one moves bottom, so a hole between the two goes unnoticed.
std::vector<ColumnInk> InkOf(const QImage& image, const QRect& lane, std::size_t trace) {
    std::vector<ColumnInk> ink(std::size_t(lane.width()));
    for (int x = lane.left(); x <= lane.right(); ++x)
        for (int y = lane.top(); y <= lane.bottom(); ++y)
            if (IsTraceColor(image.pixel(x, y), trace)) {
                ColumnInk& c = ink[std::size_t(x - lane.left())];
                if (c.top < 0)
                    c.top = y;
                c.bottom = y;
            }
    return ink;
}

// Opens files in the real window and takes pictures of its plot. Pending events are handled after
// a load, so that the layout has settled before lanes are measured. Lane rectangles are in widget
// coordinates and are used directly as pixels of the picture, which holds as long as one widget
// unit is one pixel.
class Viewer : public ViewerWindowTest {
protected:
    void Open(const char* name) {
        QString refusal;
        ASSERT_TRUE(m_window->Load(PathOf(name), refusal)) << refusal.toStdString();
        QCoreApplication::processEvents();
    }
    QImage Picture() const { return Plot()->grab().toImage(); }
    QRect Lane(std::size_t i = 0) const { return Plot()->Lanes(Plot()->size()).at(i).second; }
};

TEST_F(Viewer, ASpikeOfOneSampleInAMillionIsDrawnInItsColumnAtFullZoomOut) {
    const std::size_t spike = 654321;
    WriteRun(Local("day.csv"), 1000000, [&](std::size_t i) {
        return std::pair<std::string, std::string>(i == spike ? "9.000" : "1.000", "Vdc");
    });
    Open("day.csv");
    ASSERT_EQ(m_window->Model().SampleCount(), 1000000u) << "read in pieces, none lost";
    EXPECT_LE(double(m_window->Model().Bytes()) / 1e6, 32.0) << "bytes a sample";
    const QImage image = Picture();
    const QRect lane = Lane();
    const double t = m_window->Model().Traces()[0].samples[spike].time;
    // XOfTime counts from the plot's edge and the ink from the lane's, hence the subtraction.
    const int column = Plot()->XOfTime(t) - lane.left();
    const std::vector<ColumnInk> ink = InkOf(image, lane, 0);
    // Past the trace's name at the lane's top left, only the spike's column reaches up.
    const int middle = (lane.top() + lane.bottom()) / 2;
    for (int c = 120; c < lane.width(); ++c) {
        ASSERT_GE(ink[std::size_t(c)].bottom, 0) << "column " << c << " has no ink";
        // Checked in both directions: the spike must reach the upper half in its own column, and
        // no neighbour may be drawn up with it.
        EXPECT_EQ(ink[std::size_t(c)].top < middle, c == column) << "column " << c;
    }
    EXPECT_LT(ink[std::size_t(column)].top, lane.top() + lane.height() / 8);
}

TEST_F(Viewer, ARangeChangeFromMillivoltsToVoltsIsOneContinuousTrace) {
    // 0.900 V to 1.100 V in steps of 1 mV, shown as mV below 1 V and as V from there on.
    WriteRun(Local("range.csv"), 201, [](std::size_t i) {
        // Sample 99 is written as 999.0 mVdc and sample 100 as 1.000 Vdc. The padding to three
        // digits matters: 1007 has to become 1.007, not 1.7.
        const int mv = 900 + int(i);
        char text[16];
        if (mv < 1000)
            std::snprintf(text, sizeof text, "%d.0", mv);
        else
            std::snprintf(text, sizeof text, "%d.%03d", mv / 1000, mv % 1000);
        return std::pair<std::string, std::string>(text, mv < 1000 ? "mVdc" : "Vdc");
    });
    Open("range.csv");
    ASSERT_EQ(m_window->Model().Traces().size(), 1u);
    const std::vector<ColumnInk> ink = InkOf(Picture(), Lane(), 0);
    int previous = -1, columns = 0;
    for (std::size_t c = 120; c < ink.size(); ++c) {
        ASSERT_GE(ink[c].top, 0) << "a hole in column " << c;
        // The first column has no earlier one to compare with, as column 119 still lies in the
        // stretch left out for the name.
        if (previous >= 0) {
            // A missed change of unit would put neighbouring readings a factor of 1000 apart, far
            // more than 3 pixels.
            EXPECT_LE(std::abs(ink[c].bottom - ink[c - 1].bottom), 3) << "a jump at " << c;
        }
        previous = ink[c].bottom;
        ++columns;
    }
    // Guards the loop itself: on a narrow plot it would pass after looking at very little.
    EXPECT_GT(columns, 500);
    // Rows grow downwards, so a rising line starts with the larger number.
    EXPECT_GT(ink[120].bottom - ink.back().top, Lane().height() / 2) << "rises across the lane";
}

TEST_F(Viewer, APauseLeavesAGap) {
    std::ofstream out(Local("pause.csv"), std::ios::binary);
    out << kHeader;
    const double start = Midnight() + 9 * 3600;
    // The last reading before the pause is at 49.75 s, the next at 150 s and the end at 199.75 s,
    // so the pause takes about half the width.
    for (int i = 0; i < 400; ++i)
        out << Row(start + i * 0.25 + (i >= 200 ? 100 : 0), i % 2 ? "1.000" : "1.500");
    // Closing writes out what is still buffered; the window would otherwise read a shortened file.
    out.close();
    Open("pause.csv");
    const std::vector<ColumnInk> ink = InkOf(Picture(), Lane(), 0);
    const int pauseFrom = Plot()->XOfTime(start + 199 * 0.25) - Lane().left();
    const int pauseTo = Plot()->XOfTime(start + 200 * 0.25 + 100) - Lane().left();
    ASSERT_GT(pauseTo - pauseFrom, 300);
    for (int c = 120; c < int(ink.size()); ++c) {
        // Both bounds are strict, because the columns of the readings on either side of the pause
        // do have ink.
        const bool inPause = c > pauseFrom && c < pauseTo;
        EXPECT_EQ(ink[std::size_t(c)].top < 0, inPause) << "column " << c;
    }
}

TEST_F(Viewer, TheLegendTogglesATrace) {
    std::ofstream out(Local("two.csv"), std::ios::binary);
    out << kHeader;
    const double start = Midnight();
    for (int i = 0; i < 100; ++i)
        out << (i < 50 ? Row(start + i, "1.000") : Row(start + i, "2.000", "kOHM", "OHM"));
    out.close();
    Open("two.csv");
    ASSERT_EQ(m_window->Model().Traces().size(), 2u);
    // Searches the whole picture rather than a lane, since a hidden trace has no lane to search.
    auto inked = [&](std::size_t trace) {
        const QImage image = Picture();
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (IsTraceColor(image.pixel(x, y), trace))
                    return true;
        return false;
    };
    EXPECT_EQ(Plot()->Lanes(Plot()->size()).size(), 2u);
    EXPECT_TRUE(inked(1));
    QCheckBox* ohm = m_window->LegendBox(1);
    ASSERT_NE(ohm, nullptr);
    EXPECT_EQ(ohm->text(), QStringLiteral("OHM (Ω)"));
    QTest::mouseClick(ohm, Qt::LeftButton);
    EXPECT_FALSE(ohm->isChecked());
    EXPECT_EQ(Plot()->Lanes(Plot()->size()).size(), 1u);
    EXPECT_FALSE(inked(1));
    EXPECT_TRUE(inked(0));
    // The statistics have one line for each shown trace, so with one left there is no line break.
    EXPECT_EQ(m_window->StatsText().count(QLatin1Char('\n')), 0) << "the hidden trace's go";
    QTest::mouseClick(ohm, Qt::LeftButton);
    EXPECT_TRUE(inked(1));
    // Hidden again, then another file: its lanes all start shown.
    QTest::mouseClick(ohm, Qt::LeftButton);
    // Loading the same file again while OHM is hidden must not carry the choice over. The box is
    // asked for anew, as ohm was obtained before this load.
    Open("two.csv");
    EXPECT_EQ(Plot()->Lanes(Plot()->size()).size(), 2u);
    EXPECT_TRUE(m_window->LegendBox(1)->isChecked());
}

} // namespace
