#include "publish/mqtt_publisher.h"

#include "publish/mqtt_topics.h"
#include "publish/reading_text.h"

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kKeepAliveSeconds = 30;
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

std::string ErrorText(int rc) {
    if (rc == MOSQ_ERR_ERRNO)
        return std::strerror(errno);
    return mosquitto_strerror(rc);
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
    InitLibraryOnce();
    // The connection is made on our thread: a name lookup must not hold the caller.
    m_thread = std::thread([this] { Run(); });
}

CMqttPublisher::~CMqttPublisher() {
    // This class's own Stop: a subclass is gone by now.
    CMqttPublisher::Stop(0);
}

std::string CMqttPublisher::Place() const {
    const std::string& h = m_options.target.host;
    return (h.find(':') != std::string::npos ? "[" + h + "]" : h) + ":" +
           std::to_string(m_options.target.port);
}

void CMqttPublisher::Offer(const LoggedSample& sample, std::string_view device) {
    const std::uint64_t seq = ++m_nSeq;
    std::string json = ReadingJson(sample, device, seq, m_options.tags);
    {
        std::lock_guard lock(m_mutex);
        if (m_options.haDiscovery)
            AnnounceIfNew(sample, device, seq);
        const std::uint64_t before = m_queue.Dropped();
        m_queue.Push(std::move(json));
        m_nDropped += m_queue.Dropped() - before;
    }
    ++m_nOffered;
    m_changed.notify_one();
}

void CMqttPublisher::Stop(int drainMs) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_bStopping = true;
        m_drainUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(drainMs);
    }
    m_changed.notify_all();
    m_thread.join();
}

void CMqttPublisher::Run() {
    mosquitto* mosq = mosquitto_new(m_options.clientId.c_str(), true, this);
    if (!mosq) {
        Say("mqtt: cannot make a client: " + ErrorText(MOSQ_ERR_ERRNO));
        return;
    }
    mosquitto_int_option(mosq, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_will_set(mosq, m_statusTopic.c_str(), static_cast<int>(std::strlen(kOffline)),
                       kOffline, 1, true);
    if (!m_options.user.empty())
        mosquitto_username_pw_set(mosq, m_options.user.c_str(),
                                  m_options.password.empty() ? nullptr
                                                             : m_options.password.c_str());
    if (m_options.target.bTls) {
        int rc = MOSQ_ERR_SUCCESS;
        if (!m_options.caFile.empty())
            rc = mosquitto_tls_set(mosq, m_options.caFile.c_str(), nullptr, nullptr, nullptr,
                                   nullptr);
        else
            rc = mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
        if (rc != MOSQ_ERR_SUCCESS) {
            Say("mqtt: cannot set up TLS: " + ErrorText(rc));
            mosquitto_destroy(mosq);
            return;
        }
    }
    mosquitto_reconnect_delay_set(mosq, 1,
                                  static_cast<unsigned>(std::max(1, m_options.reconnectMaxSeconds)),
                                  m_options.reconnectMaxSeconds > 1);
    mosquitto_max_inflight_messages_set(mosq, static_cast<unsigned>(kWindow) + 4);
    mosquitto_connect_callback_set(mosq, &CMqttPublisher::OnConnect);
    mosquitto_disconnect_callback_set(mosq, &CMqttPublisher::OnDisconnect);
    mosquitto_publish_callback_set(mosq, &CMqttPublisher::OnPublish);

    const int rc = mosquitto_connect_async(mosq, m_options.target.host.c_str(),
                                           m_options.target.port, kKeepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS)
        Say("mqtt: cannot reach the broker " + Place() + " (" + ErrorText(rc) + "); trying again");
    if (mosquitto_loop_start(mosq) != MOSQ_ERR_SUCCESS) {
        Say("mqtt: cannot start the network thread");
        mosquitto_destroy(mosq);
        return;
    }

    std::unique_lock lock(m_mutex);
    for (;;) {
        const auto ready = [this] {
            return m_bStopping || (m_bConnected && m_inFlight.size() < kWindow && !m_queue.Empty());
        };
        m_changed.wait(lock, ready);
        if (m_bStopping) {
            const bool drained = m_queue.Empty() && m_inFlight.empty();
            if (drained || std::chrono::steady_clock::now() >= m_drainUntil)
                break;
            if (!(m_bConnected && m_inFlight.size() < kWindow && !m_queue.Empty())) {
                m_changed.wait_until(lock, m_drainUntil);
                continue;
            }
        }
        std::vector<std::string> item = m_queue.Take(1);
        const bool newest = m_queue.Empty();
        std::vector<HaAnnouncement> announce = TakeAnnouncements(item[0]);
        lock.unlock();
        // Before the reading that needs it; retained, so Home Assistant finds it when it starts.
        bool announced = true;
        for (const HaAnnouncement& a : announce)
            announced =
                announced &&
                mosquitto_publish(mosq, nullptr, a.topic.c_str(), static_cast<int>(a.config.size()),
                                  a.config.data(), 1, true) == MOSQ_ERR_SUCCESS;
        int mid = 0;
        const int prc =
            mosquitto_publish(mosq, &mid, m_readingTopic.c_str(), static_cast<int>(item[0].size()),
                              item[0].data(), 1, false);
        if (prc == MOSQ_ERR_SUCCESS && newest)
            mosquitto_publish(mosq, nullptr, m_lastTopic.c_str(), static_cast<int>(item[0].size()),
                              item[0].data(), 1, true);
        lock.lock();
        if (!announced) // for the next reading, so that the broker keeps the present unit
            m_haPending.insert(m_haPending.begin(), {0, announce.back()});
        if (prc == MOSQ_ERR_SUCCESS) {
            // The acknowledgement may have come before we took the lock again.
            if (m_earlyAcks.count(mid) > 0)
                ++m_nDelivered;
            else
                m_inFlight.insert(mid);
            m_earlyAcks.clear();
        } else if (prc == MOSQ_ERR_NO_CONN) {
            // The connection went between our look and the call: it waits for the next one.
            const std::uint64_t before = m_queue.Dropped();
            m_queue.PutBack(std::move(item));
            m_nDropped += m_queue.Dropped() - before;
            m_bConnected = false;
        } else {
            ++m_nDropped;
            lock.unlock();
            Say("mqtt: a reading could not be handed to the library: " + ErrorText(prc));
            lock.lock();
        }
    }
    // What never reached the broker is lost with the publisher: count it.
    m_nDropped += m_queue.Size() + m_inFlight.size();
    lock.unlock();
    Teardown(mosq);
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

std::vector<HaAnnouncement> CMqttPublisher::TakeAnnouncements(std::string_view readingJson) {
    std::vector<HaAnnouncement> out;
    if (m_haPending.empty())
        return out;
    // The reading's seq, as ReadingJson writes it.
    std::uint64_t seq = 0;
    constexpr std::string_view kKey = "\"seq\":";
    if (const std::size_t at = readingJson.find(kKey); at != std::string_view::npos)
        std::from_chars(readingJson.data() + at + kKey.size(),
                        readingJson.data() + readingJson.size(), seq);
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
        {
            std::lock_guard lock(m_mutex);
            m_earlyAcks.clear();
        }
        if (mosquitto_publish(mosq, &mid, m_statusTopic.c_str(),
                              static_cast<int>(std::strlen(kOffline)), kOffline, 1,
                              true) == MOSQ_ERR_SUCCESS) {
            std::unique_lock lock(m_mutex);
            m_nOfflineMid = mid;
            m_bOfflineAcked = m_earlyAcks.count(mid) > 0;
            m_changed.wait_for(lock, std::chrono::seconds(2),
                               [this] { return m_bOfflineAcked || !m_bConnected; });
        }
    }
    mosquitto_disconnect(mosq);
    mosquitto_loop_stop(mosq, false);
    mosquitto_destroy(mosq);
    m_bConnected = false;
}

void CMqttPublisher::OnConnect(mosquitto* mosq, void* self, int rc) {
    auto* p = static_cast<CMqttPublisher*>(self);
    std::string say;
    if (rc != 0) {
        {
            std::lock_guard lock(p->m_mutex);
            if (rc != p->m_nLastRefusal)
                say = "mqtt: the broker " + p->Place() + " refused the connection (" +
                      mosquitto_connack_string(rc) + "); trying again";
            p->m_nLastRefusal = rc;
        }
        if (!say.empty())
            p->Say(say);
        return;
    }
    mosquitto_publish(mosq, nullptr, p->m_statusTopic.c_str(),
                      static_cast<int>(std::strlen(kOnline)), kOnline, 1, true);
    {
        std::lock_guard lock(p->m_mutex);
        say = p->m_bEverConnected ? "mqtt: the broker " + p->Place() + " is back"
                                  : "mqtt: publishing to " + p->Place() + " under " +
                                        p->m_options.target.prefix + "/";
        p->m_bEverConnected = true;
        p->m_nLastRefusal = -1;
        p->m_bConnected = true;
    }
    p->m_changed.notify_all();
    p->Say(say);
}

void CMqttPublisher::OnDisconnect(mosquitto*, void* self, int rc) {
    auto* p = static_cast<CMqttPublisher*>(self);
    bool say = false;
    {
        std::lock_guard lock(p->m_mutex);
        say = rc != 0 && p->m_bConnected && !p->m_bStopping;
        p->m_bConnected = false;
    }
    p->m_changed.notify_all();
    if (say)
        p->Say("mqtt: lost the broker " + p->Place() +
               "; readings wait in the queue while it is away");
}

void CMqttPublisher::OnPublish(mosquitto*, void* self, int mid) {
    auto* p = static_cast<CMqttPublisher*>(self);
    {
        std::lock_guard lock(p->m_mutex);
        if (p->m_inFlight.erase(mid) > 0)
            ++p->m_nDelivered;
        else
            p->m_earlyAcks.insert(mid);
        if (mid == p->m_nOfflineMid)
            p->m_bOfflineAcked = true;
    }
    p->m_changed.notify_all();
}
