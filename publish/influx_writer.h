#pragma once

// Readings to InfluxDB as line protocol over HTTP (1.x /write or 2.x /api/v2/write), in
// batches, on one connection kept open. The requests run on a thread of their own with its own
// event loop; a server that is away is tried again with a growing delay while the points wait
// in the bounded queue.

#include "publish/bounded_queue.h"
#include "publish/publish_url.h"
#include "publish/publisher.h"
#include "publish/reading_tags.h"

#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

class CInfluxWorker;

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
    friend class CInfluxWorker;

    InfluxOptions m_options;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    BoundedQueue<QueuedReading> m_queue;
    bool m_bFlushAsked = false; // a flush is on its way to the worker
    bool m_bStopping = false;
    bool m_bBusy = false; // a request is out
    bool m_bAway = false; // the last request failed
    std::chrono::steady_clock::time_point m_drainUntil;

    QThread m_thread;
    CInfluxWorker* m_worker = nullptr;
};
