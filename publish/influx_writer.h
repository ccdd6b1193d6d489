#pragma once

// Readings to InfluxDB as line protocol over HTTP (1.x /write or 2.x /api/v2/write), in
// batches, on one connection kept open. The requests run on a thread of their own, which
// sleeps while nothing waits: a batch wakes it once, and the answer to a batch is read when the
// next goes (or a while after, when none follows). A server that is away is tried again with a
// growing delay while the points wait in the bounded queue.

#include "publish/bounded_queue.h"
#include "publish/http_link.h"
#include "publish/publish_url.h"
#include "publish/publisher.h"
#include "publish/reading_tags.h"

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct InfluxOptions {
    InfluxTarget target;
    std::string token;    // 2.x, or 1.x as "Token user:password"; never said
    std::string user;     // 1.x basic authentication
    std::string password; // never said
    ReadingTags tags;     // on every point
    std::size_t queueLimit = 100000;
    std::size_t batchPoints = 100;
    int batchMs = 1000;
    int retryMaxMs = 30000;
    // Each answer read as it comes, for a count of waiting readings that a window shows; else
    // it waits in the socket for the next batch, a wake less each.
    bool bAnswersAtOnce = false;
};

class CInfluxWriter : public CPublisher {
public:
    CInfluxWriter(InfluxOptions options, PublishMessageFn message);
    ~CInfluxWriter() override;
    CInfluxWriter(const CInfluxWriter&) = delete;
    CInfluxWriter& operator=(const CInfluxWriter&) = delete;

    void Offer(const LoggedSample& sample, std::string_view device) override;
    void Stop(int drainMs) override;

protected:
    std::size_t Queued() const override;

private:
    using Clock = std::chrono::steady_clock;

    void Run();
    bool Listening() const;
    void Step(Clock::time_point now);
    int TimeoutMs(Clock::time_point now) const;
    bool Finished(Clock::time_point now) const;
    void Wait(int timeoutMs, bool listen);
    bool FlushDue(Clock::time_point now) const;
    void Flush(Clock::time_point now);
    void TakeAnswer();
    void OnAnswer(const CHttpLink::Answer& answer);
    void OnWritten();
    void OnRefused(const CHttpLink::Answer& answer);
    void OnAway(const CHttpLink::Answer& answer);
    bool Cancelled() const;
    Clock::duration Slack() const;
    void Wake();

    InfluxOptions m_options;
    std::string m_target;  // path and query of the write address
    std::string m_headers; // content type and authorization, each with its CRLF
    std::string m_host;    // as the user gave it, for messages
    int m_wakeFd = -1;

    mutable std::mutex m_mutex;
    BoundedQueue<QueuedReading> m_queue;
    bool m_bStopping = false;
    bool m_bWakeSent = false;
    bool m_bBusy = false;     // a batch is out, its answer not read
    bool m_bBatching = false; // the last batch held several readings
    Clock::time_point m_drainUntil{};
    Clock::time_point m_loopWakesAt{};
    Clock::time_point m_nextFlush{};
    Clock::time_point m_sentAt{};
    Clock::time_point m_retryAt{};

    bool m_bAway = false; // the last batch did not reach the server
    bool m_bEverWritten = false;
    std::vector<QueuedReading> m_batch; // out, or being sent

    // The thread's own.
    CHttpLink m_link;
    int m_nRetryMs = 0;

    std::thread m_thread;
};
