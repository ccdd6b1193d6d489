#pragma once

// What the MQTT publisher and the InfluxDB writer share: each hears the samples of a core, or
// is offered them with the device by whoever shares it among several cores.

#include "acquisition/logged_sample.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

// A sample kept in a publisher's queue with its device and number. Its text is made when its
// batch goes out, on the sender's thread, all of a batch together: the tick only copies it.
struct QueuedReading {
    QueuedReading(const LoggedSample& sample, std::string_view device, std::uint64_t seq)
        : line(sample.line), valueAsReceived(sample.valueAsReceived), limit(sample.limit),
          device(device), time(sample.time), seq(seq), bOverRange(sample.bOverRange) {}
    LoggedSample Sample() const { return {line, valueAsReceived, bOverRange, limit, time}; }

    std::string line;
    std::string valueAsReceived;
    std::string limit;
    std::string device;
    std::chrono::system_clock::time_point time;
    std::uint64_t seq = 0; // the publisher's count of offered samples
    bool bOverRange = false;
};

// Said from any thread; never carries a secret.
using PublishMessageFn = std::function<void(const std::string&)>;

enum class PublishState {
    Trying,    // connecting, or waiting to try again
    Connected, // the server takes what is sent
    Failed,    // given up: a fault that a new try cannot mend (said in lastError)
    Stopped,
};

// What a status pane shows; read from any thread.
struct PublishStatus {
    PublishState state = PublishState::Trying;
    std::string peer; // "the broker 127.0.0.1:1883", "InfluxDB at db:8086, database lab"
    std::size_t queued = 0;
    std::string lastError; // the newest failure as said; empty once the server takes data
};

class CPublisher : public CSampleListener {
public:
    // Takes the sample in a bounded queue and returns: never waits for the network.
    virtual void Offer(const LoggedSample& sample, std::string_view device) = 0;
    // Sends what waits for at most the given time while the server takes it, then lets go of
    // the server; a server that is away or refuses holds it up for at most a second.
    virtual void Stop(int drainMs) = 0;

    std::uint64_t Offered() const { return m_nOffered.load(); }
    // Taken by the server (acknowledged).
    std::uint64_t Delivered() const { return m_nDelivered.load(); }
    // Pushed out of the full queue while the server was away, or refused by the server.
    std::uint64_t Dropped() const { return m_nDropped.load(); }
    // Offered and neither delivered nor dropped: waiting, or lost when the publisher stopped.
    std::uint64_t Undelivered() const { return Offered() - Delivered() - Dropped(); }
    bool Connected() const { return m_bConnected.load(); }

    PublishStatus Status() const {
        std::lock_guard lock(m_statusMutex);
        PublishStatus s = m_status;
        s.queued = Queued();
        return s;
    }

    void OnSampleLogged(const LoggedSample& sample) override { Offer(sample, m_device); }
    void OnRunStarted(const RunStart& run) override { m_device = run.device; }

protected:
    void Say(const std::string& text) const {
        if (m_message)
            m_message(text);
    }
    // A failure is said once, until the server takes data again or the failure changes.
    void Report(const std::string& text) {
        {
            std::lock_guard lock(m_statusMutex);
            if (text == m_status.lastError)
                return;
            m_status.lastError = text;
        }
        Say(text);
    }
    void SetState(PublishState state) {
        std::lock_guard lock(m_statusMutex);
        m_status.state = state;
        if (state == PublishState::Connected)
            m_status.lastError.clear();
    }
    void SetPeer(std::string peer) {
        std::lock_guard lock(m_statusMutex);
        m_status.peer = std::move(peer);
    }
    virtual std::size_t Queued() const = 0;

    PublishMessageFn m_message;
    std::atomic<std::uint64_t> m_nOffered{0};
    std::atomic<std::uint64_t> m_nDelivered{0};
    std::atomic<std::uint64_t> m_nDropped{0};
    std::atomic<bool> m_bConnected{false};

private:
    mutable std::mutex m_statusMutex;
    PublishStatus m_status;
    std::string m_device;
};
