#include "publish/mqtt_publisher.h"

#include "publish/mqtt_topics.h"
#include "publish/reading_text.h"
#include "publish/tls_check.h"

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr int kKeepAliveSeconds = 30;
constexpr int kConnectingPollMs = 50; // while connecting, Stop is looked at this often
constexpr auto kOfflineWait = std::chrono::milliseconds(1000);
constexpr int kCheckMs = 800;
constexpr char kSystemCaFolder[] =
    "/etc/ssl/certs"; // a handshake of our own to say why a certificate was refused
constexpr char kOnline[] = "online";
constexpr char kOffline[] = "offline";

void InitLibraryOnce() {
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

std::string DefaultClientId() {
    static std::atomic<int> counter{0};
    char host[64] = "host";
    gethostname(host, sizeof host - 1);
    host[sizeof host - 1] = '\0';
    return "kelo-" + std::string(host) + "-" + std::to_string(getpid()) + "-" +
           std::to_string(++counter);
}

std::string ErrorText(int rc, int err) {
    if (rc == MOSQ_ERR_ERRNO)
        return std::strerror(err);
    return mosquitto_strerror(rc);
}

// The reason of an OpenSSL error line: "error:0A000086:SSL routines::certificate verify
// failed" gives "certificate verify failed".
std::string OpenSslReason(const std::string& line) {
    const std::size_t at = line.rfind(':');
    return at == std::string::npos ? line : line.substr(at + 1);
}

// The library says why TLS failed only in its log.
LinkProblem TlsProblem(const std::string& libraryError) {
    if (libraryError.find("host name verification failed") != std::string::npos)
        return {LinkFailure::TlsNameMismatch, {}};
    if (libraryError.find("certificate verify failed") != std::string::npos)
        return {LinkFailure::TlsUntrusted, {}};
    if (libraryError.find("Unable to load CA") != std::string::npos ||
        libraryError.find("no certificate or crl found") != std::string::npos)
        return {LinkFailure::TlsCaFile, "it holds no certificate"};
    if (libraryError.find("wrong version number") != std::string::npos ||
        libraryError.find("packet length too long") != std::string::npos)
        return {LinkFailure::TlsOther, "the broker does not speak TLS on that port"};
    return {LinkFailure::TlsOther, OpenSslReason(libraryError)};
}

// A CA file that cannot be opened is said with its name and the reason; the library would
// say only "Invalid function arguments provided.".
bool CaFileReadable(const std::string& path, std::string& why) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    std::fclose(f);
    return true;
}

// The library writes each message with a call of its own: held back until the batch is all
// written, they leave in as few segments as fit, and the broker is woken once.
void WriteCorked(mosquitto* mosq) {
    const int fd = mosquitto_socket(mosq);
    int on = 1;
    const bool corked = ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on) == 0;
    mosquitto_loop_write(mosq, 1);
    on = 0;
    if (corked)
        ::setsockopt(fd, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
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
    InitLibraryOnce();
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

mosquitto* CMqttPublisher::Setup() {
    if (m_options.target.bTls && !m_options.caFile.empty()) {
        std::string why;
        if (!CaFileReadable(m_options.caFile, why)) {
            Fail({LinkFailure::TlsCaFile, why});
            return nullptr;
        }
    }
    mosquitto* mosq = mosquitto_new(m_options.clientId.c_str(), true, this);
    if (!mosq) {
        Report("mqtt: cannot make a client: " + ErrorText(MOSQ_ERR_ERRNO, errno));
        return nullptr;
    }
    mosquitto_threaded_set(mosq, true);
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_will_set(mosq, m_statusTopic.c_str(), static_cast<int>(std::strlen(kOffline)),
                       kOffline, 1, true);
    if (!m_options.user.empty())
        mosquitto_username_pw_set(mosq, m_options.user.c_str(),
                                  m_options.password.empty() ? nullptr
                                                             : m_options.password.c_str());
    if (m_options.target.bTls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (m_options.caFile.empty()) {
            rc = mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
            // With the system's store alone the library refuses every connection after the
            // first ("Invalid function arguments"); naming the store's folder keeps it trying.
            if (rc == MOSQ_ERR_SUCCESS && ::access(kSystemCaFolder, R_OK) == 0)
                rc = mosquitto_tls_set(mosq, nullptr, kSystemCaFolder, nullptr, nullptr, nullptr);
        } else {
            rc = mosquitto_tls_set(mosq, m_options.caFile.c_str(), nullptr, nullptr, nullptr,
                                   nullptr);
        }
        if (rc != MOSQ_ERR_SUCCESS) {
            Fail({LinkFailure::TlsCaFile, ErrorText(rc, errno)});
            mosquitto_destroy(mosq);
            return nullptr;
        }
    }
    mosquitto_max_inflight_messages_set(mosq, static_cast<unsigned>(kWindow) + 4);
    mosquitto_connect_callback_set(mosq, &CMqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(mosq, &CMqttPublisher::OnDisconnect);
    mosquitto_publish_callback_set(mosq, &CMqttPublisher::OnPublish);
    return mosq;
}

void CMqttPublisher::Run() {
    mosquitto* mosq = Setup();
    if (!mosq) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_bStopping; });
        return;
    }
    Loop(mosq);
    Teardown(mosq);
}

// Starts a connection; false, with the failure said, when it failed at once.
bool CMqttPublisher::Connect(mosquitto* mosq, bool first) {
    // The library's log says why a handshake failed; read it only while connecting, as it
    // formats a line for every packet.
    m_libraryError.clear();
    m_nRefusal = 0;
    mosquitto_log_callback_set(mosq, &CMqttPublisher::OnLog);
    errno = 0;
    const int rc = first ? mosquitto_connect_async(mosq, m_options.target.host.c_str(),
                                                   m_options.target.port, kKeepAliveSeconds)
                         : mosquitto_reconnect_async(mosq);
    const int err = errno;
    if (rc == MOSQ_ERR_EAI) {
        Fail({LinkFailure::NotResolved, gai_strerror(err)});
        return false;
    }
    if (rc == MOSQ_ERR_TLS) {
        Fail(TlsProblem(m_libraryError));
        return false;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        Fail(LoopProblem(rc, err));
        return false;
    }
    // A loopback address refuses within connect(): the library keeps the dead socket and
    // says nothing.
    pollfd p{mosquitto_socket(mosq), POLLOUT, 0};
    if (err == ECONNREFUSED && ::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR)) != 0) {
        Fail({LinkFailure::Refused, {}});
        return false;
    }
    return true;
}

LinkProblem CMqttPublisher::LoopProblem(int rc, int err) const {
    if (m_nRefusal == 4 || m_nRefusal == 5)
        return {LinkFailure::LoginRefused, mosquitto_connack_string(m_nRefusal)};
    if (m_nRefusal != 0)
        return {LinkFailure::Other, mosquitto_connack_string(m_nRefusal)};
    if (rc == MOSQ_ERR_TLS) {
        LinkProblem p = TlsProblem(m_libraryError);
        if (p.kind != LinkFailure::TlsUntrusted)
            return p;
        // Trusted, but for another name? The library does not say.
        const LinkProblem checked = CheckServerCertificate(
            m_options.target.host, m_options.target.port, m_options.caFile, kCheckMs);
        return checked.kind == LinkFailure::TlsNameMismatch ? checked : p;
    }
    if (rc == MOSQ_ERR_CONN_REFUSED || (rc == MOSQ_ERR_ERRNO && err == ECONNREFUSED))
        return {LinkFailure::Refused, {}};
    if (rc == MOSQ_ERR_CONN_LOST && !m_bEverConnected && m_options.target.bTls == false)
        return {LinkFailure::Other, "it closed the connection before answering: does it want "
                                    "TLS (mqtts://)?"};
    return {LinkFailure::Other, ErrorText(rc, err)};
}

void CMqttPublisher::Loop(mosquitto* mosq) {
    const auto longest = std::chrono::seconds(std::max(1, m_options.reconnectMaxSeconds));
    // 1 s, 4 s, 9 s... up to the longest, as the library's own loop would wait.
    int tries = 1;
    const auto delay = [&] {
        return std::min<Clock::duration>(std::chrono::seconds(tries * tries), longest);
    };
    bool up = Connect(mosq, true);
    Clock::time_point nextTry = Clock::now() + delay();
    for (;;) {
        const Clock::time_point now = Clock::now();
        if (Finished(mosq, now))
            return;
        if (!up) {
            {
                std::unique_lock lock(m_mutex);
                if (m_bGivenUp) // until Stop: a new try cannot mend it
                    nextTry = Clock::time_point::max();
                m_changed.wait_until(lock, nextTry, [this] { return m_bStopping; });
                if (m_bStopping)
                    continue;
            }
            up = Connect(mosq, false);
            tries = std::min(tries + 1, 100);
            nextTry = Clock::now() + delay();
            continue;
        }
        int timeoutMs = kConnectingPollMs;
        {
            std::lock_guard lock(m_mutex);
            if (m_bConnected)
                timeoutMs = TimeoutMs(now);
            m_loopWakesAt = now + std::chrono::milliseconds(timeoutMs);
        }
        errno = 0;
        Wait(mosq, timeoutMs);
        const int rc = m_bConnected ? mosquitto_loop_misc(mosq) : MOSQ_ERR_SUCCESS;
        if (m_bConnected)
            tries = 1;
        if (rc != MOSQ_ERR_SUCCESS || mosquitto_socket(mosq) < 0) {
            up = false;
            nextTry = Clock::now() + delay();
            continue;
        }
        Flush(mosq, Clock::now());
    }
}

// One wait for the broker's socket, the wake and the time, and the library's work on what
// came. A failure of the connection is said here.
void CMqttPublisher::Wait(mosquitto* mosq, int timeoutMs) {
    int rc = MOSQ_ERR_SUCCESS;
    const bool wasConnected = m_bConnected;
    if (!wasConnected) {
        // Connecting, perhaps through a TLS handshake: the library's own loop knows its steps.
        rc = mosquitto_loop(mosq, timeoutMs, 1);
    } else {
        // Acknowledgements are read when the batch's time is up, not as each comes. The socket
        // is watched when nothing is expected (a lost connection, a ping's answer), and while
        // a backlog or a stop waits for room.
        bool listen = true;
        {
            std::lock_guard lock(m_mutex);
            listen = m_inFlight.empty() || m_queue.Size() >= kWindow || m_bStopping;
        }
        pollfd p[2] = {{mosquitto_socket(mosq), static_cast<short>(listen ? POLLIN : 0), 0},
                       {m_wakeFd, POLLIN, 0}};
        if (mosquitto_want_write(mosq))
            p[0].events |= POLLOUT;
        if (::poll(p, 2, timeoutMs) >= 0) {
            if ((p[1].revents & POLLIN) != 0) {
                std::uint64_t n = 0;
                if (::read(m_wakeFd, &n, sizeof n) < 0) {
                    // Nothing to take: another look has taken it.
                }
                std::lock_guard lock(m_mutex);
                m_bWakeSent = false;
            }
            if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 || !listen)
                rc = mosquitto_loop_read(mosq, 1);
            if (rc == MOSQ_ERR_SUCCESS && (p[0].revents & POLLOUT) != 0)
                rc = mosquitto_loop_write(mosq, 1);
        }
    }
    if (rc != MOSQ_ERR_SUCCESS && !m_bStopping) {
        const int err = errno;
        {
            std::lock_guard lock(m_mutex);
            m_bConnected = false;
        }
        SetState(PublishState::Trying);
        // A connection that was up has been said lost already.
        if (!wasConnected)
            Fail(LoopProblem(rc, err));
    }
}

int CMqttPublisher::TimeoutMs(Clock::time_point now) const {
    Clock::time_point wake = now + std::chrono::seconds(1);
    // After a batch of several the loop looks once more at its end, for what came meanwhile;
    // after a lone reading it waits for the next to wake it, and reads the acknowledgement then.
    if (!m_queue.Empty() || (now < m_nextFlush && m_bBatching))
        wake = std::min(wake, m_nextFlush);
    // The newest goes to <prefix>/last with a batch; alone only when no batch follows.
    if (m_bLastPending)
        wake = std::min(wake, m_lastAloneAt);
    if (m_bStopping)
        wake = std::min(wake, now + std::chrono::milliseconds(kConnectingPollMs));
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 1000));
}

// While stopping: true once all is delivered, the time is up, or the broker is not there.
bool CMqttPublisher::Finished(mosquitto* mosq, Clock::time_point now) {
    std::lock_guard lock(m_mutex);
    if (!m_bStopping)
        return false;
    const bool drained = m_queue.Empty() && m_inFlight.empty();
    // A connection on its way gets as long as the drain allows, up to a second.
    const bool connecting = mosquitto_socket(mosq) >= 0 && !m_bConnected &&
                            now < m_stopStarted + std::chrono::seconds(1);
    return drained || now >= m_drainUntil || (!m_bConnected && !connecting);
}

bool CMqttPublisher::FlushDue(Clock::time_point now) const {
    if (!m_bConnected)
        return false;
    const bool room = m_inFlight.size() < kWindow && !m_queue.Empty();
    const bool batch = now >= m_nextFlush || m_bStopping || m_queue.Size() >= kWindow;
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
    if (now >= m_nextFlush || m_bStopping || m_queue.Size() >= kWindow)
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

// The connection went during the batch: what the library did not take waits for the next.
void CMqttPublisher::PutBack(Batch& batch, std::size_t sent) {
    std::vector<QueuedReading> rest(std::make_move_iterator(batch.items.begin() + sent),
                                    std::make_move_iterator(batch.items.end()));
    std::lock_guard lock(m_mutex);
    const std::uint64_t before = m_queue.Dropped();
    m_queue.PutBack(std::move(rest));
    m_nDropped += m_queue.Dropped() - before;
    m_bLastPending = true;
    m_lastAloneAt = std::max(m_nextLast, m_nextFlush);
}

// Hands the due readings to the library, then writes them out.
void CMqttPublisher::Flush(mosquitto* mosq, Clock::time_point now) {
    Batch batch;
    if (!TakeBatch(now, batch))
        return;
    const std::vector<QueuedReading>& items = batch.items;
    std::vector<std::string> texts;
    texts.reserve(items.size());
    for (const QueuedReading& item : items)
        texts.push_back(ReadingJson(item.Sample(), item.device, item.seq, m_options.tags));
    const std::size_t sent = Publish(mosq, texts, batch.announce);
    if (const auto& last = batch.last; last && sent == items.size()) {
        const std::string text =
            !items.empty() && last->seq == items.back().seq
                ? texts.back()
                : ReadingJson(last->Sample(), last->device, last->seq, m_options.tags);
        mosquitto_publish(mosq, nullptr, m_lastTopic.c_str(), static_cast<int>(text.size()),
                          text.data(), 1, true);
    }
    if (sent < items.size())
        PutBack(batch, sent);
    if (!items.empty() || batch.last)
        WriteCorked(mosq);
}

// The readings of a batch, each after the announcements due before it; how many the library
// took.
std::size_t CMqttPublisher::Publish(mosquitto* mosq, const std::vector<std::string>& texts,
                                    const std::vector<std::vector<HaAnnouncement>>& announce) {
    std::vector<int> mids;
    int failed = MOSQ_ERR_SUCCESS;
    std::optional<HaAnnouncement> unsent;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string& item = texts[i];
        // Before the reading that needs it; retained, so Home Assistant finds it when it starts.
        for (const HaAnnouncement& a : announce[i])
            if (mosquitto_publish(mosq, nullptr, a.topic.c_str(), static_cast<int>(a.config.size()),
                                  a.config.data(), 1, true) != MOSQ_ERR_SUCCESS)
                unsent = announce[i].back();
        int mid = 0;
        failed = mosquitto_publish(mosq, &mid, m_readingTopic.c_str(),
                                   static_cast<int>(item.size()), item.data(), 1, false);
        if (failed != MOSQ_ERR_SUCCESS)
            break;
        mids.push_back(mid);
    }
    {
        std::lock_guard lock(m_mutex);
        // The acknowledgements are read on this thread, so none has come yet.
        m_inFlight.insert(mids.begin(), mids.end());
        if (unsent) // for the next reading, so that the broker keeps the present unit
            m_haPending.insert(m_haPending.begin(), {0, std::move(*unsent)});
    }
    if (failed != MOSQ_ERR_SUCCESS && failed != MOSQ_ERR_NO_CONN)
        Report("mqtt: a reading could not be handed to the library: " + ErrorText(failed, errno));
    return mids.size();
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

void CMqttPublisher::Teardown(mosquitto* mosq) {
    if (m_bConnected) {
        // A clean disconnect sends no will, so the status is said here.
        int mid = -1;
        if (mosquitto_publish(mosq, &mid, m_statusTopic.c_str(),
                              static_cast<int>(std::strlen(kOffline)), kOffline, 1,
                              true) == MOSQ_ERR_SUCCESS) {
            {
                std::lock_guard lock(m_mutex);
                m_nOfflineMid = mid;
            }
            mosquitto_loop_write(mosq, 1);
            const Clock::time_point until = Clock::now() + kOfflineWait;
            while (!m_bOfflineAcked && m_bConnected && Clock::now() < until)
                Wait(mosq, kConnectingPollMs);
        }
        mosquitto_disconnect(mosq);
        mosquitto_loop_write(mosq, 1);
    }
    mosquitto_destroy(mosq);
    std::lock_guard lock(m_mutex);
    m_bConnected = false;
}

void CMqttPublisher::OnConnect(mosquitto* mosq, void* self, int rc) {
    auto* p = static_cast<CMqttPublisher*>(self);
    if (rc != 0) {
        p->m_nRefusal = rc; // said by the loop when the library gives up the connection
        return;
    }
    mosquitto_log_callback_set(mosq, nullptr);
    mosquitto_publish(mosq, nullptr, p->m_statusTopic.c_str(),
                      static_cast<int>(std::strlen(kOnline)), kOnline, 1, true);
    std::string say;
    {
        std::lock_guard lock(p->m_mutex);
        if (!p->m_bEverConnected)
            say =
                "mqtt: publishing to " + p->Place() + " under " + p->m_options.target.prefix + "/";
        else if (p->m_bLost)
            say = "mqtt: the broker " + p->Place() + " is back";
        p->m_bEverConnected = true;
        p->m_bLost = false;
        p->m_bConnected = true;
        // What waited goes out at once.
        p->m_nextFlush = Clock::time_point();
    }
    p->SetState(PublishState::Connected);
    p->m_changed.notify_all();
    if (!say.empty())
        p->Say(say);
}

void CMqttPublisher::OnDisconnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<CMqttPublisher*>(self);
    bool say = false;
    {
        std::lock_guard lock(p->m_mutex);
        say = rc != 0 && p->m_bConnected && !p->m_bStopping;
        p->m_bConnected = false;
        // Unacknowledged readings are sent again by the library on the next connection.
        p->m_bLost = p->m_bLost || say;
    }
    p->SetState(PublishState::Trying);
    p->m_changed.notify_all();
    if (say)
        p->Report("mqtt: lost the broker " + p->Place() +
                  "; readings wait in the queue while it is away");
}

void CMqttPublisher::OnPublish(mosquitto*, void* self, int mid) {
    auto* p = static_cast<CMqttPublisher*>(self);
    {
        std::lock_guard lock(p->m_mutex);
        if (p->m_inFlight.erase(mid) > 0)
            ++p->m_nDelivered;
        if (mid == p->m_nOfflineMid)
            p->m_bOfflineAcked = true;
    }
    p->m_changed.notify_all();
}

void CMqttPublisher::OnLog(mosquitto*, void* self, int level, const char* text) {
    if (level == MOSQ_LOG_ERR && text)
        static_cast<CMqttPublisher*>(self)->m_libraryError = text;
}
