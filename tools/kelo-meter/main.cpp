// kelo-meter: plays the meter at the far end of the serial cable.
#include "console_keys.h"
#include "line_writer.h"
#include "meter_options.h"
#include "meter_player.h"
#include "meter_script.h"
#include "meter_sim.h"

#include "platform/tool_input.h"
#include "resources/version.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace kelosim;

namespace {

using Clock = LineWriter::Clock;

// The silence kept both before and after a requested dump.
constexpr auto kDumpGap = std::chrono::milliseconds(200);

volatile std::sig_atomic_t g_quit = 0;
// A count and not a flag, so two requests give two dumps. The signal, the 'd' key and the
// dump-after option add to it; the main loop takes one off as it queues each dump.
volatile std::sig_atomic_t g_dumpRequests = 0;

void OnQuit(int) {
    g_quit = 1;
}
void OnDump(int) {
    g_dumpRequests = g_dumpRequests + 1;
}

// Help, the version or a refusal: the program ends here with that status.
std::optional<int> ReadCommandLine(int argc, char** argv, Options& o) {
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
    return std::nullopt;
}

// The steps of --script, if given; false, said on stderr, for a script that cannot be played.
bool LoadScript(const Options& o, std::vector<ScriptStep>& script) {
    if (o.scriptFile.empty())
        return true;
    std::string text, error;
    if (!ReadToolInput(o.scriptFile, text, error)) {
        std::fprintf(stderr, "kelo-meter: %s\n", error.c_str());
        return false;
    }
    ParsedScript parsed = ParseScript(text);
    if (parsed.error) {
        std::fprintf(stderr, "kelo-meter: %s:%d: %s\n", o.scriptFile.c_str(), parsed.error->line,
                     parsed.error->message.c_str());
        return false;
    }
    if (parsed.steps.empty()) {
        std::fprintf(stderr, "kelo-meter: %s holds nothing to send\n", o.scriptFile.c_str());
        return false;
    }
    script = std::move(parsed.steps);
    return true;
}

bool LoadDump(const Options& o, std::string& dump) {
    try {
        dump = DumpFrame(o);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelo-meter: %s\n", e.what());
        return false;
    }
}

bool OpenLine(const Options& o, LineWriter& line) {
    std::string error;
    const bool opened =
        o.device.empty() ? line.OpenPty(o.link, error) : line.OpenDevice(o.device, error);
    if (!opened)
        std::fprintf(stderr, "kelo-meter: %s\n", error.c_str());
    return opened;
}

void CatchSignals() {
    std::signal(SIGINT, OnQuit);
    std::signal(SIGTERM, OnQuit);
    std::signal(SIGHUP, OnQuit);
    std::signal(SIGUSR1, OnDump);
    std::signal(SIGPIPE, SIG_IGN);
}

void Announce(const Options& o, const LineWriter& line) {
    // The path alone on the first line, so scripts can read it.
    std::printf("%s\n", line.Path().c_str());
    std::fflush(stdout);
    if (!o.quiet)
        std::fprintf(stderr,
                     "kelo-meter: sending on %s%s%s (pid %d; 'd' or SIGUSR1 sends a dump, 'q' or "
                     "Ctrl+C quits)\n",
                     line.Path().c_str(), o.link.empty() ? "" : " as ", o.link.c_str(),
                     static_cast<int>(getpid()));
}

// The run on the line: the player's bytes at the line's pace, a dump whenever one is asked for,
// until the player is done and the line quiet, the time is up, or the user quits.
class Session {
public:
    Session(const Options& o, LineWriter& line, Player& player, const std::string& dump)
        : m_options(o), m_line(line), m_player(player), m_dump(dump),
          m_dumpAfterDone(o.dumpAfter < 0) {}

    void Run() {
        while (!g_quit && Step(Clock::now()))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

private:
    // One turn of the loop; false when the run is over.
    bool Step(Clock::time_point now) {
        const double t = std::chrono::duration<double>(now - m_start).count();
        if (m_options.seconds > 0 && t >= m_options.seconds)
            return false;
        if (!ReadConsole())
            return false;
        if (!m_dumpAfterDone && t >= m_options.dumpAfter) {
            m_dumpAfterDone = true;
            g_dumpRequests = g_dumpRequests + 1;
        }
        SendDump(now);
        Feed(now, t);
        m_line.Pump(now);
        return !(m_finished && m_line.PendingBytes() == 0 && g_dumpRequests == 0 &&
                 m_dumpAfterDone && now >= m_quietUntil);
    }

    // False when the user quits.
    bool ReadConsole() {
        switch (m_console.Poll()) {
        case 'd':
            g_dumpRequests = g_dumpRequests + 1;
            return true;
        case 'q':
            g_quit = 1;
            return false;
        default:
            return true;
        }
    }

    // The meter falls quiet around a dump, so a receiver finds it at the front of its buffer
    // rather than behind a backlog of frames.
    void SendDump(Clock::time_point now) {
        if (g_dumpRequests > 0 && !m_dumpArmed && m_line.PendingBytes() == 0) {
            m_dumpArmed = true;
            m_quietUntil = std::max(m_quietUntil, now + kDumpGap);
        }
        if (!m_dumpArmed || now < m_quietUntil || m_line.PendingBytes() != 0)
            return;
        m_dumpArmed = false;
        g_dumpRequests = g_dumpRequests - 1;
        m_line.Queue(m_dump);
        m_quietUntil = m_line.DrainTime(now) + kDumpGap;
        if (!m_options.quiet)
            std::fprintf(stderr, "kelo-meter: dump frame sent\n");
    }

    // Keeps one frame queued behind the one on the line so the stream has no gaps.
    void Feed(Clock::time_point now, double t) {
        while (!m_finished && g_dumpRequests == 0 && m_line.PendingBytes() < kFrameLength &&
               now >= m_quietUntil) {
            std::string bytes;
            double wait = 0;
            if (!m_player.Next(t, bytes, wait)) {
                m_finished = true;
                return;
            }
            m_line.Queue(bytes);
            if (wait > 0) {
                m_quietUntil = std::max(now, m_line.DrainTime(now)) +
                               std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(wait));
                return;
            }
        }
    }

    const Options& m_options;
    LineWriter& m_line;
    Player& m_player;
    const std::string& m_dump;
    Console m_console;
    const Clock::time_point m_start = Clock::now();
    Clock::time_point m_quietUntil = m_start;
    bool m_dumpAfterDone;
    bool m_finished = false;
    bool m_dumpArmed = false;
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (const std::optional<int> status = ReadCommandLine(argc, argv, o))
        return *status;
    std::vector<ScriptStep> script;
    std::string dump;
    if (!LoadScript(o, script) || !LoadDump(o, dump))
        return 2;
    LineWriter line;
    if (!OpenLine(o, line))
        return 1;
    CatchSignals();
    Announce(o, line);
    Player player(o, std::move(script), dump);
    Session(o, line, player, dump).Run();
    if (!o.quiet)
        std::fprintf(stderr, "kelo-meter: %s\n",
                     RunSummary(player.Frames(), line.BytesSent(), line.BytesDropped()).c_str());
    return 0;
}
