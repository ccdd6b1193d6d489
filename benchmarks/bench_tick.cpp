// One acquisition tick with a due sample in the live text mode: poll, decode, label, log,
// derived figures and the reading controls, on a real pseudo-terminal.
#include "core/kelo_core.h"
#include "platform/message_box.h"

#include <QCoreApplication>
#include <QSerialPort>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The core with every screen hook left empty, as the headless logger has it.
class QuietCore : public CKeloCore {};

void BM_TickWithDueSampleLiveText(benchmark::State& state) {
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    close(slave);
    const std::string ini = std::string("/tmp/kelo-bench-") + std::to_string(getpid()) + ".ini";
    FILE* f = std::fopen(ini.c_str(), "w");
    std::fprintf(f, "[COMM]\nPort=1\nDevice2=%s\n", name);
    std::fclose(f);
    setenv("KELO_INI", ini.c_str(), 1);
    SetMessageSink([](const std::string&) {});

    QuietCore core;
    core.OnCreateState();
    core.OnRunStart();
    if (core.m_bRunning != 1) {
        state.SkipWithError("cannot open the pty");
        return;
    }
    core.m_com.m_nReloadTicks = 1;
    // P-H and REL on, so the derived figures run too.
    core.OnPeakHold();
    core.OnRel();
    const std::string frame = std::string("\x02") + "B  1.234 VDC              \r";
    long logged = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::size_t before = core.m_com.BytesQueued();
        if (write(master, frame.data(), frame.size()) < 0)
            break;
        while (core.m_com.BytesQueued() < before + frame.size())
            ::usleep(100);
        state.ResumeTiming();
        core.OnTimer();
        logged += core.LogLineCount() > 0;
    }
    benchmark::DoNotOptimize(logged);
    core.OnRunStop();
    close(master);
    unlink(ini.c_str());
}
BENCHMARK(BM_TickWithDueSampleLiveText)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
