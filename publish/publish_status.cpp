/*
 * Turns a publisher's counters into a summary, words that summary for messages and the status bar,
 * and decides when an absence or a return is worth telling. SummaryOf takes the snapshot and the
 * text functions read only that, so the state and the queue length in one text belong together.
 * CAwayWatch stands apart: it keeps its state from one Look to the next, and its getters describe
 * the latest outcome.
 */
#include "publish/publish_status.h"

#include "publish/publisher.h"

#include <utility>

PublisherSummary SummaryOf(const CPublisher& p, std::string kind, std::string peer) {
    PublisherSummary s;
    s.kind = std::move(kind);
    s.peer = std::move(peer);
    s.connected = p.Connected();
    // The counts are read one after another while the sender goes on: never below nothing.
    const std::uint64_t offered = p.Offered();
    const std::uint64_t gone = p.Delivered() + p.Dropped();
    s.everOffered = offered > 0;
    // The counts are unsigned: with offered read as 10 and gone as 11 a moment later, plain
    // subtraction would wrap to a huge number.
    s.waiting = offered > gone ? offered - gone : 0;
    return s;
}

std::string PeerWords(const PublisherSummary& s) {
    return (s.kind == "mqtt" ? "the broker " : "the server ") + s.peer;
}

std::string StateWord(const PublisherSummary& s) {
    if (s.connected)
        return "connected";
    // An InfluxDB writer learns of its server only by writing to it.
    return s.kind == "influx" && !s.everOffered ? "idle" : "trying";
}

namespace {

std::string Waiting(std::uint64_t n) {
    return n == 1 ? "1 reading waits in the queue"
                  : std::to_string(n) + " readings wait in the queue";
}

} // namespace

std::string AwayText(const PublisherSummary& s, std::chrono::seconds away, bool everConnected) {
    const std::string seconds = std::to_string(away.count()) + " s";
    return s.kind + ": " +
           (everConnected ? PeerWords(s) + " has been away for " + seconds
                          : "no answer from " + PeerWords(s) + " for " + seconds) +
           "; " + Waiting(s.waiting);
}

std::string BackText(const PublisherSummary& s, bool firstAnswer) {
    return s.kind + ": " + PeerWords(s) + (firstAnswer ? " answers now" : " is back");
}

namespace {

std::string KindName(const PublisherSummary& s) {
    return s.kind == "mqtt" ? "MQTT" : "InfluxDB";
}

} // namespace

std::string PublishPaneText(const std::vector<PublisherSummary>& statuses) {
    std::string text;
    std::uint64_t waiting = 0;
    for (const PublisherSummary& s : statuses) {
        text += (text.empty() ? "" : ", ") + KindName(s) + " " + StateWord(s);
        waiting += s.waiting;
    }
    // The sum is over queues, so one reading waiting for both servers counts as 2.
    if (waiting > 0)
        text += ", " + std::to_string(waiting) + " waiting";
    return text;
}

std::string PublishPaneTip(const std::vector<PublisherSummary>& statuses) {
    std::string tip;
    for (const PublisherSummary& s : statuses) {
        const std::string state = StateWord(s);
        // Compares with StateWord's exact words; a word changed there would fall through to
        // "trying to reach".
        tip += (tip.empty() ? "" : "\n") + KindName(s) + ": " +
               (state == "connected" ? "connected to "
                : state == "idle"    ? "nothing written yet to "
                                     : "trying to reach ") +
               PeerWords(s) + "; " + Waiting(s.waiting);
    }
    return tip;
}

CAwayWatch::Event CAwayWatch::Look(bool connected, Clock::time_point now) {
    if (connected) {
        // Must be set before m_bEverConnected changes. The next connected Look makes it false
        // again, so FirstAnswer has to be read right after Back.
        m_bFirstAnswer = !m_bEverConnected;
        m_bEverConnected = true;
        m_bAway = false;
        // Back answers only an Away that was told, and clearing the flag arms the next absence.
        return std::exchange(m_bSaid, false) ? Event::Back : Event::None;
    }
    // Only the first Look of an absence starts the clock; before any connection it runs from the
    // constructor's start time.
    if (!m_bAway) {
        m_bAway = true;
        m_awaySince = now;
    }
    // With a limit of 30 s and an absence from second 100, a Look at 129 gives None, at 130 Away,
    // and later ones None until the server returns.
    if (m_bSaid || now - m_awaySince < m_after)
        return Event::None;
    m_bSaid = true;
    // Cut to whole seconds and measured at this Look, so it can exceed the limit when Looks are
    // far apart.
    m_awayFor = std::chrono::duration_cast<std::chrono::seconds>(now - m_awaySince);
    return Event::Away;
}
