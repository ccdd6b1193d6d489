#pragma once

// Readings to an MQTT broker through libmosquitto: JSON on <prefix>/reading (QoS 1), the newest
// retained on <prefix>/last, and "online"/"offline" retained on <prefix>/status, "offline"
// being the broker's will for a logger that dies. The library's own thread keeps the
// connection and reconnects with a growing delay; a thread of ours feeds it from the queue, a
// few unacknowledged messages at a time, so that a broker that is away fills our bounded queue
// and nothing else.

#include "publish/bounded_queue.h"
#include "publish/mqtt_topics.h"
#include "publish/publish_url.h"
#include "publish/publisher.h"
#include "publish/reading_tags.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

struct mosquitto;

struct MqttOptions {
    MqttTarget target;
    std::string user;
    std::string password; // never said
    std::string caFile;   // TLS: a CA file instead of the system's store
    std::size_t queueLimit = 10000;
    ReadingTags tags;             // in every reading's "tags"
    bool haDiscovery = false;     // announce the sensor to Home Assistant
    std::string clientId;         // empty: kelo-HOST-PID-N
    int reconnectMaxSeconds = 30; // the delay between tries grows from 1 s to this
};

class CMqttPublisher : public CPublisher {
public:
    CMqttPublisher(MqttOptions options, PublishMessageFn message);
    ~CMqttPublisher() override;
    CMqttPublisher(const CMqttPublisher&) = delete;
    CMqttPublisher& operator=(const CMqttPublisher&) = delete;

    void Offer(const LoggedSample& sample, std::string_view device) override;
    void Stop(int drainMs) override;

    std::string Place() const; // host:port, for messages
    // Messages handed to the library and not yet acknowledged: at most this many.
    static constexpr std::size_t kWindow = 16;

private:
    void Run();
    void Teardown(mosquitto* mosq);
    static void OnConnect(mosquitto* mosq, void* self, int rc);
    static void OnDisconnect(mosquitto* mosq, void* self, int rc);
    static void OnPublish(mosquitto* mosq, void* self, int mid);
    // With the mutex held: a logger's first reading, or one of another unit, is announced
    // before the reading of that seq goes out.
    void AnnounceIfNew(const LoggedSample& sample, std::string_view device, std::uint64_t seq);
    // With the mutex held: the announcements due before this reading, oldest first.
    std::vector<HaAnnouncement> TakeAnnouncements(std::string_view readingJson);
    static constexpr std::size_t kMaxPendingAnnouncements = 64;

    MqttOptions m_options;
    std::string m_readingTopic, m_lastTopic, m_statusTopic;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    BoundedQueue<std::string> m_queue;
    std::set<int> m_inFlight;  // mids of readings not yet acknowledged
    std::set<int> m_earlyAcks; // acknowledged before their publish call had returned its mid
    std::atomic<std::uint64_t> m_nSeq{0};
    bool m_bStopping = false;
    bool m_bEverConnected = false;
    int m_nLastRefusal = -1;
    int m_nOfflineMid = -1;
    bool m_bOfflineAcked = false;
    std::chrono::steady_clock::time_point m_drainUntil;

    std::map<std::string, std::string> m_announcedUnits; // device: unit Home Assistant knows
    std::vector<std::pair<std::uint64_t, HaAnnouncement>> m_haPending; // by the seq they precede

    std::thread m_thread;
};
