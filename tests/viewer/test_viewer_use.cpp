// The viewer as a user works it: moves of the view by wheel, box, keys and scroll bar with
// undo; cursors and the statistics of the visible range; a recording followed as it grows;
// exports read back; damaged files and files that are no run.
#include "datafiles/csv_rows.h"
#include "tests/viewer/run_files.h"
#include "tests/viewer/viewer_fixture.h"
#include "viewer/axis_ticks.h"
#include "viewer/run_plot.h"
#include "viewer/viewer_window.h"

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

class ViewerUse : public ViewerWindowTest {
protected:
    void Write(const char* name, const std::string& bytes, bool append = false) const {
        std::ofstream out(Local(name),
                          std::ios::binary | (append ? std::ios::app : std::ios::trunc));
        out << bytes;
    }
    void Open(const char* name) {
        QString refusal;
        ASSERT_TRUE(m_window->Load(PathOf(name), refusal)) << refusal.toStdString();
    }
    // Five readings of 1 V to 5 V, one a second.
    void OpenFive() {
        std::string csv = kHeader;
        for (int i = 0; i < 5; ++i)
            csv += Row(m_start + i, std::to_string(i + 1) + ".000");
        Write("five.csv", csv);
        Open("five.csv");
    }
    ViewRange& Range() const { return m_window->Range(); }
    QPoint At(double t) const {
        return QPoint(Plot()->XOfTime(t), Plot()->PlotRect().center().y());
    }
    const double m_start = Midnight() + 10 * 3600;
};

TEST_F(ViewerUse, TheStatisticsAreThoseOfTheVisibleRange) {
    OpenFive();
    // Computed here: 1..5 have the mean 3 and the deviation sqrt(10 / 4).
    const std::string whole = "DCV   n 5   min " + ValueText(1, "V") + "   max " +
                              ValueText(5, "V") + "   mean " + ValueText(3, "V") + "   σ " +
                              ValueText(std::sqrt(10.0 / 4), "V");
    EXPECT_EQ(m_window->StatsText().toStdString(), whole);
    // A box dragged over the second to the fourth reading.
    QTest::mousePress(Plot(), Qt::LeftButton, {}, At(m_start + 0.8));
    QTest::mouseMove(Plot(), At(m_start + 2.0));
    QTest::mouseRelease(Plot(), Qt::LeftButton, {}, At(m_start + 3.2));
    EXPECT_NEAR(Range().Start(), m_start + 0.8, 0.02);
    EXPECT_NEAR(Range().End(), m_start + 3.2, 0.02);
    EXPECT_EQ(m_window->StatsText().toStdString(),
              "DCV   n 3   min " + ValueText(2, "V") + "   max " + ValueText(4, "V") + "   mean " +
                  ValueText(3, "V") + "   σ " + ValueText(1, "V"));
    // A band of 1.5 V to 3.5 V: 4 V is over it until the next reading, 1 V under it, within
    // the range shown.
    Plot()->SetLimitBand("DCV", LimitBand{1.5, 3.5});
    EXPECT_TRUE(Plot()->LimitBandOf("DCV"));
    const double over = std::min(m_start + 4, Range().End()) - (m_start + 3);
    const double under = (m_start + 1) - std::max(m_start, Range().Start());
    EXPECT_TRUE(m_window->StatsText().endsWith(
        QString::fromStdString("over " + DurationText(over) + "   under " + DurationText(under))))
        << m_window->StatsText().toStdString();
    QTest::keyClick(Plot(), Qt::Key_Home);
    EXPECT_TRUE(m_window->StatsText().endsWith(QStringLiteral("over 1.000 s   under 1.000 s")))
        << m_window->StatsText().toStdString();
}

TEST_F(ViewerUse, TwoCursorsGiveTheTimeAndValueBetweenThem) {
    OpenFive();
    QTest::mouseClick(Plot(), Qt::LeftButton, {}, At(m_start + 1));
    // The run's last moment is the plot's right edge: a click just inside it.
    QTest::mouseClick(Plot(), Qt::LeftButton, {}, At(m_start + 3.99));
    ASSERT_TRUE(Plot()->CursorA() && Plot()->CursorB());
    const double a = *Plot()->CursorA(), b = *Plot()->CursorB();
    EXPECT_NEAR(a, m_start + 1, 0.01);
    EXPECT_NEAR(b, m_start + 3.99, 0.01);
    EXPECT_EQ(m_window->CursorText().toStdString(),
              "A " + InstantText(a, TimeKind::WallClock, 3600) + "   B " +
                  InstantText(b, TimeKind::WallClock, 3600) + "   Δt " + DurationText(b - a) +
                  "\nDCV   A " + ValueText(2, "V") + "   B " + ValueText(5, "V") + "   Δ " +
                  ValueText(3, "V"));
    // The mouse over a reading shows its time and value.
    QTest::mouseMove(Plot(), At(m_start + 2));
    EXPECT_NE(m_window->HoverText().indexOf(QStringLiteral("DCV 3.0000 V")), -1)
        << m_window->HoverText().toStdString();
    // A third click moves the nearer cursor: here B, to the third reading.
    QTest::mouseClick(Plot(), Qt::LeftButton, {}, At(m_start + 3));
    EXPECT_EQ(*Plot()->CursorA(), a);
    EXPECT_NEAR(*Plot()->CursorB(), m_start + 3, 0.01);
    EXPECT_TRUE(m_window->CursorText().endsWith(QString::fromStdString("Δ " + ValueText(2, "V"))))
        << m_window->CursorText().toStdString();
    QTest::keyClick(Plot(), Qt::Key_Escape);
    EXPECT_FALSE(Plot()->CursorA());
    EXPECT_TRUE(m_window->CursorText().isEmpty());
}

TEST_F(ViewerUse, WheelKeysAndScrollBarMoveTheViewAndBackspaceUndoesTheZooms) {
    std::string csv = kHeader;
    for (int i = 0; i < 1000; ++i)
        csv += Row(m_start + i, "1.000");
    Write("long.csv", csv);
    Open("long.csv");
    const double whole = Range().Span();
    // The wheel zooms around the mouse: the time under it stays under it.
    const QPoint mouse = At(m_start + 300);
    const double under = Plot()->TimeAtX(mouse.x());
    QWheelEvent wheel(mouse, Plot()->mapToGlobal(mouse), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(Plot(), &wheel);
    EXPECT_NEAR(Range().Span(), whole * 0.8, 1e-6);
    EXPECT_NEAR(Plot()->TimeAtX(mouse.x()), under, Range().Span() / 1000);
    QTest::keyClick(Plot(), Qt::Key_Plus);
    EXPECT_NEAR(Range().Span(), whole * 0.4, 1e-6);
    const double start = Range().Start();
    QTest::keyClick(Plot(), Qt::Key_Right);
    EXPECT_NEAR(Range().Start(), start + Range().Span() / 8, 1e-6);
    QTest::keyClick(Plot(), Qt::Key_End);
    EXPECT_DOUBLE_EQ(Range().End(), Range().RunEnd());
    QTest::keyClick(Plot(), Qt::Key_Home);
    EXPECT_DOUBLE_EQ(Range().Span(), whole);
    // The scroll bar of a zoomed view moves it through the run.
    QTest::keyClick(Plot(), Qt::Key_Plus);
    QScrollBar* bar = m_window->TimeScrollBar();
    EXPECT_NEAR(bar->pageStep(), (bar->maximum() + bar->pageStep()) / 2, 1);
    bar->setValue(0);
    EXPECT_DOUBLE_EQ(Range().Start(), Range().RunStart());
    bar->setValue(bar->maximum());
    EXPECT_NEAR(Range().End(), Range().RunEnd(), 1e-3);
    // Back through the zooms: the last +, Home, the first +, the wheel; pans are no zooms.
    const double spans[] = {whole, whole * 0.4, whole * 0.8, whole};
    for (double span : spans) {
        QTest::keyClick(Plot(), Qt::Key_Backspace);
        EXPECT_NEAR(Range().Span(), span, 1e-6);
    }
    EXPECT_EQ(Range().UndoDepth(), 0u);
}

TEST_F(ViewerUse, ARecordingWrittenToWhileOpenIsFollowedWithoutHalfRows) {
    std::string csv = kHeader;
    for (int i = 0; i < 10; ++i)
        csv += Row(m_start + i, "1.000");
    Write("live.csv", csv);
    Open("live.csv");
    ASSERT_EQ(m_window->Model().SampleCount(), 10u);
    // A row and a half: the half waits for the rest of its bytes.
    const std::string next = Row(m_start + 11, "2.000");
    Write("live.csv", Row(m_start + 10, "1.500") + next.substr(0, 17), true);
    const auto size = [&] { return QFileInfo(PathOf("live.csv")).size(); };
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return qint64(m_window->Model().BytesGiven()) == size(); }, 10000));
    EXPECT_EQ(m_window->Model().SampleCount(), 11u);
    EXPECT_DOUBLE_EQ(Range().End(), m_start + 10) << "the whole run, grown";
    EXPECT_NE(m_window->Note().indexOf(QStringLiteral("unfinished")), -1);
    Write("live.csv", next.substr(17), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->Model().SampleCount() == 12u; }, 10000));
    EXPECT_FLOAT_EQ(m_window->Model().Traces()[0].samples[11].value, 2.f);
    EXPECT_TRUE(m_window->Note().isEmpty());
    // Moved back by the user, the view stays where it is put.
    QTest::keyClick(Plot(), Qt::Key_Plus);
    QTest::keyClick(Plot(), Qt::Key_Left);
    const double start = Range().Start(), end = Range().End();
    Write("live.csv", Row(m_start + 12, "3.000") + Row(m_start + 13, "3.000"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->Model().SampleCount() == 14u; }, 10000));
    EXPECT_DOUBLE_EQ(Range().Start(), start);
    EXPECT_DOUBLE_EQ(Range().End(), end);
    // End follows the newest again.
    QTest::keyClick(Plot(), Qt::Key_End);
    Write("live.csv", Row(m_start + 20, "3.000"), true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_window->Model().SampleCount() == 15u; }, 10000));
    EXPECT_DOUBLE_EQ(Range().End(), m_start + 20);
    EXPECT_NEAR(Range().Span(), end - start, 1e-9);
}

TEST_F(ViewerUse, ExportsOfTheViewReadBack) {
    std::string csv = kHeader;
    for (int i = 0; i < 100; ++i)
        csv += Row(m_start + i, std::to_string(i % 7) + ".000") +
               (i == 50 ? Row(m_start + i + 0.5, "", "Vdc", "DCV", true) : "");
    Write("run.csv", csv);
    Open("run.csv");
    Range().ZoomTo(m_start + 20, m_start + 60);
    QString error;
    // PNG: a picture of the plot, with the trace in it.
    ASSERT_TRUE(m_window->ExportPng(PathOf("view.png"), error)) << error.toStdString();
    QImage png(PathOf("view.png"));
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), Plot()->size());
    bool traced = false;
    for (int x = 0; x < png.width() && !traced; ++x)
        for (int y = 0; y < png.height() && !traced; ++y)
            traced = QColor(png.pixel(x, y)) == CRunPlot::TraceColor(0);
    EXPECT_TRUE(traced);
    // SVG: well-formed XML that strokes in the trace's colour.
    ASSERT_TRUE(m_window->ExportSvg(PathOf("view.svg"), error)) << error.toStdString();
    QFile svgFile(PathOf("view.svg"));
    ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&svgFile);
    int strokes = 0;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            xml.attributes().value(QStringLiteral("stroke")) == CRunPlot::TraceColor(0).name())
            ++strokes;
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_GT(strokes, 0);
    // CSV: the rows of the visible range as the recording holds them, over range included.
    ASSERT_TRUE(m_window->ExportCsv(PathOf("view.csv"), error)) << error.toStdString();
    std::string expected = kHeader;
    for (int i = 20; i <= 60; ++i)
        expected += Row(m_start + i, std::to_string(i % 7) + ".000") +
                    (i == 50 ? Row(m_start + i + 0.5, "", "Vdc", "DCV", true) : "");
    QFile back(PathOf("view.csv"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll().toStdString(), expected);
    RunModel model;
    std::string refusal;
    ASSERT_TRUE(model.Start(expected, "view.csv", refusal));
    EXPECT_EQ(model.SampleCount(), 42u);
}

TEST_F(ViewerUse, ADamagedRecordingOpensWithWhatItHoldsAndSaysWhatWasSkipped) {
    Write("damaged.csv", kHeader + Row(m_start, "1.000") + "\x01\x02garbage\n" +
                             Row(m_start + 1, "2.000") + Row(m_start + 2, "3.0").substr(0, 12));
    Open("damaged.csv");
    EXPECT_EQ(m_window->Model().SampleCount(), 2u);
    EXPECT_EQ(m_window->Note().toStdString(),
              "Skipped 1 row: 1 with cells missing (line 3). The last row is unfinished; it is "
              "shown once the rest of it is written.");
}

TEST_F(ViewerUse, AFileThatIsNoRunIsRefusedAndTheWindowKeepsWhatItShowed) {
    OpenFive();
    Write("notes.txt", "Shopping: milk, bread\n");
    QString refusal;
    EXPECT_FALSE(m_window->Load(PathOf("notes.txt"), refusal));
    EXPECT_EQ(refusal.toStdString(),
              "\"notes.txt\" is neither a recording nor a log file: it begins with neither the "
              "header of a recording's readings nor a log line.");
    EXPECT_FALSE(m_window->Load(PathOf("missing.csv"), refusal));
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("\"missing.csv\" cannot be read: ")))
        << refusal.toStdString();
    EXPECT_EQ(m_window->Model().SampleCount(), 5u);
    EXPECT_EQ(m_window->Path(), PathOf("five.csv"));
}

TEST_F(ViewerUse, ALogFileShowsItsClockAndExportsAsTheLogsCsv) {
    std::string kvd;
    for (int i = 0; i < 8; ++i)
        kvd += Record("12:00:0" + std::to_string(i / 2), " 1.00" + std::to_string(i));
    Write("run.kvd", kvd);
    Open("run.kvd");
    EXPECT_EQ(m_window->Model().Kind(), TimeKind::Clock);
    EXPECT_EQ(m_window->Model().SampleCount(), 8u);
    QString error;
    ASSERT_TRUE(m_window->ExportCsv(PathOf("log.csv"), error));
    QFile back(PathOf("log.csv"));
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(back.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 10) << "the header, 8 rows and the end";
    // As kelo-log --from writes a log's rows.
    EXPECT_EQ(lines[0] + QLatin1Char('\n'), QString::fromStdString(datafiles::CsvHeader()));
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(lines[i + 1] + QLatin1Char('\n'),
                  QString::fromStdString(datafiles::CsvRowOfLogLine(
                      std::string_view(kvd).substr(std::size_t(i) * 68, 67))));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("12:00:00,1.000,Vdc,,,DCV,0")));
    EXPECT_TRUE(lines[8].startsWith(QStringLiteral("12:00:03,1.007,Vdc,,,DCV,0")));
}

} // namespace
