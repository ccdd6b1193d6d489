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

// The silence kept both before and after a requested dump.
constexpr auto kDumpGap = std::chrono::milliseconds(200);

volatile std::sig_atomic_t g_quit = 0;
// A count and not a flag, so two requests give two dumps. The signal, the 'd' key and the
// dump-after option add to it; the main loop takes one off as it queues each dump.
volatile std::sig_atomic_t g_dumpRequests = 0;

void onQuit(int) {
    g_quit = 1;
}
void onDump(int) {
    g_dumpRequests = g_dumpRequests + 1;
}

// Single keys on a terminal ('d' dump, 'q' quit); whole lines ("dump", "quit") otherwise.
class Console {
public:
    Console() {
        // The saved settings are what the destructor puts back, so a terminal whose settings
        // cannot be read is treated like a pipe and left alone.
        terminal_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved_) == 0;
        if (terminal_) {
            termios tio = saved_;
            // ISIG stays on, so Ctrl+C still raises SIGINT.
            tio.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
            tio.c_cc[VMIN] = 0;
            tio.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &tio);
        }
    }
    ~Console() {
        if (terminal_)
            tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
    }

    // Reads what is waiting; returns 'd', 'q' or 0.
    char poll() {
        if (closed_)
            return 0;
        pollfd p{STDIN_FILENO, POLLIN, 0};
        // The zero timeout keeps the send loop on pace. POLLHUP is let through so that read can
        // find the end of a closed pipe.
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP)))
            return 0;
        char buf[256];
        ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            // End of input or a real error shuts the console for good, while the simulator runs
            // on. Otherwise a closed pipe would be polled and read again on each pass.
            closed_ = n == 0 || errno != EAGAIN;
            return 0;
        }
        // The last command in one read wins: "dq" typed quickly quits without a dump.
        char command = 0;
        for (ssize_t i = 0; i < n; ++i) {
            char c = buf[i];
            if (terminal_) {
                if (c == 'd' || c == 'D')
                    command = 'd';
                else if (c == 'q' || c == 'Q')
                    command = 'q';
                continue;
            }
            if (c != '\n') {
                // line_ outlives the call, so "du" and "mp" arriving in two reads still make
                // "dump". The cap bounds memory; a longer line is cut at 64 characters and matches
                // no command.
                if (line_.size() < 64)
                    line_ += c;
                continue;
            }
            if (line_ == "d" || line_ == "dump")
                command = 'd';
            else if (line_ == "q" || line_ == "quit")
                command = 'q';
            line_.clear();
        }
        return command;
    }

private:
    bool terminal_ = false;
    bool closed_ = false;
    termios saved_{};
    std::string line_;
};

// Where the frames come from: the live function schedule or a script.
class Player {
public:
    // Keeps a reference to the options, which must outlive the player. Each schedule entry has its
    // own source and seed: with seed 7, three entries get 7, 8 and 9.
    Player(const Options& o, std::vector<ScriptStep> script, std::string dump)
        : o_(o), script_(std::move(script)), dump_(std::move(dump)), rng_(o.seed) {
        for (const auto& entry : o_.schedule)
            sources_.emplace_back(setupFor(o_, entry.function), o_.seed + sources_.size());
    }

    // The next bytes to put on the line, or nothing when the run is over. `t` is the time since
    // the start in seconds; `wait` is set when the line must stay quiet until `t + wait`.
    bool next(double t, std::string& out, double& wait) {
        wait = 0;
        // A script replaces the schedule entirely: the frame count, garbage and malformed options
        // have no effect on it, but the rate still spaces its frames.
        if (!script_.empty())
            return nextScripted(out, wait);
        if (o_.count > 0 && frames_ >= o_.count)
            return false;
        ReadingSource& source = sources_[scheduleIndex(o_.schedule, t)];
        std::string frame = source.frameAt(t);
        std::uniform_real_distribution<double> chance(0.0, 1.0);
        // Junk of 1 to 30 bytes goes in front of the frame. When the option is off no random
        // number is drawn, so turning it on shifts the later draws for the same seed.
        if (o_.garbage > 0 && chance(rng_) < o_.garbage)
            out += junkBytes(rng_, 1 + rng_() % 30);
        if (o_.malformed > 0 && chance(rng_) < o_.malformed)
            frame = damageFrame(frame, static_cast<Damage>(rng_() % 3), rng_);
        out += frame;
        ++frames_;
        // Junk takes up line time too, so it is counted in and the frame rate holds.
        wait = rateGap(out.size());
        return true;
    }

    long frames() const { return frames_; }

private:
    // The quiet time after `bytes` that makes frames start 1/rate apart.
    double rateGap(std::size_t bytes) const {
        if (o_.rate <= 0)
            return 0;
        // At 4 frames a second, 48 bytes take 0.05 s at 960 bytes a second, which leaves 0.2 s of
        // quiet. At 50 a second the result would be negative and becomes 0: the line itself sets
        // the pace.
        return std::max(0.0, 1.0 / o_.rate - static_cast<double>(bytes) / kBytesPerSecond);
    }

    bool nextScripted(std::string& out, double& wait) {
        // Goes round again only if a step has an unknown kind; each case returns. The script is
        // not empty here, as next() checks that first.
        while (true) {
            if (step_ == script_.size()) {
                if (!o_.loop)
                    return false;
                step_ = 0;
            }
            const ScriptStep& s = script_[step_];
            switch (s.kind) {
            case ScriptStep::Kind::Frame:
                out += s.bytes;
                ++frames_;
                // One repeat per call. With a count of 3 the first two calls stay on the step, and
                // the third moves on and resets repeat_ for the next frame.
                if (++repeat_ >= s.count)
                    ++step_, repeat_ = 0;
                wait = rateGap(out.size());
                return true;
            case ScriptStep::Kind::Bytes:
                out += s.bytes;
                ++step_;
                return true;
            case ScriptStep::Kind::Junk:
                out += junkBytes(rng_, static_cast<std::size_t>(s.count));
                ++step_;
                return true;
            case ScriptStep::Kind::Sleep:
                // Leaves out empty and only asks for silence: 500 ms gives a wait of 0.5.
                wait = static_cast<double>(s.ms) / 1000.0;
                ++step_;
                return true;
            case ScriptStep::Kind::Dump:
                // A scripted dump follows the bytes before it directly, without the gaps that main
                // puts around requested ones, and is not counted as a frame.
                out += dump_;
                ++step_;
                return true;
            }
        }
    }

    const Options& o_;
    std::vector<ScriptStep> script_;
    std::string dump_;
    std::vector<ReadingSource> sources_;
    Rng rng_;
    long frames_ = 0;
    std::size_t step_ = 0;
    long repeat_ = 0;
};

} // namespace

// Exit status: 0 for a normal end, 1 when the line cannot be opened, 2 for bad options, a bad
// script or a dump that cannot be built.
int main(int argc, char** argv) {
    Options o;
    std::string error;
    switch (parseOptions(argc, argv, o, error)) {
    case ParseResult::Help:
        std::fputs(usageText().c_str(), stdout);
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
        if (!readWholeFile(o.scriptFile, text, error)) {
            std::fprintf(stderr, "kelo-meter: %s\n", error.c_str());
            return 2;
        }
        ParsedScript parsed = parseScript(text);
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
        // Built once, before the line is opened, so bad dump settings end the program before a
        // path is printed. Each dump sends these same bytes.
        dump = dumpFrame(o);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kelo-meter: %s\n", e.what());
        return 2;
    }

    LineWriter line;
    bool opened = o.device.empty() ? line.openPty(o.link, error) : line.openDevice(o.device, error);
    if (!opened) {
        std::fprintf(stderr, "kelo-meter: %s\n", error.c_str());
        return 1;
    }
    // These signals only end the loop, so the destructors still run, which restore the terminal
    // and remove the symlink.
    std::signal(SIGINT, onQuit);
    std::signal(SIGTERM, onQuit);
    std::signal(SIGHUP, onQuit);
    std::signal(SIGUSR1, onDump);
    std::signal(SIGPIPE, SIG_IGN);

    // The path alone on the first line, so scripts can read it.
    std::printf("%s\n", line.path().c_str());
    std::fflush(stdout);
    if (!o.quiet)
        std::fprintf(stderr,
                     "kelo-meter: sending on %s%s%s (pid %d; 'd' or SIGUSR1 sends a dump, 'q' or "
                     "Ctrl+C quits)\n",
                     line.path().c_str(), o.link.empty() ? "" : " as ", o.link.c_str(),
                     static_cast<int>(getpid()));

    Console console;
    Player player(o, std::move(script), dump);
    const auto start = LineWriter::Clock::now();
    auto elapsed = [&start](LineWriter::Clock::time_point now) {
        return std::chrono::duration<double>(now - start).count();
    };
    // No new frame or dump is queued before this time; bytes already queued keep flowing.
    auto quietUntil = start;
    // A negative time means no timed dump, so it counts as done from the start.
    bool dumpAfterDone = o.dumpAfter < 0;
    bool finished = false;
    bool dumpArmed = false;

    while (!g_quit) {
        auto now = LineWriter::Clock::now();
        double t = elapsed(now);
        // The time limit cuts off whatever is still queued, unlike the end of a script or count,
        // which lets the queue empty first.
        if (o.seconds > 0 && t >= o.seconds)
            break;
        switch (console.poll()) {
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
        if (g_dumpRequests > 0 && !dumpArmed && line.pendingBytes() == 0) {
            // First of two steps: the queue has emptied, so the silence starts now. A longer pause
            // already under way is kept by the max.
            dumpArmed = true;
            quietUntil = std::max(quietUntil, now + kDumpGap);
        }
        if (dumpArmed && now >= quietUntil && line.pendingBytes() == 0) {
            dumpArmed = false;
            // Lowered only now, because a count above 0 is what holds back the frames below during
            // the gap.
            g_dumpRequests = g_dumpRequests - 1;
            line.queue(dump);
            // The gap starts when the last dump byte has left the line: 480 bytes at 960 a second
            // make 0.5 s, plus the 200 ms.
            quietUntil = line.drainTime(now) + kDumpGap;
            if (!o.quiet)
                std::fprintf(stderr, "kelo-meter: dump frame sent\n");
        }
        // Keep one frame queued behind the one on the line so the stream has no gaps.
        while (!finished && g_dumpRequests == 0 && line.pendingBytes() < kFrameLength &&
               now >= quietUntil) {
            std::string bytes;
            double wait = 0;
            if (!player.next(elapsed(now), bytes, wait)) {
                finished = true;
                break;
            }
            line.queue(bytes);
            if (wait > 0) {
                // The pause runs from when the queued bytes have left the line, not from now, so a
                // script's sleep is heard in full by the receiver.
                quietUntil = std::max(now, line.drainTime(now)) +
                             std::chrono::duration_cast<LineWriter::Clock::duration>(
                                 std::chrono::duration<double>(wait));
                break;
            }
        }
        line.pump(now);
        // A run whose frames are used up still waits for its timed dump: a script over after 3 s
        // with a dump due at 10 s stays open until that has been sent and its gap has passed.
        if (finished && line.pendingBytes() == 0 && g_dumpRequests == 0 && dumpAfterDone &&
            now >= quietUntil)
            break;
        // About two byte times; pump makes up the whole bytes that fell due meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!o.quiet)
        std::fprintf(stderr, "kelo-meter: %s\n",
                     runSummary(player.frames(), line.bytesSent(), line.bytesDropped()).c_str());
    return 0;
}
