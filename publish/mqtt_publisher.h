#pragma once

// Readings to an MQTT 3.1.1 broker: JSON on <prefix>/reading (QoS 1), the newest retained on
// <prefix>/last at most once a second, and "online"/"offline" retained on <prefix>/status,
// "offline" being the broker's will for a logger that dies.
//
// One thread of ours speaks to the broker: it connects, reconnects with a growing delay, makes
// the readings' JSON and sends them in batches (a few unacknowledged at a time), each batch in
// one write, and reads the acknowledgements together in one read. A reading that comes when no
// batch is due wakes it once, and its acknowledgement is read when the next comes; readings
// that come faster wait for the batch's time, so the thread wakes a few times a second however
// fast they come. A broker that is away fills our bounded queue and nothing else; what it had
// not acknowledged when it went is sent again.

#include "publish/bounded_queue.h"
#include "publish/link_failure.h"
#include "publish/mqtt_topics.h"
#include "publish/publish_url.h"
#include "publish/publisher.h"
#include "publish/reading_tags.h"
#include "publish/stream_link.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
    // Each acknowledgement read as it comes, for a count of waiting readings that a window
    // shows; else it waits in the socket for the next batch, a wake less each.
    bool bAnswersAtOnce = false;
};

class CMqttPublisher : public CPublisher {
public:
    using Clock = std::chrono::steady_clock;

    CMqttPublisher(MqttOptions options, PublishMessageFn message);
    ~CMqttPublisher() override;
    CMqttPublisher(const CMqttPublisher&) = delete;
    CMqttPublisher& operator=(const CMqttPublisher&) = delete;

    void Offer(const LoggedSample& sample, std::string_view device) override;
    void Stop(int drainMs) override;

    std::string Place() const; // host:port, for messages
    // Readings sent and not yet acknowledged: at most this many.
    static constexpr std::size_t kWindow = 64;
    // Readings that come faster than this wait to go out together.
    static constexpr std::chrono::milliseconds kBatch{1000};
    // A loop that wakes by itself this soon needs no wake from a reading, and a batch due this
    // soon goes now: readings a batch's time apart each go at once.
    static constexpr std::chrono::milliseconds kSlack{100};
    static constexpr std::chrono::milliseconds kLastEvery{1000};
    static constexpr int kKeepAliveSeconds = 30;
    static constexpr int kStopPollMs = 50; // while stopping, the drain is looked at this often

protected:
    std::size_t Queued() const override;

private:
    void Run();
    bool CaFileUsable();
    bool Connect();
    bool Cancelled();
    bool AwaitConnAck(LinkProblem& problem);
    void OnConnected();
    void Lost();
    void Loop();
    bool Finished(Clock::time_point now);
    bool Flush(Clock::time_point now);
    struct Batch;
    bool TakeBatch(Clock::time_point now, Batch& batch);
    std::uint16_t NextId();
    void AppendReadings(std::string& out, Batch& batch);
    bool Send(const std::string& packets);
    bool Wait(int timeoutMs, bool listen);
    bool TakeAnswers();
    bool KeepAlive(Clock::time_point now);
    void Wake();
    bool FlushDue(Clock::time_point now) const;
    void Teardown();
    void Fail(const LinkProblem& problem);
    int TimeoutMs(Clock::time_point now) const;
    // With the mutex held: a logger's first reading, or one of another unit, is announced
    // before the reading of that seq goes out.
    void AnnounceIfNew(const LoggedSample& sample, std::string_view device, std::uint64_t seq);
    // With the mutex held: the announcements due before this reading, oldest first.
    std::vector<HaAnnouncement> TakeAnnouncements(std::uint64_t seq);
    static constexpr std::size_t kMaxPendingAnnouncements = 64;

    MqttOptions m_options;
    std::string m_readingTopic, m_lastTopic, m_statusTopic;
    int m_wakeFd = -1; // an eventfd the loop waits on beside the broker's socket

    // The loop thread's own.
    CStreamLink m_link;
    std::string m_received; // bytes of a packet not all there yet
    std::uint16_t m_nLastId = 0;
    // Sent and not acknowledged, besides the readings: announcements go again after a loss.
    std::map<std::uint16_t, std::optional<HaAnnouncement>> m_otherInFlight;
    Clock::time_point m_lastSentAt{};
    std::optional<Clock::time_point> m_pingSentAt;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    BoundedQueue<QueuedReading> m_queue;
    std::map<std::uint16_t, QueuedReading> m_inFlight; // readings sent, by packet id
    std::atomic<std::uint64_t> m_nSeq{0};
    bool m_bStopping = false;
    bool m_bWakeSent = false; // the loop has been woken and has not looked yet
    bool m_bEverConnected = false;
    bool m_bLost = false;                       // said that the broker went; "is back" follows
    std::optional<QueuedReading> m_lastReading; // the newest, for <prefix>/last
    bool m_bLastPending = false;
    bool m_bBatching = false; // the last batch held several readings
    Clock::time_point m_nextFlush{};
    Clock::time_point m_nextLast{};
    Clock::time_point m_lastAloneAt{}; // when a pending <prefix>/last goes by itself
    Clock::time_point m_loopWakesAt{}; // when the loop's wait ends by itself
    Clock::time_point m_drainUntil{};
    Clock::time_point m_stopStarted{};
    int m_nOfflineId = -1;
    bool m_bOfflineAcked = false;
    bool m_bGivenUp = false; // a failure that no new try mends (loop thread only)

    std::map<std::string, std::string> m_announcedUnits; // device: unit Home Assistant knows
    std::vector<std::pair<std::uint64_t, HaAnnouncement>> m_haPending; // by the seq they precede

    std::thread m_thread;
};
