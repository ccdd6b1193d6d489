#include "publish/mqtt_publisher.h"

#include "publish/mqtt_packets.h"
#include "publish/mqtt_topics.h"
#include "publish/reading_text.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr int kConnectMs = 10000; // to connect, shake hands and hear the broker's answer
constexpr int kWriteMs = 5000;    // a broker that takes nothing for this long is gone
constexpr int kStopPollMs = 50;   // while stopping, the drain is looked at this often
constexpr auto kOfflineWait = std::chrono::milliseconds(1000);
constexpr auto kStopConnecting = std::chrono::seconds(1);
// Longer than readings a second apart take, so that such readings read their forerunner's
// acknowledgement.
constexpr auto kAckWait = std::chrono::seconds(2);
constexpr char kOnline[] = "online";
constexpr char kOffline[] = "offline";

std::string DefaultClientId() {
    static std::atomic<int> counter{0};
    char host[64] = "host";
    gethostname(host, sizeof host - 1);
    host[sizeof host - 1] = '\0';
    return "kelo-" + std::string(host) + "-" + std::to_string(getpid()) + "-" +
           std::to_string(++counter);
}

// A CA file that cannot be opened is said with its name and the reason.
bool CaFileReadable(const std::string& path, std::string& why) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    std::fclose(f);
    return true;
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

void CMqttPublisher::Fail(const LinkProblem& problem) {
    const std::string text = "mqtt: " + LinkProblemText("the broker " + Place(), problem,
                                                        m_options.target.host, m_options.caFile);
    Report(text);
    if (LinkProblemFinal(problem)) {
        m_bGivenUp = true;
        SetState(PublishState::Failed);
    }
}

bool CMqttPublisher::CaFileUsable() {
    std::string why;
    if (!m_options.target.bTls || m_options.caFile.empty() || CaFileReadable(m_options.caFile, why))
        return true;
    Fail({LinkFailure::TlsCaFile, why});
    return false;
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

// While connecting: a stop ends the try once its drain is over, and after a second at most.
bool CMqttPublisher::Cancelled() {
    std::lock_guard lock(m_mutex);
    const Clock::time_point now = Clock::now();
    return m_bStopping && (now >= m_drainUntil || now >= m_stopStarted + kStopConnecting);
}

// Connects and logs in; false, with the failure said, when it failed.
bool CMqttPublisher::Connect() {
    const auto cancelled = [this] { return Cancelled(); };
    StreamTarget target{m_options.target.host, m_options.target.port, m_options.target.bTls,
                        m_options.caFile, "the broker"};
    LinkProblem problem;
    if (!m_link.Open(target, kConnectMs, cancelled, problem)) {
        if (!Cancelled())
            Fail(problem);
        return false;
    }
    mqtt::Connect login{m_options.clientId, m_options.user, std::nullopt,
                        kKeepAliveSeconds,  m_statusTopic,  kOffline};
    if (!m_options.password.empty())
        login.password = m_options.password;
    std::string packet;
    mqtt::AppendConnect(packet, login);
    m_received.clear();
    if (!m_link.Write(packet, kWriteMs)) {
        problem = {LinkFailure::Other, m_link.Error()};
    } else if (AwaitConnAck(problem)) {
        OnConnected();
        return true;
    }
    m_link.Close();
    if (!Cancelled())
        Fail(problem);
    return false;
}

// The broker's answer to the login.
bool CMqttPublisher::AwaitConnAck(LinkProblem& problem) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kConnectMs);
    const LinkProblem notMqtt{LinkFailure::Other, "it does not answer in MQTT"};
    for (;;) {
        const bool open = m_link.ReadWaiting(m_received);
        // The broker's first word is a CONNACK: anything else is another protocol.
        if (!m_received.empty() &&
            static_cast<std::uint8_t>(m_received[0]) >> 4 != mqtt::kConnAck) {
            problem = notMqtt;
            return false;
        }
        mqtt::Packet p;
        std::size_t used = 0;
        const mqtt::Taken taken = mqtt::TakePacket(m_received, p, used);
        if (taken == mqtt::Taken::Malformed ||
            (!open && taken != mqtt::Taken::Packet && !m_received.empty())) {
            problem = notMqtt;
            return false;
        }
        if (!open && taken != mqtt::Taken::Packet) {
            problem = {LinkFailure::Other, m_link.Error()};
            if (!m_bEverConnected && !m_options.target.bTls)
                problem.detail = "it closed the connection before answering: does it want TLS "
                                 "(mqtts://)?";
            return false;
        }
        if (taken == mqtt::Taken::Packet) {
            m_received.erase(0, used);
            const int code = mqtt::ConnAckCode(p).value_or(-1);
            if (code == 0)
                return true;
            problem = {code == 4 || code == 5 ? LinkFailure::LoginRefused : LinkFailure::Other,
                       mqtt::ConnAckText(code)};
            return false;
        }
        pollfd w{m_link.Fd(), POLLIN, 0};
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        if (left <= 0 || Cancelled()) {
            problem = {LinkFailure::Other,
                       "no answer to the login within " + std::to_string(kConnectMs / 1000) + " s"};
            return false;
        }
        ::poll(&w, 1, std::min(left, kStopPollMs));
    }
}

void CMqttPublisher::OnConnected() {
    m_nLastId = 0;
    m_otherInFlight.clear();
    m_pingSentAt.reset();
    std::string packet;
    const std::uint16_t id = NextId();
    mqtt::AppendPublish(packet, m_statusTopic, kOnline, id, true);
    m_otherInFlight.emplace(id, std::nullopt);
    std::string say;
    {
        std::lock_guard lock(m_mutex);
        if (!m_bEverConnected)
            say = "mqtt: publishing to " + Place() + " under " + m_options.target.prefix + "/";
        else if (m_bLost)
            say = "mqtt: the broker " + Place() + " is back";
        m_bEverConnected = true;
        m_bLost = false;
        m_bConnected = true;
        // What waited goes out at once.
        m_nextFlush = Clock::time_point();
    }
    SetState(PublishState::Connected);
    m_changed.notify_all();
    if (!say.empty())
        Say(say);
    Send(packet);
}

// The connection went: what the broker had not acknowledged waits to go again.
void CMqttPublisher::Lost() {
    m_link.Close();
    m_received.clear();
    bool say = false;
    {
        std::lock_guard lock(m_mutex);
        say = m_bConnected && !m_bStopping;
        m_bConnected = false;
        m_bLost = m_bLost || say;
        std::vector<QueuedReading> unacked;
        for (auto& [id, reading] : m_inFlight)
            unacked.push_back(std::move(reading));
        m_inFlight.clear();
        std::sort(unacked.begin(), unacked.end(),
                  [](const QueuedReading& a, const QueuedReading& b) { return a.seq < b.seq; });
        const std::uint64_t before = m_queue.Dropped();
        m_queue.PutBack(std::move(unacked));
        m_nDropped += m_queue.Dropped() - before;
        for (auto& [id, announcement] : m_otherInFlight)
            if (announcement) // for the next reading, so that the broker keeps the unit
                m_haPending.insert(m_haPending.begin(), {0, std::move(*announcement)});
        m_otherInFlight.clear();
        m_bLastPending = m_lastReading.has_value();
        m_lastAloneAt = m_nextLast;
    }
    SetState(PublishState::Trying);
    m_changed.notify_all();
    if (say)
        Report("mqtt: lost the broker " + Place() +
               "; readings wait in the queue while it is away");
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
            listen = m_inFlight.empty() || m_queue.Size() >= kWindow || m_bStopping;
        }
        const bool up = Wait(timeoutMs, listen) && KeepAlive(Clock::now()) && Flush(Clock::now());
        if (!up) {
            Lost();
            nextTry = Clock::now() + delay();
        }
    }
}

// One wait for the broker's socket, the wake and the time, and the answers that came; false
// when the connection failed.
bool CMqttPublisher::Wait(int timeoutMs, bool listen) {
    pollfd p[2] = {{m_link.Fd(), static_cast<short>(listen ? POLLIN : 0), 0},
                   {m_wakeFd, POLLIN, 0}};
    if (::poll(p, 2, timeoutMs) < 0)
        return true;
    if ((p[1].revents & POLLIN) != 0) {
        std::uint64_t n = 0;
        if (::read(m_wakeFd, &n, sizeof n) < 0) {
            // Nothing to take: another look has taken it.
        }
        std::lock_guard lock(m_mutex);
        m_bWakeSent = false;
    }
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 || !listen)
        return TakeAnswers();
    return true;
}

// Reads what waits and takes the broker's answers from it.
bool CMqttPublisher::TakeAnswers() {
    if (!m_link.ReadWaiting(m_received))
        return false;
    std::size_t at = 0;
    bool ok = true;
    std::lock_guard lock(m_mutex);
    for (;;) {
        mqtt::Packet p;
        std::size_t used = 0;
        const mqtt::Taken taken =
            mqtt::TakePacket(std::string_view(m_received).substr(at), p, used);
        if (taken != mqtt::Taken::Packet) {
            ok = taken == mqtt::Taken::Incomplete;
            break;
        }
        at += used;
        if (p.type == mqtt::kPingResp)
            m_pingSentAt.reset();
        if (p.type != mqtt::kPubAck)
            continue;
        const std::uint16_t id = mqtt::PacketId(p).value_or(0);
        if (m_inFlight.erase(id) > 0)
            ++m_nDelivered;
        else if (m_otherInFlight.erase(id) > 0 && id == m_nOfflineId)
            m_bOfflineAcked = true;
    }
    m_received.erase(0, at);
    m_changed.notify_all();
    return ok;
}

// A ping when nothing went out for the keep-alive time; false when the last one had no answer.
bool CMqttPublisher::KeepAlive(Clock::time_point now) {
    const auto every = std::chrono::seconds(kKeepAliveSeconds);
    if (m_pingSentAt)
        return now < *m_pingSentAt + every;
    if (now < m_lastSentAt + every)
        return true;
    std::string ping;
    mqtt::AppendPingRequest(ping);
    m_pingSentAt = now;
    return Send(ping);
}

bool CMqttPublisher::Send(const std::string& packets) {
    if (!m_link.Write(packets, kWriteMs))
        return false;
    m_lastSentAt = Clock::now();
    return true;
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
    if (!m_inFlight.empty())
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

void CMqttPublisher::Teardown() {
    if (m_link.IsOpen() && m_bConnected) {
        // A clean disconnect sends no will, so the status is said here.
        std::string packet;
        {
            std::lock_guard lock(m_mutex);
            const std::uint16_t id = NextId();
            m_nOfflineId = id;
            m_otherInFlight.emplace(id, std::nullopt);
            mqtt::AppendPublish(packet, m_statusTopic, kOffline, id, true);
        }
        bool up = Send(packet);
        const Clock::time_point until = Clock::now() + kOfflineWait;
        while (up && !m_bOfflineAcked && Clock::now() < until)
            up = Wait(kStopPollMs, true);
        packet.clear();
        mqtt::AppendDisconnect(packet);
        if (up)
            Send(packet);
    }
    m_link.Close();
    std::lock_guard lock(m_mutex);
    m_bConnected = false;
}
