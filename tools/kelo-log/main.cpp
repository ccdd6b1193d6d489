// kelo-log: the program's acquisition without a window, for scripts and long recordings.
#include "headless_log.h"
#include "log_convert.h"
#include "log_options.h"
#include "log_output.h"
#include "tick_loop.h"

#include "core/kelo_core.h"
#include "datafiles/recording.h"
#include "meterlink/port_failure.h"
#include "platform/message_box.h"
#include "publish/influx_writer.h"
#include "publish/mqtt_publisher.h"
#include "publish/publish_status.h"
#include "publish/reading_text.h"
#include "receiver/sampling_interval.h"
#include "resources/version.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The handler may only write a type like this one, and volatile makes the timer callback read it
// afresh on each tick.
volatile std::sig_atomic_t g_stop = 0;

// The core's screen on a terminal: the one hint it gives while a run waits, said on stderr.
class CLoggerScreen : public CKeloScreen {
public:
    bool ShowsReadings() const override { return false; }
    void ShowNoDataHint(std::string_view text) override {
        if (!text.empty()) {
            std::fprintf(stderr, "kelo-log: %.*s\n", static_cast<int>(text.size()), text.data());
            std::fflush(stderr);
        }
    }
};

// Printing or Qt calls are not allowed in a signal handler, so it only sets the flag. The next
// timer tick sees it and leaves the event loop in the normal way, with flushing and the final
// counts.
void OnSignal(int) {
    g_stop = 1;
}

void SayLine(const std::string& text) {
    std::fprintf(stderr, "kelo-log: %s\n", text.c_str());
    std::fflush(stderr);
}

// The publishers the options ask for; the secrets go into them and nowhere else.
std::vector<std::unique_ptr<CPublisher>> MakePublishers(const kelolog::LogOptions& o,
                                                        kelolog::LogSecrets& secrets) {
    std::vector<std::unique_ptr<CPublisher>> out;
    std::string ignored;
    if (!o.mqttUrl.empty()) {
        MqttOptions m;
        ParseMqttUrl(o.mqttUrl, m.target, ignored);
        m.user = o.mqttUser;
        m.password = std::move(secrets.mqttPassword);
        m.caFile = o.mqttCaFile;
        m.queueLimit = o.queueLimit;
        m.tags = WithBench(o.tags);
        m.haDiscovery = o.haDiscovery;
        out.push_back(std::make_unique<CMqttPublisher>(std::move(m), SayLine));
    }
    if (!o.influxUrl.empty()) {
        InfluxOptions i;
        ParseInfluxUrl(o.influxUrl, i.target, ignored);
        i.token = std::move(secrets.influxToken);
        i.user = o.influxUser;
        i.password = std::move(secrets.influxPassword);
        i.queueLimit = o.queueLimit;
        i.tags = WithBench(o.tags);
        out.push_back(std::make_unique<CInfluxWriter>(std::move(i), SayLine));
    }
    return out;
}

// Whatever is not an MQTT publisher is called influx, so a third publisher class needs its own
// case here.
const char* PublisherName(const CPublisher& p) {
    return dynamic_cast<const CMqttPublisher*>(&p) ? "mqtt" : "influx";
}

// What the full queues pushed out since the last word, said at most every few seconds.
class CDropReport {
public:
    void Check(const std::vector<std::unique_ptr<CPublisher>>& publishers, bool now = false) {
        if (publishers.empty())
            return;
        const auto t = std::chrono::steady_clock::now();
        if (!now && t < m_next)
            return;
        m_said.resize(publishers.size(), 0);
        for (std::size_t i = 0; i < publishers.size(); ++i) {
            const std::uint64_t dropped = publishers[i]->Dropped();
            if (dropped == m_said[i])
                continue;
            std::fprintf(stderr, "kelo-log: %s: %llu %s dropped so far\n",
                         PublisherName(*publishers[i]), static_cast<unsigned long long>(dropped),
                         dropped == 1 ? "reading" : "readings");
            std::fflush(stderr);
            m_said[i] = dropped;
            m_next = t + std::chrono::seconds(5);
        }
    }

private:
    std::vector<std::uint64_t> m_said;
    std::chrono::steady_clock::time_point m_next;
};

// "mqtt: 17 of 20 readings delivered, 3 not delivered (2 of them dropped: ...)"
void SayDelivered(const CPublisher& p) {
    const auto n = [](std::uint64_t v) { return static_cast<unsigned long long>(v); };
    const std::uint64_t lost = p.Offered() - p.Delivered();
    std::string pushed;
    if (p.Dropped() > 0)
        pushed = " (" + std::to_string(p.Dropped()) +
                 " of them dropped: the queue was full or the server refused them)";
    std::fprintf(stderr, "kelo-log: %s: %llu of %llu readings delivered, %llu not delivered%s\n",
                 PublisherName(p), n(p.Delivered()), n(p.Offered()), n(lost), pushed.c_str());
}

// "limits of DCV: 4.75 V to 5.25 V", as the run band was given to the first reading's function.
std::string RunBandText(const LimitRow& row, const kelolog::LogOptions& o) {
    const std::string unit = " " + std::string(row.unit);
    return "limits of " + std::string(LimitRowLabel(row)) + ": " +
           (o.low ? NumberText(*o.low) + unit : "no low") + " to " +
           (o.high ? NumberText(*o.high) + unit : "no high");
}

// The run's count against its limits, when the command line or the settings file gave any.
void SayLimitSummary(const CLimitWatch& watch, bool runBand) {
    const Limits& l = watch.InForce();
    const bool fileLimits =
        l.bEnabled && std::ranges::any_of(l.bands, [](const LimitBand& b) { return b.IsSet(); });
    if (!runBand && !fileLimits)
        return;
    std::fprintf(stderr, "kelo-log: limits: %ld samples, %ld out low, %ld out high\n",
                 watch.Samples(), watch.OutLow(), watch.OutHigh());
}
// A server away for a while is said once, in the words of the window's status bar. That it is
// back is said by the MQTT publisher itself, in the same words; InfluxDB's is said here.
class CAwayReport {
public:
    CAwayReport(const kelolog::LogOptions& o, const std::vector<std::unique_ptr<CPublisher>>& ps) {
        for (const auto& p : ps) {
            std::string peer;
            if (const auto* mqtt = dynamic_cast<const CMqttPublisher*>(p.get())) {
                peer = mqtt->Place();
            } else {
                InfluxTarget target;
                std::string ignored;
                ParseInfluxUrl(o.influxUrl, target, ignored);
                peer = target.place;
            }
            m_watched.push_back({p.get(), PublisherName(*p), peer,
                                 CAwayWatch(std::chrono::seconds(o.awaySeconds))});
        }
    }
    void Check() {
        if (m_watched.empty())
            return;
        const auto now = std::chrono::steady_clock::now();
        for (Watched& w : m_watched) {
            const PublisherSummary s = SummaryOf(*w.publisher, w.kind, w.peer);
            const CAwayWatch::Event e = w.watch.Look(s.connected || StateWord(s) == "idle", now);
            if (e == CAwayWatch::Event::Away)
                SayLine(AwayText(s, w.watch.AwayFor(), w.watch.EverConnected()));
            else if (e == CAwayWatch::Event::Back && w.kind != "mqtt")
                SayLine(BackText(s, w.watch.FirstAnswer()));
        }
    }

private:
    struct Watched {
        const CPublisher* publisher;
        std::string kind;
        std::string peer;
        CAwayWatch watch;
    };
    std::vector<Watched> m_watched;
};

// The options, or the exit status when the command line alone ends the program.
std::optional<int> ParseCommandLine(int argc, char** argv, kelolog::LogOptions& options) {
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
    return std::nullopt;
}

datafiles::CsvStyle CsvStyleOf(const kelolog::LogOptions& options) {
    return options.spreadsheet ? datafiles::CsvStyle::Spreadsheet : datafiles::CsvStyle::Plain;
}

// --from: the log file as CSV; the exit status.
int ConvertFrom(const kelolog::LogOptions& options, kelolog::CLogOutput& output) {
    std::string error;
    int status = kelolog::ConvertLogFile(options.from, output.Stream(), stderr,
                                         {options.date, CsvStyleOf(options)});
    if (status == 1)
        output.Discard(); // nothing was converted: FILE stays as it was
    else if (!output.Finish(error)) {
        std::fprintf(stderr, "kelo-log: %s\n", error.c_str());
        status = 4;
    }
    return status;
}

// What a live run needs before it touches the port: an output that can take its records, and
// the secrets the options point at. False once said why.
bool ReadyToLog(const kelolog::LogOptions& options, const kelolog::CLogOutput& output,
                kelolog::LogSecrets& secrets) {
    if (!options.csv && output.IsTerminal()) {
        std::fputs("kelo-log: the log file's records are 8-bit bytes that a terminal garbles: "
                   "redirect them to a file (> run.kvd, or -o run.kvd), or use --csv\n",
                   stderr);
        return false;
    }
    std::string error;
    std::vector<std::string> warnings;
    if (!kelolog::ReadLogSecrets(options, secrets, error, warnings)) {
        std::fprintf(stderr, "kelo-log: %s\n", error.c_str());
        return false;
    }
    for (const std::string& w : warnings)
        SayLine(w);
    return true;
}

// The library's messages on stderr, and signals that end a run cleanly.
void SetUpProcess() {
    SetMessageSink(SayLine);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
}

// The parts of a live run: the core's samples go to the recording, the output and each
// publisher, as the window's go to its own.
struct LiveRun {
    LiveRun(const kelolog::LogOptions& o, kelolog::LogSecrets& secrets, std::FILE* out);

    const kelolog::LogOptions& options;
    CHeadlessLog writer;
    CRecordingFile recording;
    CLoggerScreen screen;
    CKeloCore log;
    std::vector<std::unique_ptr<CPublisher>> publishers;
    CDropReport drops;
    CAwayReport away;
};

LiveRun::LiveRun(const kelolog::LogOptions& o, kelolog::LogSecrets& secrets, std::FILE* out)
    : options(o), writer(out, stderr, o.csv), recording(RecordingsFolder(), SayLine),
      publishers(MakePublishers(o, secrets)), away(o, publishers) {
    writer.SetCsvStyle(CsvStyleOf(o));
    recording.SetEnabled(o.record);
    log.SetScreen(&screen);
    if (o.record)
        log.AddSampleListener(&recording);
    log.AddSampleListener(&writer);
    for (auto& p : publishers)
        log.AddSampleListener(p.get());
    log.OnCreateState();
    // A named device opens whatever the settings file says of COM ports.
    if (o.port || !o.device.empty())
        log.SetPortIndex(o.port.value_or(0));
    log.SetDeviceOverride(o.device);
    log.SetSamplingTicks(o.ticks);
    if (o.low || o.high)
        log.m_limitWatch.SetRunBand(LimitBand{o.low, o.high});
}

// Starts the run on the meter's port; false once said why it cannot be opened.
bool OpenPort(LiveRun& run) {
    CKeloCore& log = run.log;
    const kelolog::LogOptions& options = run.options;
    const std::string device = log.RunDevice();
    log.OnRunStart();
    if (log.m_bRunning == 0) {
        if (!options.device.empty())
            std::fprintf(stderr, "kelo-log: cannot open the meter's port %s\n", device.c_str());
        else
            std::fprintf(stderr, "kelo-log: cannot open the meter's port (COM%lld, %s)\n",
                         static_cast<long long>(log.m_portParams.m_nPort) + 1,
                         device.empty() ? "no device" : device.c_str());
        for (auto& p : run.publishers)
            p->Stop(0);
        return false;
    }
    std::fprintf(stderr, "kelo-log: logging %s, a sample every %d ticks of 50 ms\n", device.c_str(),
                 options.ticks);
    return true;
}

// Ticks as the window's timer does until the run ends; the exit status.
int TickUntilDone(LiveRun& run) {
    CKeloCore& log = run.log;
    const CHeadlessLog& writer = run.writer;
    const kelolog::LogOptions& options = run.options;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(options.seconds));
    const LimitRow* bandRowSaid = nullptr;
    kelolog::RunTicks(kTickPeriod, [&] {
        log.OnTimer();
        if (log.m_limitWatch.RunBandRow() != bandRowSaid) {
            bandRowSaid = log.m_limitWatch.RunBandRow();
            SayLine(RunBandText(*bandRowSaid, options));
        }
        run.drops.Check(run.publishers);
        run.away.Check();
        if (log.m_bRunning == 0) {
            if (log.m_nViewMode == 2) {
                std::fprintf(stderr,
                             "kelo-log: the meter sent a memory dump, which ends the run\n");
                status = 3;
            } else {
                status = 1; // the device went away; the message is out already
            }
            return false;
        }
        if (writer.OutputFailed()) {
            status = writer.PipeClosed() ? 0 : 4;
            return false;
        }
        if (options.exitOnLimit && log.m_limitWatch.Out() > 0) {
            std::fprintf(stderr, "kelo-log: a reading is out of limits (%s); stopping\n",
                         std::string(LimitWord(log.m_limitWatch.Last())).c_str());
            status = 5;
            return false;
        }
        return !(g_stop || (options.samples > 0 && writer.Logged() >= options.samples) ||
                 (options.seconds > 0 && std::chrono::steady_clock::now() >= deadline));
    });
    return status;
}

// Stops the run, puts the output in place and says what it came to; the exit status.
int FinishRun(LiveRun& run, kelolog::CLogOutput& output, int status) {
    run.log.OnRunStop();
    std::string error;
    if (!output.Finish(error) && !run.writer.PipeClosed()) {
        std::fprintf(stderr, "kelo-log: %s\n", error.c_str());
        status = 4;
    }
    // What still waits gets a few seconds to reach its server.
    for (auto& p : run.publishers)
        p->Stop(5000);
    run.drops.Check(run.publishers, true);
    std::fprintf(stderr, "kelo-log: %ld lines logged\n", run.writer.Logged());
    SayLimitSummary(run.log.m_limitWatch, run.options.low || run.options.high);
    for (auto& p : run.publishers)
        SayDelivered(*p);
    if (!run.recording.Path().empty())
        std::fprintf(stderr, "kelo-log: the recording is %s\n", run.recording.Path().c_str());
    return status;
}

} // namespace

int main(int argc, char** argv) {
    SetPortAdvice(PortAdvice::CommandLine);
    kelolog::LogOptions options;
    if (const std::optional<int> status = ParseCommandLine(argc, argv, options))
        return *status;
    kelolog::CLogOutput output;
    std::string error;
    if (!output.Open(options.output, error)) {
        std::fprintf(stderr, "kelo-log: %s\n", error.c_str());
        return 4;
    }
    if (!options.from.empty())
        return ConvertFrom(options, output);
    kelolog::LogSecrets secrets;
    if (!ReadyToLog(options, output, secrets))
        return 2;

    // Only the InfluxDB writer's thread runs an event loop here: the toolkit's own dispatcher
    // wakes it with fewer calls than the GLib one.
    qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    SetUpProcess();
    LiveRun run(options, secrets, output.Stream());
    if (!OpenPort(run))
        return 1;
    return FinishRun(run, output, TickUntilDone(run));
}
