#pragma once

// What the window's status bar and kelo-log's stderr say of a publisher, in the same words:
// connected or trying, to whom, how many readings wait, and, once each, that its server has
// been away for a while and that it is back.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class CPublisher;

struct PublisherSummary {
    std::string kind; // "mqtt" or "influx", as the messages begin
    std::string peer; // the broker's or server's host:port
    bool connected = false;
    bool everOffered = false;  // a reading was offered: an InfluxDB writer knows only then
    std::uint64_t waiting = 0; // offered and neither taken nor dropped yet
};

// From the counts every publisher keeps.
PublisherSummary SummaryOf(const CPublisher& publisher, std::string kind, std::string peer);

// "the broker" or "the server", with its place.
std::string PeerWords(const PublisherSummary& status);
// "connected", "trying" or, for a writer that has had nothing to write yet, "idle".
std::string StateWord(const PublisherSummary& status);
// "mqtt: the broker 127.0.0.1:1883 has been away for 30 s; 368 readings wait in the queue"
std::string AwayText(const PublisherSummary& status, std::chrono::seconds away, bool everConnected);
// "mqtt: the broker 127.0.0.1:1883 is back", or "... answers now" for one that never had.
std::string BackText(const PublisherSummary& status, bool firstAnswer);

// The status bar's publishing pane: "MQTT connected", "MQTT trying, 368 waiting",
// "MQTT connected, InfluxDB trying, 12 waiting"; and its tip, a line for each server.
std::string PublishPaneText(const std::vector<PublisherSummary>& statuses);
std::string PublishPaneTip(const std::vector<PublisherSummary>& statuses);

// Tells once when a server has been away for a set time, and once when it is back after that;
// a short absence is not worth a word.
class CAwayWatch {
public:
    enum class Event { None, Away, Back };
    using Clock = std::chrono::steady_clock;

    explicit CAwayWatch(Clock::duration after, Clock::time_point start = Clock::now())
        : m_after(after), m_awaySince(start) {}

    Event Look(bool connected, Clock::time_point now);
    // How long it had been away when Away was told.
    std::chrono::seconds AwayFor() const { return m_awayFor; }
    bool EverConnected() const { return m_bEverConnected; }
    // Back was the first answer the server ever gave.
    bool FirstAnswer() const { return m_bFirstAnswer; }

private:
    Clock::duration m_after;
    Clock::time_point m_awaySince;
    bool m_bAway = true; // not connected yet counts as away from the start
    bool m_bSaid = false;
    bool m_bEverConnected = false;
    bool m_bFirstAnswer = false;
    std::chrono::seconds m_awayFor{0};
};
