#include "publish/mqtt_publisher.h"

#include "publish/mqtt_packets.h"
#include "publish/mqtt_topics.h"
#include "publish/reading_text.h"

#include <algorithm>
#include <atomic>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

// Longer than readings a second apart take, so that such readings read their forerunner's
// acknowledgement.
constexpr auto kAckWait = std::chrono::seconds(2);

// A broker drops an existing client when another connects under the same id. Host, process id and
// a counter keep publishers apart, even two within one process.
std::string DefaultClientId() {
    static std::atomic<int> counter{0};
    char host[64] = "host";
    gethostname(host, sizeof host - 1);
    host[sizeof host - 1] = '\0';
    return "kelo-" + std::string(host) + "-" + std::to_string(getpid()) + "-" +
           std::to_string(++counter);
}

} // namespace

CMqttPublisher::CMqttPublisher(MqttOptions options, PublishMessageFn message)
    : m_options(std::move(options)), m_queue(m_options.queueLimit) {
    m_message = std::move(message);
    MqttTopics topics = TopicsOf(m_options.target.prefix);
    m_readingTopic = std::move(topics.reading);
    m_lastTopic = std::move(topics.last);
    m_statusTopic = std::move(topics.status);
    if (m_options.clientId.empty())
        m_options.clientId = DefaultClientId();
    SetPeer("the broker " + Place());
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // The connection is made on our thread: a name lookup must not hold the caller.
    m_thread = std::thread([this] { Run(); });
}

CMqttPublisher::~CMqttPublisher() {
    // This class's own Stop: a subclass is gone by now.
    CMqttPublisher::Stop(0);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

std::string CMqttPublisher::Place() const {
    const std::string& h = m_options.target.host;
    // A host that contains a colon is an IPv6 address and gets brackets, which keep the port apart
    // from it.
    return (h.find(':') != std::string::npos ? "[" + h + "]" : h) + ":" +
           std::to_string(m_options.target.port);
}

std::size_t CMqttPublisher::Queued() const {
    std::lock_guard lock(m_mutex);
    return m_queue.Size() + m_inFlight.size();
}

void CMqttPublisher::Wake() {
    const std::uint64_t one = 1;
    if (::write(m_wakeFd, &one, sizeof one) < 0) {
        // Only a full counter fails, and then the loop is awake already.
    }
}

void CMqttPublisher::Offer(const LoggedSample& sample, std::string_view device) {
    const std::uint64_t seq = ++m_nSeq;
    QueuedReading reading(sample, device, seq);
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_options.haDiscovery)
            AnnounceIfNew(sample, device, seq);
        const std::uint64_t before = m_queue.Dropped();
        m_queue.Push(std::move(reading));
        m_nDropped += m_queue.Dropped() - before;
        ++m_nOffered;
        // The reading goes with the next batch: a loop that wakes by itself for it needs no
        // wake; one that sleeps past it (idle, or after a lone reading) is woken.
        const Clock::time_point now = Clock::now();
        wake = m_bConnected && !m_bWakeSent && m_loopWakesAt > std::max(now, m_nextFlush) + kSlack;
        m_bWakeSent = m_bWakeSent || wake;
    }
    if (wake)
        Wake();
}

void CMqttPublisher::Stop(int drainMs) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_bStopping = true;
        m_stopStarted = Clock::now();
        m_drainUntil = m_stopStarted + std::chrono::milliseconds(drainMs);
    }
    m_changed.notify_all();
    Wake();
    m_thread.join();
    SetState(PublishState::Stopped);
}

void CMqttPublisher::Run() {
    BlockBrokenPipeSignal();
    if (!CaFileUsable()) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_bStopping; });
        return;
    }
    Loop();
    Teardown();
}

void CMqttPublisher::Loop() {
    const auto longest = std::chrono::seconds(std::max(1, m_options.reconnectMaxSeconds));
    // 1 s, 4 s, 9 s... up to the longest.
    int tries = 1;
    const auto delay = [&] {
        return std::min<Clock::duration>(std::chrono::seconds(tries * tries), longest);
    };
    Connect();
    Clock::time_point nextTry = Clock::now() + delay();
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (Finished(now))
            return;
        if (!m_link.IsOpen()) {
            {
                std::unique_lock lock(m_mutex);
                if (m_bGivenUp) // until Stop: a new try cannot mend it
                    nextTry = Clock::time_point::max();
                m_changed.wait_until(lock, nextTry, [this] { return m_bStopping; });
                if (m_bStopping && Clock::now() < nextTry)
                    continue;
            }
            if (Connect())
                tries = 1;
            else
                tries = std::min(tries + 1, 100);
            nextTry = Clock::now() + delay();
            continue;
        }
        int timeoutMs = 0;
        bool listen = true;
        {
            std::lock_guard lock(m_mutex);
            timeoutMs = TimeoutMs(now);
            m_loopWakesAt = now + std::chrono::milliseconds(timeoutMs);
            // Acknowledgements are read when the batch's time is up, not as each comes. The
            // socket is watched when nothing is expected (a lost connection, a ping's answer),
            // and while a backlog or a stop waits for room.
            listen = m_options.bAnswersAtOnce || m_inFlight.empty() || m_queue.Size() >= kWindow ||
                     m_bStopping;
        }
        const bool up = Wait(timeoutMs, listen) && KeepAlive(Clock::now()) && Flush(Clock::now());
        if (!up) {
            Lost();
            nextTry = Clock::now() + delay();
        }
    }
}

int CMqttPublisher::TimeoutMs(Clock::time_point now) const {
    // Idle, the loop wakes only to keep the connection alive.
    Clock::time_point wake =
        (m_pingSentAt ? *m_pingSentAt : m_lastSentAt) + std::chrono::seconds(kKeepAliveSeconds);
    // After a batch of several the loop looks once more at its end, for what came meanwhile;
    // after a lone reading it waits for the next to wake it, and reads the acknowledgement then.
    if (!m_queue.Empty() || (now < m_nextFlush && m_bBatching))
        wake = std::min(wake, m_nextFlush);
    // Acknowledgements left in the socket are read with the next reading, or after a while.
    if (!m_inFlight.empty() && !m_options.bAnswersAtOnce)
        wake = std::min(wake, m_lastSentAt + kAckWait);
    // The newest goes to <prefix>/last with a batch; alone only when no batch follows.
    if (m_bLastPending)
        wake = std::min(wake, m_lastAloneAt);
    if (m_bStopping)
        wake = std::min(wake, now + std::chrono::milliseconds(kStopPollMs));
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, kKeepAliveSeconds * 1000LL));
}

// While stopping: true once all is delivered, the time is up, or the broker is not there.
bool CMqttPublisher::Finished(Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    if (!m_bStopping)
        return false;
    const bool drained = m_queue.Empty() && m_inFlight.empty();
    return drained || now >= m_drainUntil || !m_bConnected;
}

bool CMqttPublisher::FlushDue(Clock::time_point now) const {
    if (!m_bConnected)
        return false;
    const bool room = m_inFlight.size() < kWindow && !m_queue.Empty();
    const bool batch = now + kSlack >= m_nextFlush || m_bStopping || m_queue.Size() >= kWindow;
    return (room && batch) || (m_bLastPending && (now >= m_lastAloneAt || m_bStopping));
}

// What one flush sends: the readings with the announcements due before each, and the newest
// for <prefix>/last when its time has come.
struct CMqttPublisher::Batch {
    std::vector<QueuedReading> items;
    std::vector<std::vector<HaAnnouncement>> announce;
    std::optional<QueuedReading> last;
};

// Takes the batch from the queue; false when nothing is due.
bool CMqttPublisher::TakeBatch(Clock::time_point now, Batch& batch) {
    std::lock_guard lock(m_mutex);
    if (!FlushDue(now))
        return false;
    if (now + kSlack >= m_nextFlush || m_bStopping || m_queue.Size() >= kWindow)
        batch.items = m_queue.Take(kWindow - std::min(kWindow, m_inFlight.size()));
    for (const QueuedReading& item : batch.items)
        batch.announce.push_back(TakeAnnouncements(item.seq));
    if (!batch.items.empty()) {
        m_lastReading = batch.items.back();
        m_bLastPending = true;
        m_bBatching = batch.items.size() > 1;
        m_nextFlush = now + kBatch;
        // A lone reading too soon for <prefix>/last waits for the next, which takes its
        // place there; alone it goes only when none has come a second after it.
        m_lastAloneAt = std::max(m_nextLast, m_bBatching ? m_nextFlush : now + kLastEvery + kSlack);
    }
    if (m_bLastPending && (now >= m_nextLast || m_bStopping)) {
        batch.last = m_lastReading;
        m_bLastPending = false;
        m_nextLast = now + kLastEvery;
    }
    return true;
}

std::uint16_t CMqttPublisher::NextId() {
    // Ids of what is still unacknowledged are not given again; 0 is not an id.
    for (;;) {
        if (++m_nLastId == 0)
            m_nLastId = 1;
        if (m_inFlight.count(m_nLastId) == 0 && m_otherInFlight.count(m_nLastId) == 0)
            return m_nLastId;
    }
}

// The readings of a batch, each after the announcements due before it (retained, so Home
// Assistant finds them when it starts), and the newest on <prefix>/last.
void CMqttPublisher::AppendReadings(std::string& out, Batch& batch) {
    std::string last;
    std::lock_guard lock(m_mutex);
    for (std::size_t i = 0; i < batch.items.size(); ++i) {
        QueuedReading& item = batch.items[i];
        for (HaAnnouncement& a : batch.announce[i]) {
            const std::uint16_t id = NextId();
            mqtt::AppendPublish(out, a.topic, a.config, id, true);
            m_otherInFlight.emplace(id, std::move(a));
        }
        const std::string text = ReadingJson(item.Sample(), item.device, item.seq, m_options.tags);
        const std::uint16_t id = NextId();
        mqtt::AppendPublish(out, m_readingTopic, text, id, false);
        if (batch.last && batch.last->seq == item.seq)
            last = text;
        m_inFlight.emplace(id, std::move(item));
    }
    if (batch.last) {
        if (last.empty())
            last = ReadingJson(batch.last->Sample(), batch.last->device, batch.last->seq,
                               m_options.tags);
        const std::uint16_t id = NextId();
        mqtt::AppendPublish(out, m_lastTopic, last, id, true);
        m_otherInFlight.emplace(id, std::nullopt);
    }
}

// Sends the due readings in one write; false when the connection failed.
bool CMqttPublisher::Flush(Clock::time_point now) {
    Batch batch;
    if (!TakeBatch(now, batch))
        return true;
    std::string out;
    AppendReadings(out, batch);
    return out.empty() || Send(out);
}

void CMqttPublisher::AnnounceIfNew(const LoggedSample& sample, std::string_view device,
                                   std::uint64_t seq) {
    const SiReading si = SiReadingOfLogLine(sample.line);
    // Each window's device is a sensor of its own, announced again when its unit changes.
    const auto [it, added] = m_announcedUnits.try_emplace(std::string(device), si.unit);
    if (!added && it->second == si.unit)
        return;
    it->second = si.unit;
    // A broker away for long: only the newest announcements matter.
    if (m_haPending.size() >= kMaxPendingAnnouncements)
        m_haPending.erase(m_haPending.begin());
    m_haPending.emplace_back(seq, HaDiscovery(m_options.target.prefix, device, m_options.tags, si));
}

std::vector<HaAnnouncement> CMqttPublisher::TakeAnnouncements(std::uint64_t seq) {
    std::vector<HaAnnouncement> out;
    while (!m_haPending.empty() && m_haPending.front().first <= seq) {
        out.push_back(std::move(m_haPending.front().second));
        m_haPending.erase(m_haPending.begin());
    }
    return out;
}
