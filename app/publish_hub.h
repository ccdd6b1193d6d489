#pragma once

// The window's publishing: one MQTT publisher and one InfluxDB writer for the program, fed by
// every measurement window, set from the settings file's [Publish] section.

#include "acquisition/logged_sample.h"
#include "app/publish_settings.h"
#include "publish/publish_status.h"
#include "publish/reading_tags.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CKeloCore;
class CMqttPublisher;
class CInfluxWriter;
class QWidget;

class CPublishHub {
public:
    CPublishHub();
    ~CPublishHub();
    CPublishHub(const CPublishHub&) = delete;
    CPublishHub& operator=(const CPublishHub&) = delete;

    // Replaces the publishers by those of the settings; false with a reason for settings that
    // cannot be used (the publishers then are off).
    bool Apply(const PublishSettings& settings, std::string& error);
    bool Active() const { return m_mqtt || m_influx; }

    // Each measurement window's samples go out while it exists.
    void Attach(CKeloCore* core);
    void Detach(CKeloCore* core);

    // Readings dropped since the program started, over all publishers it had.
    std::uint64_t Dropped() const;
    // For the status bar: empty while nothing was dropped.
    std::string Note() const;

    // Each publisher's state, for the status bar's publishing pane and its tip.
    std::vector<PublisherSummary> Summaries() const;
    // What is news since the last look, once each: a server that has been away for the set
    // time, and the same server back. Asked every second.
    struct News {
        std::string kind; // of the server: "mqtt" or "influx"
        std::string text;
        bool back = false; // the server is back; else it has been away
    };
    std::vector<News> Watch(std::chrono::steady_clock::time_point now);
    // How long a server is away before it is worth a word; 30 s unless set.
    void SetAwayNotice(std::chrono::steady_clock::duration after);

    CMqttPublisher* Mqtt() const { return m_mqtt.get(); }
    CInfluxWriter* Influx() const { return m_influx.get(); }

    // Setup > Publish...: the dialog, and the settings it gives.
    void OnSetupPublish(QWidget* parent);

private:
    void TellFailures(const std::vector<PublisherSummary>& statuses, std::vector<News>& news);
    class CTap;
    void Offer(const LoggedSample& sample, const std::string& device);
    void StopAll();

    std::vector<std::unique_ptr<CTap>> m_taps;
    std::unique_ptr<CMqttPublisher> m_mqtt;
    std::unique_ptr<CInfluxWriter> m_influx;
    std::string m_mqttPeer, m_influxPeer;
    std::uint64_t m_nDroppedBefore = 0;
    std::chrono::steady_clock::duration m_awayNotice = std::chrono::seconds(30);
    std::vector<CAwayWatch> m_watches;         // one for each of Summaries(), in its order
    std::map<std::string, std::string> m_said; // by kind: the failure last told
};
