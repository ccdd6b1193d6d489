// kelo-meter: plays the meter at the far end of the serial cable.
#include "line_writer.h"
#include "meter_options.h"
#include "meter_script.h"
#include "meter_sim.h"

#include "resources/version.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace kelosim;

namespace {

constexpr auto kDumpGap = std::chrono::milliseconds(200);

volatile std::sig_atomic_t g_quit = 0;
volatile std::sig_atomic_t g_dumpRequests = 0;

void OnQuit(int) {
    g_quit = 1;
}
void OnDump(int) {
    g_dumpRequests = g_dumpRequests + 1;
}

// Single keys on a terminal ('d' dump, 'q' quit); whole lines ("dump", "quit") otherwise.
class Console {
public:
    Console() {
        m_terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_terminal) {
            termios tio = m_saved;
            tio.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            tio.c_cc[VMIN] = 0;
            tio.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &tio);
        }
    }
    ~Console() {
        if (m_terminal)
            tcsetattr(STDIN_FILENO, TCSANOW, &m_saved);
    }

    // Reads what is waiting; returns 'd', 'q' or 0.
    char Poll() {
        if (m_closed)
            return 0;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
            return 0;
        char buf[256];
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            m_closed = n == 0 || errno != EAGAIN;
            return 0;
        }
        char command = 0;
        for (ssize_t i = 0; i < n; ++i) {
            char c = buf[i];
            if (m_terminal) {
                if (c == 'd' || c == 'D')
                    command = 'd';
                else if (c == 'q' || c == 'Q')
                    command = 'q';
                continue;
            }
            if (c != '\n') {
                if (m_line.size() < 64)
                    m_line += c;
                continue;
            }
            if (m_line == "d" || m_line == "dump")
                command = 'd';
            else if (m_line == "q" || m_line == "quit")
                command = 'q';
            m_line.clear();
        }
        return command;
    }

private:
    bool m_terminal = false;
    bool m_closed = false;
    termios m_saved{};
    std::string m_line;
};

// Where the frames come from: the live function schedule or a script.
class Player {
public:
    Player(const Options& o, std::vector<ScriptStep> script, std::string dump)
        : m_options(o), m_script(std::move(script)), m_dump(std::move(dump)), m_rng(o.seed) {
        for (const auto& entry : m_options.schedule)
            m_sources.emplace_back(SetupFor(m_options, entry.function),
                                   m_options.seed + m_sources.size());
    }

    // The next bytes to put on the line, or nothing when the run is over. `t` is the time since
    // the start in seconds; `wait` is set when the line must stay quiet until `t + wait`.
    bool Next(double t, std::string& out, double& wait) {
        wait = 0;
        if (!m_script.empty())
            return NextScripted(out, wait);
        if (m_options.count > 0 && m_frames >= m_options.count)
            return false;
        ReadingSource& source = m_sources[ScheduleIndex(m_options.schedule, t)];
        std::string frame = source.FrameAt(t);
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        if (m_options.garbage > 0 && chance(m_rng) < m_options.garbage)
            out += JunkBytes(m_rng, 1 + m_rng() % 30);
        if (m_options.malformed > 0 && chance(m_rng) < m_options.malformed)
            frame = DamageFrame(frame, static_cast<Damage>(m_rng() % 3), m_rng);
        out += frame;
        ++m_frames;
        wait = RateGap(out.size());
        return true;
    }

    long Frames() const { return m_frames; }

private:
    // The quiet time after `bytes` that makes frames start 1/rate apart.
    double RateGap(std::size_t bytes) const {
        if (m_options.rate <= 0)
            return 0;
        return std::max(0.0, 1.0 / m_options.rate - static_cast<double>(bytes) / kBytesPerSecond);
    }

    bool NextScripted(std::string& out, double& wait) {
        while (true) {
            if (m_step == m_script.size()) {
                if (!m_options.loop)
                    return false;
                m_step = 0;
            }
            const ScriptStep& s = m_script[m_step];
            switch (s.kind) {
            case ScriptStep::Kind::Frame:
                out += s.bytes;
                ++m_frames;
                if (++m_repeat >= s.count)
                    ++m_step, m_repeat = 0;
                wait = RateGap(out.size());
                return true;
            case ScriptStep::Kind::Bytes:
                out += s.bytes;
                ++m_step;
                return true;
            case ScriptStep::Kind::Junk:
                out += JunkBytes(m_rng, static_cast<std::size_t>(s.count));
                ++m_step;
                return true;
            case ScriptStep::Kind::Sleep:
                wait = static_cast<double>(s.ms) / 1000.0;
                ++m_step;
                return true;
            case ScriptStep::Kind::Dump:
                out += m_dump;
                ++m_step;
                return true;
            }
        }
    }

    const Options& m_options;
    std::vector<ScriptStep> m_script;
    std::string m_dump;
    std::vector<ReadingSource> m_sources;
    Rng m_rng;
    long m_frames = 0;
    std::size_t m_step = 0;
    long m_repeat = 0;
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    switch (ParseOptions(argc, argv, o, error)) {
    case ParseResult::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    case ParseResult::Version:
        std::fputs(VersionText("kelo-meter").c_str(), stdout);
        return 0;
    case ParseResult::Error:
        std::fprintf(stderr, "kelo-meter: %s\n(kelo-meter --help lists the options)\n",
                     error.c_str());
        return 2;
    case ParseResult::Run:
        break;
    }

    std::vector<ScriptStep> script;
    if (!o.scriptFile.empty()) {
        std::string text;
        if (!ReadWholeFile(o.scriptFile, text, error)) {
            std::fprintf(stderr, "kelo-meter: %s\n", error.c_str());
            return 2;
        }
        ParsedScript parsed = ParseScript(text);
        if (parsed.error) {
            std::fprintf(stderr, "kelo-meter: %s:%d: %s\n", o.scriptFile.c_str(),
                         parsed.error->line, parsed.error->message.c_str());
            return 2;
        }
        if (parsed.steps.empty()) {
            std::fprintf(stderr, "kelo-meter: %s holds nothing to send\n", o.scriptFile.c_str());
            return 2;
        }
        script = std::move(parsed.steps);
    }
    std::string dump;
    try {
        dump = DumpFrame(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelo-meter: %s\n", e.what());
        return 2;
    }

    LineWriter line;
    bool opened = o.device.empty() ? line.OpenPty(o.link, error) : line.OpenDevice(o.device, error);
    if (!opened) {
        std::fprintf(stderr, "kelo-meter: %s\n", error.c_str());
        return 1;
    }
    std::signal(SIGINT, OnQuit);
    std::signal(SIGTERM, OnQuit);
    std::signal(SIGHUP, OnQuit);
    std::signal(SIGUSR1, OnDump);
    std::signal(SIGPIPE, SIG_IGN);

    // The path alone on the first line, so scripts can read it.
    std::printf("%s\n", line.Path().c_str());
    std::fflush(stdout);
    if (!o.quiet)
        std::fprintf(stderr,
                     "kelo-meter: sending on %s%s%s (pid %d; 'd' or SIGUSR1 sends a dump, 'q' or "
                     "Ctrl+C quits)\n",
                     line.Path().c_str(), o.link.empty() ? "" : " as ", o.link.c_str(),
                     static_cast<int>(getpid()));

    Console console;
    Player player(o, std::move(script), dump);
    const auto start = LineWriter::Clock::now();
    auto elapsed = [&start](LineWriter::Clock::time_point now) {
        return std::chrono::duration<double>(now - start).count();
    };
    auto quietUntil = start;
    bool dumpAfterDone = o.dumpAfter < 0;
    bool finished = false;
    bool dumpArmed = false;

    while (!g_quit) {
        auto now = LineWriter::Clock::now();
        double t = elapsed(now);
        if (o.seconds > 0 && t >= o.seconds)
            break;
        switch (console.Poll()) {
        case 'd':
            g_dumpRequests = g_dumpRequests + 1;
            break;
        case 'q':
            g_quit = 1;
            continue;
        default:
            break;
        }
        if (!dumpAfterDone && t >= o.dumpAfter) {
            dumpAfterDone = true;
            g_dumpRequests = g_dumpRequests + 1;
        }
        // The meter falls quiet around a dump, so a receiver finds it at the front of its
        // buffer rather than behind a backlog of frames.
        if (g_dumpRequests > 0 && !dumpArmed && line.PendingBytes() == 0) {
            dumpArmed = true;
            quietUntil = std::max(quietUntil, now + kDumpGap);
        }
        if (dumpArmed && now >= quietUntil && line.PendingBytes() == 0) {
            dumpArmed = false;
            g_dumpRequests = g_dumpRequests - 1;
            line.Queue(dump);
            quietUntil = line.DrainTime(now) + kDumpGap;
            if (!o.quiet)
                std::fprintf(stderr, "kelo-meter: dump frame sent\n");
        }
        // Keep one frame queued behind the one on the line so the stream has no gaps.
        while (!finished && g_dumpRequests == 0 && line.PendingBytes() < kFrameLength &&
               now >= quietUntil) {
            std::string bytes;
            double wait = 0;
            if (!player.Next(elapsed(now), bytes, wait)) {
                finished = true;
                break;
            }
            line.Queue(bytes);
            if (wait > 0) {
                quietUntil = std::max(now, line.DrainTime(now)) +
                             std::chrono::duration_cast<LineWriter::Clock::duration>(
                                 std::chrono::duration<double>(wait));
                break;
            }
        }
        line.Pump(now);
        if (finished && line.PendingBytes() == 0 && g_dumpRequests == 0 && dumpAfterDone &&
            now >= quietUntil)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!o.quiet)
        std::fprintf(stderr, "kelo-meter: %s\n",
                     RunSummary(player.Frames(), line.BytesSent(), line.BytesDropped()).c_str());
    return 0;
}
