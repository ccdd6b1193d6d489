// View > Zoom: the whole form drawn larger, up to what the window holds, and at 100 % drawn
// exactly as the form is drawn without any zoom.
#include "tests/app/app_fixture.h"

#include "app/form_zoom.h"
#include "app/graph_area.h"
#include "app/log_list_view.h"
#include "datafiles/data_files.h"
#include "resources/ids.h"

#include <QGraphicsView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstdlib>
#include <fstream>

namespace {

std::string LogLineOf(int n) {
    std::string line =
        " 10:00:" + std::to_string(10 + n) + "       " + std::to_string(n % 4) + ".250 V  DC";
    line.resize(67, ' ');
    return line;
}

QImage Shot(QWidget* widget) {
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The box around the pixels of colour in the image's area, in the area's coordinates.
QRect InkBox(const QImage& image, const QRect& area, QRgb colour) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) == colour)
                box |= QRect(x - area.left(), y - area.top(), 1, 1);
    return box;
}

class Zoom : public AppTest {
protected:
    // The main window at a size, its events run, as a user who drags its corner.
    void WindowSize(int width, int height) {
        Frame()->resize(width, height);
        ProcessEvents();
    }
    void Command(int id) {
        Frame()->Route(id);
        ProcessEvents();
    }
    CFormZoom* ZoomOf() const { return View()->Zoom(); }

public:
    // The states a form is seen in: a reading, a chart of a log, a logic dump.
    void ShowReading() {
        View()->SetViewMode(1);
        View()->SetItemText(IDC_VALUE, " 4.917");
        View()->SetItemText(IDC_UNIT, "V");
        View()->SetItemText(IDC_AC_MARK, "DC");
        View()->SetItemText(IDC_AUX_VALUE, "50.00");
        View()->SetItemText(IDC_AUX_UNIT, "Hz");
        ProcessEvents();
    }
    void ShowChart() {
        std::string bytes;
        for (int n = 0; n < 40; ++n)
            bytes += LogLineOf(n) + "\n";
        Open(bytes);
    }
    void ShowDump() {
        std::array<char, datafiles::kDumpValues> dump{};
        for (std::size_t i = 0; i < dump.size(); ++i)
            dump[i] = static_cast<char>(i * 37);
        Open(datafiles::ComposeDumpFile(dump));
    }
    void Open(const std::string& bytes) {
        const QString path = m_dir.filePath("shown.kvd");
        std::ofstream(path.toStdString(), std::ios::binary) << bytes;
        ASSERT_TRUE(View()->OpenDataFile(path.toStdString()));
        ProcessEvents();
    }

protected:
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Zoom, AtOneHundredPercentTheFormIsDrawnPixelForPixelAsWithoutZoom) {
    struct Case {
        const char* name;
        void (Zoom::*show)();
    };
    for (const Case& c : {Case{"reading", &Zoom::ShowReading}, Case{"chart", &Zoom::ShowChart},
                          Case{"dump", &Zoom::ShowDump}}) {
        SCOPED_TRACE(c.name);
        Start();
        WindowSize(1600, 1200);
        (this->*c.show)();
        // The unzoomed path: the form in the scroll area as it has always been drawn.
        const QImage view = Shot(View());
        const QImage form = Shot(View()->Form());
        ASSERT_EQ(ZoomOf()->Percent(), 100);

        Command(ID_VIEW_ZOOM_IN);
        Command(ID_VIEW_ZOOM_IN);
        ASSERT_EQ(ZoomOf()->Percent(), 150);
        EXPECT_NE(Shot(View()), view);
        Command(ID_VIEW_ZOOM_RESET);
        ASSERT_EQ(ZoomOf()->Percent(), 100);
        EXPECT_EQ(ZoomOf()->ZoomedView(), nullptr);
        EXPECT_EQ(View()->widget(), View()->Form());
        EXPECT_TRUE(Shot(View()) == view);
        EXPECT_TRUE(Shot(View()->Form()) == form);

        // Zoom Out back to 100 % ends in the same place.
        Command(ID_VIEW_ZOOM_IN);
        Command(ID_VIEW_ZOOM_OUT);
        EXPECT_TRUE(Shot(View()) == view);
        Stop();
    }
}

TEST_F(Zoom, TwoHundredPercentDrawsDigitsPanesAndChartsTwiceAsLarge) {
    Start();
    WindowSize(1600, 1200);
    ShowReading();
    const QSize formSize = View()->Form()->size();
    const QImage before = Shot(View()->Form());
    const QRect graph = View()->GraphArea()->geometry();
    // Inside the graph area's black border.
    const QRect digits = InkBox(before, graph.adjusted(2, 2, -2, -2), qRgb(0, 0, 0));
    ASSERT_FALSE(digits.isEmpty());

    for (int step : {125, 150, 175, 200}) {
        Command(ID_VIEW_ZOOM_IN);
        EXPECT_EQ(ZoomOf()->Percent(), step);
    }
    QGraphicsView* zoomed = ZoomOf()->ZoomedView();
    ASSERT_NE(zoomed, nullptr);
    EXPECT_EQ(zoomed->size(), formSize * 2);
    const QImage after = Shot(zoomed);
    const QRect graph2(graph.topLeft() * 2, graph.size() * 2);
    // The green area is where it was, twice as large, and so is the reading in it.
    EXPECT_EQ(after.pixel(graph2.left() + 4, graph2.top() + 4), qRgb(0, 255, 0));
    EXPECT_EQ(after.pixel(graph2.right() - 4, graph2.bottom() - 4), qRgb(0, 255, 0));
    const QRect digits2 = InkBox(after, graph2.adjusted(4, 4, -4, -4), qRgb(0, 0, 0));
    // Glyphs drawn at twice the size are hinted anew, so their ink is not exactly twice.
    EXPECT_NEAR(double(digits2.width()) / digits.width(), 2.0, 0.2);
    EXPECT_NEAR(double(digits2.height()) / digits.height(), 2.0, 0.2);
    EXPECT_NEAR(digits2.left(), 2 * digits.left(), 6);
    EXPECT_NEAR(digits2.center().y(), 2 * digits.center().y(), 12);
    if (const char* keep = std::getenv("KELO_ZOOM_SHOTS")) {
        before.save(QString::fromLocal8Bit(keep) + "/form-100.png");
        after.save(QString::fromLocal8Bit(keep) + "/form-200.png");
        Shot(Frame()).save(QString::fromLocal8Bit(keep) + "/window-200.png");
    }
    // The log list grows too: its cyan is twice as wide.
    const QRect list = View()->LogList()->geometry();
    EXPECT_NEAR(
        InkBox(after, QRect(list.topLeft() * 2, list.size() * 2), qRgb(0, 255, 255)).width(),
        2 * InkBox(before, list, qRgb(0, 255, 255)).width(), 4);
}

TEST_F(Zoom, StepsGoOnlyAsFarAsTheWindowHolds) {
    Start();
    // The program's own 640 x 480 window holds the form at 100 % only.
    ASSERT_LT(View()->maximumViewportSize().width(), View()->Form()->width() * 5 / 4);
    EXPECT_FALSE(Frame()->QueryCommand(ID_VIEW_ZOOM_IN).enabled);
    EXPECT_FALSE(Frame()->QueryCommand(ID_VIEW_ZOOM_OUT).enabled);
    EXPECT_FALSE(Frame()->QueryCommand(ID_VIEW_ZOOM_RESET).enabled);
    Command(ID_VIEW_ZOOM_IN);
    EXPECT_EQ(ZoomOf()->Percent(), 100);

    // A large window: each step while the form fits, then no further.
    WindowSize(1400, 1000);
    std::vector<int> steps;
    while (Frame()->QueryCommand(ID_VIEW_ZOOM_IN).enabled && steps.size() < 10) {
        Command(ID_VIEW_ZOOM_IN);
        steps.push_back(ZoomOf()->Percent());
    }
    ASSERT_FALSE(steps.empty());
    const int top = steps.back();
    EXPECT_EQ(steps, std::vector<int>(CFormZoom::Steps().begin() + 1,
                                      CFormZoom::Steps().begin() + 1 + steps.size()));
    const QSize room = View()->maximumViewportSize();
    EXPECT_LE(ZoomOf()->ZoomedView()->width(), room.width());
    EXPECT_LE(ZoomOf()->ZoomedView()->height(), room.height());
    const int next = CFormZoom::Steps()[steps.size() + 1];
    EXPECT_TRUE(View()->Form()->width() * next / 100 > room.width() ||
                View()->Form()->height() * next / 100 > room.height());
    EXPECT_TRUE(Frame()->QueryCommand(ID_VIEW_ZOOM_OUT).enabled);

    // A smaller window steps the form down to what it holds; the chosen step comes back.
    WindowSize(900, 700);
    EXPECT_LT(ZoomOf()->Percent(), top);
    EXPECT_LE(ZoomOf()->ZoomedView() ? ZoomOf()->ZoomedView()->width() : View()->Form()->width(),
              View()->maximumViewportSize().width());
    WindowSize(640, 480);
    EXPECT_EQ(ZoomOf()->Percent(), 100);
    EXPECT_EQ(View()->widget(), View()->Form());
    WindowSize(1400, 1000);
    EXPECT_EQ(ZoomOf()->Percent(), top);
}

TEST_F(Zoom, TheKeysZoomAndTheZoomedFormStillTakesClicks) {
    Start();
    WindowSize(1600, 1200);
    QTest::keyClick(Frame(), Qt::Key_Plus, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_EQ(ZoomOf()->Percent(), 125);
    QTest::keyClick(Frame(), Qt::Key_Equal, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_EQ(ZoomOf()->Percent(), 150);
    QTest::keyClick(Frame(), Qt::Key_Minus, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_EQ(ZoomOf()->Percent(), 125);
    QTest::keyClick(Frame(), Qt::Key_Plus, Qt::ControlModifier);
    QTest::keyClick(Frame(), Qt::Key_Plus, Qt::ControlModifier);
    ProcessEvents();
    ASSERT_EQ(ZoomOf()->Percent(), 175);

    // REL, clicked where the zoomed form shows it.
    QWidget* rel = View()->Item(IDC_REL);
    const QPoint centre = rel->geometry().center() * 1.75;
    QGraphicsView* zoomed = ZoomOf()->ZoomedView();
    ASSERT_NE(zoomed, nullptr);
    EXPECT_EQ(View()->m_bRel, 0);
    QTest::mouseClick(zoomed->viewport(), Qt::LeftButton, {}, centre);
    ProcessEvents();
    EXPECT_EQ(View()->m_bRel, 1);

    QTest::keyClick(Frame(), Qt::Key_0, Qt::ControlModifier);
    ProcessEvents();
    EXPECT_EQ(ZoomOf()->Percent(), 100);
}

TEST_F(Zoom, EachMeasurementWindowHasItsOwnZoom) {
    Start();
    WindowSize(1600, 1200);
    CKeloView* first = View();
    Command(ID_VIEW_ZOOM_IN);
    Command(ID_FILE_NEW);
    CKeloView* second = View();
    ASSERT_NE(first, second);
    EXPECT_EQ(second->Zoom()->Percent(), 100);
    EXPECT_EQ(first->Zoom()->ChosenPercent(), 125);
    Frame()->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(first->parentWidget()));
    ProcessEvents();
    EXPECT_EQ(View(), first);
    EXPECT_EQ(first->Zoom()->Percent(), 125);
    EXPECT_EQ(second->Zoom()->Percent(), 100);
}
