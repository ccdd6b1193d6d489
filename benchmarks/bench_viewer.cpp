// The viewer's window on a real display, timed from the outside in: open a recording to its
// first drawn view, then zooms and pans each redrawn at once, and the memory a sample takes.
// viewer.py runs it beside the floor of reading the file (wc -l).
//
//   bench_viewer --make FILE [--rows N]   writes a recording of N rows at 250 ms (a day:
//                                         345600) with drift, noise, spikes, a pause and a
//                                         change of range
//   bench_viewer --open FILE              prints open_ms, bytes_per_sample, samples
//   bench_viewer --redraw FILE [--frames N]  prints redraw_median_ms, redraw_p95_ms,
//                                         redraw_max_ms over N zooms and pans
//   bench_viewer --shot OUT.png FILE [--minute]  the window at full zoom-out or at one minute
#include "viewer/civil_time.h"
#include "viewer/run_plot.h"
#include "viewer/viewer_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Two(int v) {
    return (v < 10 ? "0" : "") + std::to_string(v);
}

// A run as the recorder writes it, from 2026-12-22 09:00 at +01:00.
int Make(const char* path, long rows) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "time,value,unit,aux_value,aux_unit,function,over_range\n";
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0, 0.004);
    std::string text;
    long ms = 9L * 3600 * 1000;
    std::int64_t day = viewer::DaysFromCivil({2026, 12, 22});
    for (long i = 0; i < rows; ++i) {
        ms += 250 + (i == rows / 3 ? 20 * 60 * 1000 : 0); // a pause of 20 minutes
        if (ms >= 86400000L) {
            ms -= 86400000L;
            ++day;
        }
        double v = 0.95 + 0.1 * std::sin(double(i) / 20000.0) + noise(random);
        if (i % 97331 == 5000)
            v += 0.4; // a spike of one sample
        char value[32];
        const char* unit = "Vdc";
        if (v < 1.0) {
            std::snprintf(value, sizeof value, "%.1f", v * 1000);
            unit = "mVdc";
        } else {
            std::snprintf(value, sizeof value, "%.3f", v);
        }
        text += viewer::DateText(day) + "T" + Two(int(ms / 3600000)) + ":" +
                Two(int(ms / 60000 % 60)) + ":" + Two(int(ms / 1000 % 60)) + "." +
                std::to_string(1000 + ms % 1000).substr(1) + "+01:00," + value + "," + unit +
                ",,,DCV,0\n";
        if (text.size() > (1u << 22)) {
            out << text;
            text.clear();
        }
    }
    out << text;
    return out ? 0 : 1;
}

CViewerWindow* Shown() {
    auto* window = new CViewerWindow({});
    window->resize(1000, 700);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        std::fprintf(stderr, "the window was not shown\n");
    return window;
}

int Open(const char* path) {
    CViewerWindow* window = Shown();
    QElapsedTimer clock;
    clock.start();
    QString refusal;
    if (!window->Load(QString::fromLocal8Bit(path), refusal)) {
        std::fprintf(stderr, "%s\n", refusal.toLocal8Bit().constData());
        return 1;
    }
    // The whole window painted with what the file brought: plot, legend and statistics.
    window->repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    const auto& model = window->Model();
    std::printf("open_ms %.1f\nsamples %zu\nbytes_per_sample %.2f\n", ms, model.SampleCount(),
                double(model.Bytes()) / double(std::max<std::size_t>(1, model.SampleCount())));
    delete window;
    return 0;
}

int Redraw(const char* path, int frames) {
    CViewerWindow* window = Shown();
    QString refusal;
    if (!window->Load(QString::fromLocal8Bit(path), refusal))
        return 1;
    CRunPlot* plot = window->Plot();
    plot->repaint();
    viewer::ViewRange& range = window->Range();
    std::mt19937 random(2);
    std::uniform_real_distribution<double> where(0, 1);
    std::vector<double> times;
    for (int f = 0; f < frames; ++f) {
        QElapsedTimer clock;
        clock.start();
        // Wheel zooms in and out around a point, pans, and the whole run, in turn.
        const double at = range.Start() + where(random) * range.Span();
        switch (f % 6) {
        case 0:
        case 1:
            range.ZoomAround(at, 0.25);
            break;
        case 2:
            range.Pan(range.Span() * 0.3);
            break;
        case 3:
            range.ZoomAround(at, 8.0);
            break;
        case 4:
            range.Pan(-range.Span() * 0.2);
            break;
        default:
            range.Whole();
        }
        plot->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    std::printf("samples %zu\nredraw_median_ms %.2f\nredraw_p95_ms %.2f\nredraw_max_ms %.2f\n",
                window->Model().SampleCount(), times[times.size() / 2],
                times[times.size() * 95 / 100], times.back());
    delete window;
    return 0;
}

int Shot(const char* out, const char* path, bool minute) {
    CViewerWindow* window = Shown();
    QString refusal;
    if (!window->Load(QString::fromLocal8Bit(path), refusal))
        return 1;
    if (minute) {
        viewer::ViewRange& range = window->Range();
        const double mid = range.Start() + range.Span() * 0.61;
        range.ZoomTo(mid, mid + 60);
        window->Plot()->PlaceCursor(mid + 12.3);
        window->Plot()->PlaceCursor(mid + 47.9);
    }
    window->Plot()->update();
    QTest::qWait(0);
    QApplication::processEvents();
    return window->grab().save(QString::fromLocal8Bit(out)) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto value = [&](const char* name, const char* fallback) -> std::string {
        for (std::size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == name)
                return args[i + 1];
        return fallback;
    };
    if (args.size() >= 2 && args[0] == "--make")
        return Make(args[1].c_str(), std::stol(value("--rows", "345600")));
    QApplication app(argc, argv);
    if (args.size() >= 2 && args[0] == "--open")
        return Open(args[1].c_str());
    if (args.size() >= 2 && args[0] == "--redraw")
        return Redraw(args[1].c_str(), std::stoi(value("--frames", "300")));
    if (args.size() >= 3 && args[0] == "--shot")
        return Shot(args[1].c_str(), args[2].c_str(),
                    std::find(args.begin(), args.end(), "--minute") != args.end());
    std::fprintf(stderr,
                 "usage: bench_viewer --make|--open|--redraw|--shot ... (see the source)\n");
    return 2;
}
