#pragma once

// What the MQTT publisher and the InfluxDB writer share: each hears the samples of a core, or
// is offered them with the device by whoever shares it among several cores.

#include "acquisition/logged_sample.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Said from any thread; never carries a secret.
using PublishMessageFn = std::function<void(const std::string&)>;

class CPublisher : public CSampleListener {
public:
    // Takes the sample in a bounded queue and returns: never waits for the network.
    virtual void Offer(const LoggedSample& sample, std::string_view device) = 0;
    // Sends what waits for at most the given time, then lets go of the server.
    virtual void Stop(int drainMs) = 0;

    std::uint64_t Offered() const { return m_nOffered.load(); }
    // Taken by the server (acknowledged).
    std::uint64_t Delivered() const { return m_nDelivered.load(); }
    // Pushed out of the full queue while the server was away, or refused by the server.
    std::uint64_t Dropped() const { return m_nDropped.load(); }
    bool Connected() const { return m_bConnected.load(); }

    void OnSampleLogged(const LoggedSample& sample) override { Offer(sample, m_device); }
    void OnRunStarted(const RunStart& run) override { m_device = run.device; }

protected:
    void Say(const std::string& text) const {
        if (m_message)
            m_message(text);
    }

    PublishMessageFn m_message;
    std::atomic<std::uint64_t> m_nOffered{0};
    std::atomic<std::uint64_t> m_nDelivered{0};
    std::atomic<std::uint64_t> m_nDropped{0};
    std::atomic<bool> m_bConnected{false};

private:
    std::string m_device;
};
