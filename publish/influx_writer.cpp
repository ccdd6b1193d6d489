#include "publish/influx_writer.h"

#include "publish/reading_text.h"

#include <QByteArray>
#include <QUrl>

#include <algorithm>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMostPointsPerRequest = 5000;
constexpr int kRequestTimeoutMs = 10000;
constexpr int kStopPollMs = 50;
// Longer than readings a second apart take, so that each such batch reads its forerunner's
// answer.
constexpr auto kAnswerWait = std::chrono::seconds(2);

std::string Said(const std::string& body) {
    return QByteArray::fromStdString(body.substr(0, 200)).trimmed().toStdString();
}

StreamTarget ServerOf(const InfluxTarget& target) {
    const QUrl url(QString::fromStdString(target.writeUrl));
    const bool tls = url.scheme() == "https";
    return {url.host().toStdString(), url.port(tls ? 443 : 80), tls, {}, "InfluxDB"};
}

} // namespace

CInfluxWriter::CInfluxWriter(InfluxOptions options, PublishMessageFn message)
    : m_options(std::move(options)), m_queue(m_options.queueLimit),
      m_link(ServerOf(m_options.target)) {
    m_message = std::move(message);
    if (m_options.batchPoints == 0)
        m_options.batchPoints = 1;
    SetPeer("InfluxDB at " + m_options.target.place);
    const QUrl url(QString::fromStdString(m_options.target.writeUrl));
    m_host = url.host().toStdString();
    m_target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment)
                   .toStdString();
    m_headers = "Content-Type: text/plain; charset=utf-8\r\n";
    if (!m_options.token.empty())
        m_headers += "Authorization: Token " + m_options.token + "\r\n";
    else if (!m_options.user.empty())
        m_headers += "Authorization: Basic " +
                     QByteArray::fromStdString(m_options.user + ":" + m_options.password)
                         .toBase64()
                         .toStdString() +
                     "\r\n";
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    // Readings wait at most a batch's time to go together, the first ones too.
    m_nextFlush = Clock::now() + std::chrono::milliseconds(m_options.batchMs);
    m_thread = std::thread([this] { Run(); });
}

CInfluxWriter::~CInfluxWriter() {
    // This class's own Stop: a subclass is gone by now.
    CInfluxWriter::Stop(0);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void CInfluxWriter::Wake() {
    const std::uint64_t one = 1;
    if (::write(m_wakeFd, &one, sizeof one) < 0) {
        // Only a full counter fails, and then the loop is awake already.
    }
}

void CInfluxWriter::Offer(const LoggedSample& sample, std::string_view device) {
    QueuedReading reading(sample, device, m_nOffered + 1);
    bool wake = false;
    {
        std::lock_guard lock(m_mutex);
        const std::uint64_t before = m_queue.Dropped();
        m_queue.Push(std::move(reading));
        m_nDropped += m_queue.Dropped() - before;
        const Clock::time_point now = Clock::now();
        const Clock::time_point due =
            m_queue.Size() >= m_options.batchPoints ? now : std::max(now, m_nextFlush);
        wake = !m_bWakeSent && m_loopWakesAt > due + Slack();
        m_bWakeSent = m_bWakeSent || wake;
    }
    ++m_nOffered;
    if (wake)
        Wake();
}

void CInfluxWriter::Stop(int drainMs) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_thread.joinable())
            return;
        m_bStopping = true;
        // A server that has not taken a batch yet gets a second at most.
        const auto drain =
            std::chrono::milliseconds(m_bConnected ? drainMs : std::min(drainMs, 1000));
        m_drainUntil = Clock::now() + drain;
    }
    Wake();
    m_thread.join();
    SetState(PublishState::Stopped);
}

std::size_t CInfluxWriter::Queued() const {
    std::lock_guard lock(m_mutex);
    return m_queue.Size() + (m_bBusy ? m_batch.size() : 0);
}

// The loop needs no wake for a reading that comes this soon before it would wake by itself,
// and a batch due this soon goes now: readings a batch's time apart, give or take a tick,
// each go at once.
CInfluxWriter::Clock::duration CInfluxWriter::Slack() const {
    return std::chrono::milliseconds(m_options.batchMs / 10);
}

bool CInfluxWriter::Cancelled() const {
    std::lock_guard lock(m_mutex);
    return m_bStopping && Clock::now() >= m_drainUntil;
}

void CInfluxWriter::Run() {
    BlockBrokenPipeSignal();
    for (;;) {
        const Clock::time_point now = Clock::now();
        int timeoutMs = 0;
        {
            std::lock_guard lock(m_mutex);
            if (Finished(now))
                break;
            timeoutMs = TimeoutMs(now);
            m_loopWakesAt = now + std::chrono::milliseconds(timeoutMs);
        }
        Wait(timeoutMs, m_bBusy && Listening());
        Step(Clock::now());
    }
    m_link.Close();
    std::lock_guard lock(m_mutex);
    // Points still here when the writer stops are lost with it: not delivered.
    m_queue.Take(m_queue.Size());
    m_batch.clear();
    m_bBusy = false;
}

// The answer is read as soon as it comes while the server has not yet taken data or a stop
// waits for it; else it waits in the socket for the next batch.
bool CInfluxWriter::Listening() const {
    std::lock_guard lock(m_mutex);
    return m_options.bAnswersAtOnce || m_bStopping || !m_bEverWritten || m_bAway;
}

void CInfluxWriter::Step(Clock::time_point now) {
    bool look = false;
    {
        std::lock_guard lock(m_mutex);
        look = m_bBusy && (FlushDue(now) || now >= m_sentAt + kAnswerWait);
    }
    if (look || (m_bBusy && Listening()))
        TakeAnswer();
    bool due = false;
    {
        std::lock_guard lock(m_mutex);
        due = !m_bBusy && FlushDue(now);
    }
    if (due)
        Flush(now);
}

// With the mutex held.
bool CInfluxWriter::Finished(Clock::time_point now) const {
    return m_bStopping && ((m_queue.Empty() && !m_bBusy) || m_bAway || now >= m_drainUntil);
}

// With the mutex held: a batch is due when its time has come or it is full, and not before
// the next try at a server that is away.
bool CInfluxWriter::FlushDue(Clock::time_point now) const {
    if (m_queue.Empty())
        return false;
    if (m_bStopping)
        return true;
    return now >= m_retryAt &&
           (now + Slack() >= m_nextFlush || m_queue.Size() >= m_options.batchPoints);
}

// With the mutex held.
int CInfluxWriter::TimeoutMs(Clock::time_point now) const {
    Clock::time_point wake = now + std::chrono::hours(1);
    // After a batch of several the loop looks at the end of the next batch's time, for what
    // came meanwhile, without a wake for each.
    if (m_bBatching && now < m_nextFlush)
        wake = std::max(m_retryAt, m_nextFlush);
    if (!m_queue.Empty())
        wake = std::max(m_retryAt, m_queue.Size() >= m_options.batchPoints ? now : m_nextFlush);
    if (m_bBusy)
        wake = std::min(wake, m_sentAt + kAnswerWait);
    if (m_bStopping)
        wake = std::min(wake, now + std::chrono::milliseconds(kStopPollMs));
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wake - now).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, 3600 * 1000LL));
}

void CInfluxWriter::Wait(int timeoutMs, bool listen) {
    pollfd p[2] = {{m_link.Fd(), static_cast<short>(listen ? POLLIN : 0), 0},
                   {m_wakeFd, POLLIN, 0}};
    if (::poll(p, 2, timeoutMs) > 0 && (p[1].revents & POLLIN) != 0) {
        std::uint64_t n = 0;
        if (::read(m_wakeFd, &n, sizeof n) < 0) {
            // Nothing to take: another look has taken it.
        }
        std::lock_guard lock(m_mutex);
        m_bWakeSent = false;
    }
}

void CInfluxWriter::Flush(Clock::time_point now) {
    {
        std::lock_guard lock(m_mutex);
        m_batch = m_queue.Take(kMostPointsPerRequest);
        m_bBusy = true;
        m_bBatching = m_batch.size() > 1;
        m_sentAt = now;
        m_nextFlush = now + std::chrono::milliseconds(m_options.batchMs);
    }
    std::string body;
    for (const QueuedReading& reading : m_batch) {
        body += ReadingPoint(reading.Sample(), reading.device, m_options.tags);
        body += '\n';
    }
    CHttpLink::Answer answer;
    if (!m_link.Post(
            m_target, m_headers, body, kRequestTimeoutMs, [this] { return Cancelled(); }, answer))
        OnAnswer(answer);
}

// Reads the answer to the batch out, waiting for it as long as a request may take.
void CInfluxWriter::TakeAnswer() {
    const Clock::time_point until = m_sentAt + std::chrono::milliseconds(kRequestTimeoutMs);
    const auto cancelled = [this] { return Cancelled(); };
    CHttpLink::Answer answer;
    while (!m_link.TakeAnswer(answer)) {
        if (m_link.WaitReadable(until, cancelled))
            continue;
        if (Cancelled())
            return;
        m_link.Close();
        answer = {};
        answer.problem = {LinkFailure::Other,
                          "no answer within " + std::to_string(kRequestTimeoutMs / 1000) + " s"};
        break;
    }
    OnAnswer(answer);
}

void CInfluxWriter::OnAnswer(const CHttpLink::Answer& answer) {
    if (answer.status >= 200 && answer.status < 300)
        OnWritten();
    else if (answer.status == 400 || answer.status == 413 || answer.status == 422)
        OnRefused(answer);
    else
        OnAway(answer);
    m_bConnected = !m_bAway;
    std::lock_guard lock(m_mutex);
    m_bBusy = false;
    if (!m_bAway)
        m_retryAt = {};
}

void CInfluxWriter::OnWritten() {
    m_nDelivered += m_batch.size();
    {
        std::lock_guard lock(m_mutex);
        m_batch.clear();
    }
    if (m_bAway)
        Say("influx: " + m_options.target.place + " takes the points again");
    else if (!m_bEverWritten)
        Say("influx: writing to " + m_options.target.place);
    std::lock_guard lock(m_mutex);
    m_bAway = false;
    m_bEverWritten = true;
    m_nRetryMs = 0;
    SetState(PublishState::Connected);
}

// Points the server will never take: trying them again would hold up the rest.
void CInfluxWriter::OnRefused(const CHttpLink::Answer& answer) {
    const std::size_t n = m_batch.size();
    m_nDropped += n;
    {
        std::lock_guard lock(m_mutex);
        m_batch.clear();
        // It answered: it is there, and what waits behind these points is worth waiting for.
        m_bAway = false;
    }
    Say("influx: " + m_options.target.place + " refused " + std::to_string(n) + " points (HTTP " +
        std::to_string(answer.status) + "): " + Said(answer.body));
}

void CInfluxWriter::OnAway(const CHttpLink::Answer& answer) {
    m_nRetryMs = std::clamp(m_nRetryMs * 2, 1000, m_options.retryMaxMs);
    {
        std::lock_guard lock(m_mutex);
        const std::uint64_t before = m_queue.Dropped();
        m_queue.PutBack(std::move(m_batch));
        m_nDropped += m_queue.Dropped() - before;
        m_batch.clear();
        m_bAway = true;
        m_retryAt = Clock::now() + std::chrono::milliseconds(m_nRetryMs);
    }
    LinkProblem problem = answer.problem;
    if (answer.status == 401 || answer.status == 403)
        problem = {LinkFailure::LoginRefused, "HTTP " + std::to_string(answer.status)};
    else if (answer.status != 0)
        problem = {LinkFailure::Other,
                   "HTTP " + std::to_string(answer.status) + " " + Said(answer.body)};
    const std::string server = "InfluxDB at " + m_options.target.place;
    Report("influx: " + LinkProblemText(server, problem, m_host, {}));
    SetState(PublishState::Trying);
}
