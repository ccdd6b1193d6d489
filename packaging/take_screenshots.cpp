// The screenshots of the software centres, taken of the real program on the offscreen
// platform, reading the meter simulator on a pseudo-terminal:
//   take_screenshots OUTDIR KELO_METER WIDTH HEIGHT [ZOOM_SHOT.png]
// writes OUTDIR/reading.png (a run in progress) and OUTDIR/chart.png (its log as a line
// chart); with ZOOM_SHOT, also the reading at 200 % in a window large enough to hold it.
#include "app/form_zoom.h"
#include "app/kelo_app.h"
#include "app/kelo_view.h"
#include "app/main_frame.h"
#include "platform/message_box.h"
#include "resources/ids.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool Save(QWidget* window, const QString& path) {
    // Whatever is pending is drawn before the picture is taken.
    WaitFor([] { return false; }, 100);
    if (window->grab().save(path, "PNG"))
        return true;
    std::fprintf(stderr, "take_screenshots: cannot write %s\n", qPrintable(path));
    return false;
}

int Fail(const char* what) {
    std::fprintf(stderr, "take_screenshots: %s\n", what);
    return 1;
}

// The program's settings and recordings stay in the scratch folder: COM1 is the simulator,
// a sample every 50 ms, no recording.
bool WriteSettings(const QTemporaryDir& scratch, const QString& meter) {
    QFile ini(scratch.filePath(QStringLiteral("kelo.ini")));
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(QStringLiteral("[COMM]\nPort=0\nDevice1=%1\n[Sampling Time]\nCurrent=1\n"
                                 "Use display=\" 50 mSEC\"\n[Recording]\nEnabled=0\n")
                      .arg(meter)
                      .toLocal8Bit()) < 0)
        return false;
    ini.close();
    qputenv("KELO_INI", QFile::encodeName(ini.fileName()));
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.path()));
    return true;
}

// A DC voltage swinging as a slow sine, on the pseudo-terminal at meter.
bool StartSimulator(QProcess& simulator, const QString& program, const QString& meter) {
    simulator.start(
        program, {QStringLiteral("--pty"), meter, QStringLiteral("--function"), QStringLiteral("B"),
                  QStringLiteral("--signal"), QStringLiteral("sine"), QStringLiteral("--center"),
                  QStringLiteral("2.2"), QStringLiteral("--amplitude"), QStringLiteral("1.4"),
                  QStringLiteral("--period"), QStringLiteral("2")});
    return simulator.waitForStarted() && WaitFor([&] { return QFile::exists(meter); }, 10000);
}

// The reading at 200 %, in a window large enough to hold it.
int SaveZoomShot(CMainFrame* frame, CKeloView* view, const QString& path) {
    frame->resize(1400, 1000);
    WaitFor([] { return false; }, 100);
    frame->Route(ID_VIEW_TEXT);
    for (int i = 0; i < 4; ++i)
        frame->Route(ID_VIEW_ZOOM_IN);
    if (view->Zoom()->Percent() != 200)
        return Fail("the window does not hold the form at 200 %");
    return Save(frame, path) ? 0 : 1;
}

// A run, then its log as a line chart, then (with zoomShot) the zoomed reading.
int SaveShots(CMainFrame* frame, const QDir& out, const QString& zoomShot) {
    frame->Route(ID_RUN_START);
    CKeloView* view = frame->ActiveView();
    if (view == nullptr)
        return Fail("the program shows no view");
    int code = 0;
    if (!WaitFor([view] { return view->Core().LogLineCount() >= 80; }, 30000))
        code = Fail("the run logged too few lines");
    if (code == 0 && !Save(frame, out.filePath(QStringLiteral("reading.png"))))
        code = 1;
    // The chart over the run's lines, as Sample Range would set it.
    view->Core().m_nRangeStart = 0;
    view->Core().m_nRangeEnd = 100;
    frame->Route(ID_VIEW_LINE);
    if (code == 0 && !Save(frame, out.filePath(QStringLiteral("chart.png"))))
        code = 1;
    if (code == 0 && !zoomShot.isEmpty())
        code = SaveZoomShot(frame, view, zoomShot);
    frame->Route(ID_RUN_STOP);
    view->Core().m_bLogUnsaved = 0;
    return code;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5)
        return Fail("usage: take_screenshots OUTDIR KELO_METER WIDTH HEIGHT [ZOOM_SHOT.png]");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    QTemporaryDir scratch;
    const QString meter = scratch.filePath(QStringLiteral("meter"));
    if (!WriteSettings(scratch, meter))
        return Fail("cannot write the settings file");

    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pirandel 2"));
    SetMessageSink([](const std::string& text) {
        std::fprintf(stderr, "take_screenshots: the program says: %s\n", text.c_str());
        std::exit(1);
    });
    QProcess simulator;
    if (!StartSimulator(simulator, QString::fromLocal8Bit(argv[2]), meter))
        return Fail("the meter simulator did not start");

    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    int code = 0;
    {
        CKeloApp app;
        if (!app.InitInstance())
            return Fail("the program did not start");
        CMainFrame* frame = app.MainFrame();
        // The window fits itself to its outer size in its first half second; the picture is of
        // the size asked for, after that.
        WaitFor([] { return false; }, 600);
        frame->resize(QString::fromLocal8Bit(argv[3]).toInt(),
                      QString::fromLocal8Bit(argv[4]).toInt());
        code = SaveShots(frame, out, argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString());
        frame->close();
        WaitFor([] { return false; }, 50);
        app.ExitInstance();
    }
    simulator.terminate();
    simulator.waitForFinished();
    return code;
}
