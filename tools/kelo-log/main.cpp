// kelo-log: the program's acquisition without a window, for scripts and long recordings.
#include "headless_log.h"
#include "log_options.h"

#include "core/kelo_core.h"
#include "platform/message_box.h"
#include "resources/version.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdio>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) {
    g_stop = 1;
}

} // namespace

int main(int argc, char** argv) {
    kelolog::LogOptions options;
    std::string error;
    switch (kelolog::ParseLogOptions(argc, argv, options, error)) {
    case kelolog::LogParse::Help:
        std::fputs(kelolog::LogUsageText().c_str(), stdout);
        return 0;
    case kelolog::LogParse::Version:
        std::fputs(VersionText("kelo-log").c_str(), stdout);
        return 0;
    case kelolog::LogParse::Error:
        std::fprintf(stderr, "kelo-log: %s\n(kelo-log --help lists the options)\n", error.c_str());
        return 2;
    case kelolog::LogParse::Run:
        break;
    }

    QCoreApplication app(argc, argv);
    SetMessageSink([](const std::string& text) {
        std::fprintf(stderr, "kelo-log: %s\n", text.c_str());
        std::fflush(stderr);
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    CHeadlessLog writer(stdout, stderr, options.csv);
    CKeloCore log;
    log.AddSampleListener(&writer);
    log.OnCreateState();
    // A named device opens whatever the settings file says of COM ports.
    if (options.port || !options.device.empty())
        log.SetPortIndex(options.port.value_or(0));
    log.SetDeviceOverride(options.device);
    log.SetSamplingTicks(options.ticks);

    const std::string device = log.RunDevice();
    log.OnRunStart();
    if (log.m_bRunning == 0) {
        if (!options.device.empty())
            std::fprintf(stderr, "kelo-log: cannot open the meter's port %s\n", device.c_str());
        else
            std::fprintf(stderr, "kelo-log: cannot open the meter's port (COM%d, %s)\n",
                         log.m_portParams.m_nPort + 1,
                         device.empty() ? "no device" : device.c_str());
        return 1;
    }
    std::fprintf(stderr, "kelo-log: logging %s, a sample every %d ticks of 50 ms\n", device.c_str(),
                 options.ticks);

    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(options.seconds));
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        log.OnTimer();
        if (log.m_bRunning == 0) {
            if (log.m_nViewMode == 2) {
                std::fprintf(stderr,
                             "kelo-log: the meter sent a memory dump, which ends the run\n");
                status = 3;
            } else {
                status = 1; // the device went away; the message is out already
            }
            app.quit();
        } else if (writer.OutputFailed()) {
            status = 4;
            app.quit();
        } else if (g_stop || (options.samples > 0 && writer.Logged() >= options.samples) ||
                   (options.seconds > 0 && std::chrono::steady_clock::now() >= deadline)) {
            app.quit();
        }
    });
    tick.start(50);
    app.exec();
    log.OnRunStop();
    std::fflush(stdout);
    std::fprintf(stderr, "kelo-log: %ld lines logged\n", writer.Logged());
    return status;
}
