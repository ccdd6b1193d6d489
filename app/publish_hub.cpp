/*
 * Forwards logged samples from the attached cores to an MQTT publisher, an InfluxDB writer, both
 * or neither. Attach hangs a tap on a core; the tap calls Offer, which passes the sample and its
 * run's device to whichever publishers exist. Apply stops the old publishers, checks the settings
 * and builds new ones. Watch, given the current time, turns the publishers' statuses into news of
 * servers away, back or failing. The count of dropped readings carries on across Apply.
 */
#include "app/publish_hub.h"

#include "app/publish_dlg.h"
#include "core/kelo_core.h"
#include "platform/message_box.h"
#include "publish/influx_writer.h"
#include "publish/mqtt_publisher.h"

#include <algorithm>

namespace {

constexpr int kStopDrainMs = 500;

} // namespace

// Remembers the device of its window's run.
class CPublishHub::CTap : public CSampleListener {
public:
    CTap(CPublishHub* hub, CKeloCore* core) : m_hub(hub), m_core(core) {}
    void OnRunStarted(const RunStart& run) override { m_device = run.device; }
    // Adds the device kept from OnRunStarted, because the sample is offered together with a device
    // name; before the first run that name is empty.
    void OnSampleLogged(const LoggedSample& sample) override { m_hub->Offer(sample, m_device); }
    CKeloCore* Core() const { return m_core; }

private:
    CPublishHub* m_hub;
    CKeloCore* m_core;
    std::string m_device;
};

CPublishHub::CPublishHub() {
    std::string error;
    const PublishSettings settings = PublishSettings::Load();
    // A failure is only reported: the hub then exists with no publisher, and Offer does nothing.
    if (!Apply(settings, error))
        KeloMessageBox("Publishing is off: " + error);
}

// The taps leave their cores first, so no core keeps a pointer to a destroyed tap. A core still
// attached must therefore be alive here; otherwise Detach it earlier.
CPublishHub::~CPublishHub() {
    for (auto& tap : m_taps)
        tap->Core()->RemoveSampleListener(tap.get());
    StopAll();
}

void CPublishHub::StopAll() {
    m_watches.clear();
    m_said.clear();
    m_mqttPeer.clear();
    m_influxPeer.clear();
    // Each may wait a moment for what is queued: the caller's window can spare it.
    if (m_mqtt) {
        m_mqtt->Stop(kStopDrainMs);
        // Read after Stop, to include what stopping itself gave up, and before reset, which
        // destroys the counter.
        m_nDroppedBefore += m_mqtt->Dropped();
        m_mqtt.reset();
    }
    if (m_influx) {
        m_influx->Stop(kStopDrainMs);
        m_nDroppedBefore += m_influx->Dropped();
        m_influx.reset();
    }
}

// All checks come before the first publisher is built, so false means that none runs, the former
// ones having been stopped at the top. An empty broker or influx address just leaves that
// publisher out.
bool CPublishHub::Apply(const PublishSettings& s, std::string& error) {
    StopAll();
    MqttOptions m;
    InfluxOptions i;
    if (!s.broker.empty()) {
        std::string why;
        if (!ParseMqttUrl(s.MqttUrl(), m.target, why)) {
            error = "MQTT: " + why;
            return false;
        }
        if (!s.password.empty() && s.user.empty()) {
            error = "MQTT: a password needs a user";
            return false;
        }
    }
    if (!s.influx.empty()) {
        std::string why;
        if (!ParseInfluxUrl(s.influx, i.target, why)) {
            error = "InfluxDB: " + why;
            return false;
        }
    }
    ReadingTags tags;
    if (std::string why; !ParseTagList(s.tags, tags, why)) {
        error = "Tags: " + why;
        return false;
    }
    // The maximum is taken while the value is still signed: 0 or -5 becomes 1, where casting -5
    // first would give a huge limit.
    const auto limit = static_cast<std::size_t>(std::max(1, s.queueLimit));
    if (!s.broker.empty()) {
        m.user = s.user;
        m.password = s.password;
        m.queueLimit = limit;
        m.tags = tags;
        m.haDiscovery = s.haDiscovery;
        m.bAnswersAtOnce = true; // the pane counts what waits
        m_mqtt = std::make_unique<CMqttPublisher>(std::move(m), nullptr);
        // Asked of the publisher, since m has been moved from.
        m_mqttPeer = m_mqtt->Place();
    }
    if (!s.influx.empty()) {
        i.token = s.token;
        i.queueLimit = limit;
        i.tags = tags;
        i.bAnswersAtOnce = true;
        // Copied before the move below empties i.
        m_influxPeer = i.target.place;
        m_influx = std::make_unique<CInfluxWriter>(std::move(i), nullptr);
    }
    // One fresh watch for each publisher, in the order of Summaries, as Watch pairs the two by
    // index.
    m_watches.assign(Summaries().size(), CAwayWatch(m_awayNotice));
    return true;
}

void CPublishHub::Attach(CKeloCore* core) {
    auto tap = std::make_unique<CTap>(this, core);
    core->AddSampleListener(tap.get());
    m_taps.push_back(std::move(tap));
}

void CPublishHub::Detach(CKeloCore* core) {
    // The tap is unregistered inside the predicate, while it still exists; erase_if destroys it
    // afterwards.
    std::erase_if(m_taps, [core](const std::unique_ptr<CTap>& tap) {
        if (tap->Core() != core)
            return false;
        core->RemoveSampleListener(tap.get());
        return true;
    });
}

void CPublishHub::Offer(const LoggedSample& sample, const std::string& device) {
    if (m_mqtt)
        m_mqtt->Offer(sample, device);
    if (m_influx)
        m_influx->Offer(sample, device);
}

// With 3 dropped before the last Apply and 2 by the present MQTT publisher, this gives 5.
std::uint64_t CPublishHub::Dropped() const {
    return m_nDroppedBefore + (m_mqtt ? m_mqtt->Dropped() : 0) +
           (m_influx ? m_influx->Dropped() : 0);
}

std::string CPublishHub::Note() const {
    const std::uint64_t dropped = Dropped();
    if (dropped == 0)
        return {};
    return "Publishing: " + std::to_string(dropped) +
           (dropped == 1 ? " reading dropped" : " readings dropped");
}

std::vector<PublisherSummary> CPublishHub::Summaries() const {
    std::vector<PublisherSummary> out;
    if (m_mqtt)
        out.push_back(SummaryOf(*m_mqtt, "mqtt", m_mqttPeer));
    if (m_influx)
        out.push_back(SummaryOf(*m_influx, "influx", m_influxPeer));
    return out;
}

void CPublishHub::SetAwayNotice(std::chrono::steady_clock::duration after) {
    m_awayNotice = after;
    // Replaces the watches, so what they had observed so far is forgotten and each starts anew
    // with the new delay.
    m_watches.assign(m_watches.size(), CAwayWatch(m_awayNotice));
}

std::vector<CPublishHub::News> CPublishHub::Watch(std::chrono::steady_clock::time_point now) {
    std::vector<News> news;
    const std::vector<PublisherSummary> statuses = Summaries();
    for (std::size_t i = 0; i < statuses.size() && i < m_watches.size(); ++i) {
        const PublisherSummary& s = statuses[i];
        // A writer with nothing to write has no server to miss.
        const bool present = s.connected || StateWord(s) == "idle";
        CAwayWatch& w = m_watches[i];
        switch (w.Look(present, now)) {
        case CAwayWatch::Event::Away:
            news.push_back({s.kind, AwayText(s, w.AwayFor(), w.EverConnected()), false});
            break;
        case CAwayWatch::Event::Back:
            news.push_back({s.kind, BackText(s, w.FirstAnswer()), true});
            break;
        case CAwayWatch::Event::None:
            break;
        }
    }
    // Runs after the loop because it looks through the news gathered there, to avoid telling of
    // one server twice.
    TellFailures(statuses, news);
    return news;
}

// Why a server cannot be used, in kelo-log's words, as soon as its publisher says it; and
// that it is back once it takes data again.
void CPublishHub::TellFailures(const std::vector<PublisherSummary>& statuses,
                               std::vector<News>& news) {
    for (const PublisherSummary& s : statuses) {
        const CPublisher* p = s.kind == "mqtt" ? static_cast<const CPublisher*>(m_mqtt.get())
                                               : static_cast<const CPublisher*>(m_influx.get());
        const std::string why = p ? p->Status().lastError : std::string();
        // The last failure told for this kind, created empty on first use, so a server that works
        // from the start makes no news.
        std::string& said = m_said[s.kind];
        if (why == said)
            continue;
        // An error that merely disappears is not enough. After "refused", an empty error while
        // unconnected leaves said as it was; once connected, the server is told as back and said
        // becomes empty.
        const bool mended = why.empty() && s.connected;
        if (why.empty() && !mended)
            continue; // no word yet: wait for the next look
        // Stored even when the news is withheld just below, or the next look would tell it late.
        said = why;
        // News of it away or back from this same look says more of the moment.
        if (std::ranges::any_of(news, [&](const News& n) { return n.kind == s.kind; }))
            continue;
        if (mended)
            news.push_back({s.kind, BackText(s, false), true});
        else
            news.push_back({s.kind, why, false});
    }
}

// Loops until the settings apply or the user cancels. Saving comes only after a successful Apply,
// so rejected settings never reach the file.
void CPublishHub::OnSetupPublish(QWidget* parent) {
    PublishSettings s = PublishSettings::Load();
    for (;;) {
        if (!RunPublishDialog(parent, s))
            return;
        std::string error;
        if (Apply(s, error)) {
            s.Save(); // a file that cannot be written is told of as it fails
            return;
        }
        KeloMessageBox(error); // the dialog again, with what was typed
    }
}
