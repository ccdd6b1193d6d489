// The MQTT publisher's side of the connection: the login, the broker's answers, the pings, a
// loss and the goodbye.
#include "publish/mqtt_publisher.h"

#include "publish/mqtt_packets.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kConnectMs = 10000; // to connect, shake hands and hear the broker's answer
constexpr int kWriteMs = 5000;    // a broker that takes nothing for this long is gone
constexpr auto kOfflineWait = std::chrono::milliseconds(1000);
constexpr auto kStopConnecting = std::chrono::seconds(1);
constexpr char kOnline[] = "online";
constexpr char kOffline[] = "offline";

// A CA file that cannot be opened is said with its name and the reason.
bool CaFileReadable(const std::string& path, std::string& why) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return false;
    }
    std::fclose(f);
    return true;
}

} // namespace

void CMqttPublisher::Fail(const LinkProblem& problem) {
    const std::string text = "mqtt: " + LinkProblemText("the broker " + Place(), problem,
                                                        m_options.target.host, m_options.caFile);
    Report(text);
    if (LinkProblemFinal(problem)) {
        m_bGivenUp = true;
        SetState(PublishState::Failed);
    }
}

bool CMqttPublisher::CaFileUsable() {
    std::string why;
    if (!m_options.target.bTls || m_options.caFile.empty() || CaFileReadable(m_options.caFile, why))
        return true;
    Fail({LinkFailure::TlsCaFile, why});
    return false;
}

// While connecting: a stop ends the try once its drain is over, and after a second at most.
bool CMqttPublisher::Cancelled() {
    std::lock_guard lock(m_mutex);
    const Clock::time_point now = Clock::now();
    return m_bStopping && (now >= m_drainUntil || now >= m_stopStarted + kStopConnecting);
}

// Connects and logs in; false, with the failure said, when it failed.
bool CMqttPublisher::Connect() {
    const auto cancelled = [this] { return Cancelled(); };
    StreamTarget target{m_options.target.host, m_options.target.port, m_options.target.bTls,
                        m_options.caFile, "the broker"};
    LinkProblem problem;
    if (!m_link.Open(target, kConnectMs, cancelled, problem)) {
        if (!Cancelled())
            Fail(problem);
        return false;
    }
    mqtt::Connect login{m_options.clientId, m_options.user, std::nullopt,
                        kKeepAliveSeconds,  m_statusTopic,  kOffline};
    if (!m_options.password.empty())
        login.password = m_options.password;
    std::string packet;
    mqtt::AppendConnect(packet, login);
    m_received.clear();
    if (!m_link.Write(packet, kWriteMs)) {
        problem = {LinkFailure::Other, m_link.Error()};
    } else if (AwaitConnAck(problem)) {
        OnConnected();
        return true;
    }
    m_link.Close();
    if (!Cancelled())
        Fail(problem);
    return false;
}

// The broker's answer to the login.
bool CMqttPublisher::AwaitConnAck(LinkProblem& problem) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(kConnectMs);
    const LinkProblem notMqtt{LinkFailure::Other, "it does not answer in MQTT"};
    for (;;) {
        const bool open = m_link.ReadWaiting(m_received);
        // The broker's first word is a CONNACK: anything else is another protocol.
        if (!m_received.empty() &&
            static_cast<std::uint8_t>(m_received[0]) >> 4 != mqtt::kConnAck) {
            problem = notMqtt;
            return false;
        }
        mqtt::Packet p;
        std::size_t used = 0;
        const mqtt::Taken taken = mqtt::TakePacket(m_received, p, used);
        if (taken == mqtt::Taken::Malformed ||
            (!open && taken != mqtt::Taken::Packet && !m_received.empty())) {
            problem = notMqtt;
            return false;
        }
        if (!open && taken != mqtt::Taken::Packet) {
            problem = {LinkFailure::Other, m_link.Error()};
            if (!m_bEverConnected && !m_options.target.bTls)
                problem.detail = "it closed the connection before answering: does it want TLS "
                                 "(mqtts://)?";
            return false;
        }
        if (taken == mqtt::Taken::Packet) {
            m_received.erase(0, used);
            const int code = mqtt::ConnAckCode(p).value_or(-1);
            if (code == 0)
                return true;
            problem = {code == 4 || code == 5 ? LinkFailure::LoginRefused : LinkFailure::Other,
                       mqtt::ConnAckText(code)};
            return false;
        }
        if (!m_link.WaitReadable(until, [this] { return Cancelled(); })) {
            problem = {LinkFailure::Other,
                       "no answer to the login within " + std::to_string(kConnectMs / 1000) + " s"};
            return false;
        }
    }
}

void CMqttPublisher::OnConnected() {
    m_nLastId = 0;
    m_otherInFlight.clear();
    m_pingSentAt.reset();
    std::string packet;
    const std::uint16_t id = NextId();
    mqtt::AppendPublish(packet, m_statusTopic, kOnline, id, true);
    m_otherInFlight.emplace(id, std::nullopt);
    std::string say;
    {
        std::lock_guard lock(m_mutex);
        if (!m_bEverConnected)
            say = "mqtt: publishing to " + Place() + " under " + m_options.target.prefix + "/";
        else if (m_bLost)
            say = "mqtt: the broker " + Place() + " is back";
        m_bEverConnected = true;
        m_bLost = false;
        m_bConnected = true;
        // What waited goes out at once.
        m_nextFlush = Clock::time_point();
    }
    SetState(PublishState::Connected);
    m_changed.notify_all();
    if (!say.empty())
        Say(say);
    Send(packet);
}

// The connection went: what the broker had not acknowledged waits to go again.
void CMqttPublisher::Lost() {
    m_link.Close();
    m_received.clear();
    bool say = false;
    {
        std::lock_guard lock(m_mutex);
        say = m_bConnected && !m_bStopping;
        m_bConnected = false;
        m_bLost = m_bLost || say;
        std::vector<QueuedReading> unacked;
        for (auto& [id, reading] : m_inFlight)
            unacked.push_back(std::move(reading));
        m_inFlight.clear();
        std::sort(unacked.begin(), unacked.end(),
                  [](const QueuedReading& a, const QueuedReading& b) { return a.seq < b.seq; });
        const std::uint64_t before = m_queue.Dropped();
        m_queue.PutBack(std::move(unacked));
        m_nDropped += m_queue.Dropped() - before;
        for (auto& [id, announcement] : m_otherInFlight)
            if (announcement) // for the next reading, so that the broker keeps the unit
                m_haPending.insert(m_haPending.begin(), {0, std::move(*announcement)});
        m_otherInFlight.clear();
        m_bLastPending = m_lastReading.has_value();
        m_lastAloneAt = m_nextLast;
    }
    SetState(PublishState::Trying);
    m_changed.notify_all();
    if (say)
        Report("mqtt: lost the broker " + Place() +
               "; readings wait in the queue while it is away");
}

// One wait for the broker's socket, the wake and the time, and the answers that came; false
// when the connection failed.
bool CMqttPublisher::Wait(int timeoutMs, bool listen) {
    pollfd p[2] = {{m_link.Fd(), static_cast<short>(listen ? POLLIN : 0), 0},
                   {m_wakeFd, POLLIN, 0}};
    if (::poll(p, 2, timeoutMs) < 0)
        return true;
    if ((p[1].revents & POLLIN) != 0) {
        std::uint64_t n = 0;
        if (::read(m_wakeFd, &n, sizeof n) < 0) {
            // Nothing to take: another look has taken it.
        }
        std::lock_guard lock(m_mutex);
        m_bWakeSent = false;
    }
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 || !listen)
        return TakeAnswers();
    return true;
}

// Reads what waits and takes the broker's answers from it.
bool CMqttPublisher::TakeAnswers() {
    if (!m_link.ReadWaiting(m_received))
        return false;
    std::size_t at = 0;
    bool ok = true;
    std::lock_guard lock(m_mutex);
    for (;;) {
        mqtt::Packet p;
        std::size_t used = 0;
        const mqtt::Taken taken =
            mqtt::TakePacket(std::string_view(m_received).substr(at), p, used);
        if (taken != mqtt::Taken::Packet) {
            ok = taken == mqtt::Taken::Incomplete;
            break;
        }
        at += used;
        if (p.type == mqtt::kPingResp)
            m_pingSentAt.reset();
        if (p.type != mqtt::kPubAck)
            continue;
        const std::uint16_t id = mqtt::PacketId(p).value_or(0);
        if (m_inFlight.erase(id) > 0)
            ++m_nDelivered;
        else if (m_otherInFlight.erase(id) > 0 && id == m_nOfflineId)
            m_bOfflineAcked = true;
    }
    m_received.erase(0, at);
    m_changed.notify_all();
    return ok;
}

// A ping when nothing went out for the keep-alive time; false when the last one had no answer.
bool CMqttPublisher::KeepAlive(Clock::time_point now) {
    const auto every = std::chrono::seconds(kKeepAliveSeconds);
    if (m_pingSentAt)
        return now < *m_pingSentAt + every;
    if (now < m_lastSentAt + every)
        return true;
    std::string ping;
    mqtt::AppendPingRequest(ping);
    m_pingSentAt = now;
    return Send(ping);
}

bool CMqttPublisher::Send(const std::string& packets) {
    if (!m_link.Write(packets, kWriteMs))
        return false;
    m_lastSentAt = Clock::now();
    return true;
}

void CMqttPublisher::Teardown() {
    if (m_link.IsOpen() && m_bConnected) {
        // A clean disconnect sends no will, so the status is said here.
        std::string packet;
        {
            std::lock_guard lock(m_mutex);
            const std::uint16_t id = NextId();
            m_nOfflineId = id;
            m_otherInFlight.emplace(id, std::nullopt);
            mqtt::AppendPublish(packet, m_statusTopic, kOffline, id, true);
        }
        bool up = Send(packet);
        const Clock::time_point until = Clock::now() + kOfflineWait;
        while (up && !m_bOfflineAcked && Clock::now() < until)
            up = Wait(kStopPollMs, true);
        packet.clear();
        mqtt::AppendDisconnect(packet);
        if (up)
            Send(packet);
    }
    m_link.Close();
    std::lock_guard lock(m_mutex);
    m_bConnected = false;
}
