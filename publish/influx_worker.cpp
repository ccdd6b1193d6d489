/*
 * Moves readings from the writer's queue to InfluxDB, one request at a time. Flush takes a batch
 * and posts it, and OnAnswer settles it as written, refused or to be tried again, then asks for
 * another Flush or leaves that to the timers. The queue and the busy flag are shared with the
 * writer and touched under its mutex. Start has to run before Flush can send, and Finish discards
 * what is left.
 */
#include "publish/influx_worker.h"

#include "publish/influx_writer.h"
#include "publish/reading_text.h"

#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

constexpr std::size_t kMostPointsPerRequest = 5000;
constexpr int kRequestTimeoutMs = 10000;

std::string Said(const QByteArray& body) {
    return body.left(200).trimmed().toStdString();
}

} // namespace

CInfluxWorker::CInfluxWorker(CInfluxWriter* writer) : m_writer(writer) {
    const InfluxOptions& o = writer->m_options;
    const QUrl url(QString::fromStdString(o.target.writeUrl));
    m_target = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    m_headers = "Content-Type: text/plain; charset=utf-8\r\n";
    // A token wins over user and password; with neither, no Authorization header is sent.
    if (!o.token.empty())
        m_headers += "Authorization: Token " + QByteArray::fromStdString(o.token) + "\r\n";
    else if (!o.user.empty())
        m_headers += "Authorization: Basic " +
                     QByteArray::fromStdString(o.user + ":" + o.password).toBase64() + "\r\n";
}

void CInfluxWorker::Start() {
    m_link = new CHttpLink(QUrl(QString::fromStdString(m_writer->m_options.target.writeUrl)),
                           kRequestTimeoutMs, this);
    // A QTimer belongs to the thread that creates it, so both are made here and not in the
    // constructor, which may run on another thread.
    m_timer = new QTimer(this);
    m_timer->setInterval(m_writer->m_options.batchMs);
    connect(m_timer, &QTimer::timeout, this, &CInfluxWorker::Flush);
    m_timer->start();
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &CInfluxWorker::Flush);
}

void CInfluxWorker::Flush() {
    CInfluxWriter& w = *m_writer;
    {
        std::lock_guard lock(w.m_mutex);
        w.m_bFlushAsked = false;
        // A pending retry holds back the regular timer's calls too, except during a stop, when
        // there is no time to wait it out. The single-shot timer is no longer active when its own
        // timeout calls Flush, so the retry itself gets through.
        if (!m_link || w.m_bBusy || w.m_queue.Empty() || (m_retry->isActive() && !w.m_bStopping))
            return;
        m_batch = w.m_queue.Take(kMostPointsPerRequest);
        // Set under the same lock as Take, so nobody holding the mutex sees the points gone from
        // the queue with no batch out. It also keeps m_batch from being overwritten before its
        // answer.
        w.m_bBusy = true;
    }
    QByteArray body;
    for (const QueuedReading& reading : m_batch) {
        const std::string point = ReadingPoint(reading.Sample(), reading.device, w.m_options.tags);
        body.append(point.data(), static_cast<qsizetype>(point.size()));
        body.append('\n');
    }
    m_link->Post(m_target, m_headers, body,
                 [this](const CHttpLink::Answer& answer) { OnAnswer(answer); });
}

// Statuses outside the first two groups, such as 401, 404, 500 or 0 for no answer, keep the points
// for another try.
void CInfluxWorker::OnAnswer(const CHttpLink::Answer& answer) {
    CInfluxWriter& w = *m_writer;
    if (answer.status >= 200 && answer.status < 300)
        OnWritten();
    else if (answer.status == 400 || answer.status == 413 || answer.status == 422)
        OnRefused(answer);
    else
        OnAway(answer);
    w.m_bConnected = !m_bAway;
    bool again = false;
    {
        std::lock_guard lock(w.m_mutex);
        w.m_bBusy = false;
        w.m_bAway = m_bAway;
        // A full batch goes on at once, a smaller rest waits for the timer: with batchPoints at
        // 100, 250 waiting points are sent now and 40 are not. While away, only the retry timer
        // goes on, even in a stop.
        again = !m_bAway && (w.m_queue.Size() >= w.m_options.batchPoints || w.m_bStopping);
    }
    w.m_changed.notify_all();
    // Queued, so that Flush starts from the event loop and not inside the callback of the request
    // just answered.
    if (again)
        QMetaObject::invokeMethod(this, &CInfluxWorker::Flush, Qt::QueuedConnection);
}

void CInfluxWorker::OnWritten() {
    CInfluxWriter& w = *m_writer;
    w.m_nDelivered += m_batch.size();
    m_batch.clear();
    // Tested before the flags change below, so a message comes only with the first write or a
    // return, not with each batch.
    if (m_bAway)
        w.Say("influx: " + w.m_options.target.place + " takes the points again");
    else if (!m_bEverWritten)
        w.Say("influx: writing to " + w.m_options.target.place);
    m_bAway = false;
    m_bEverWritten = true;
    m_nRetryMs = 0;
    w.SetState(PublishState::Connected);
}

// Points the server will never take: trying them again would hold up the rest.
void CInfluxWorker::OnRefused(const CHttpLink::Answer& answer) {
    CInfluxWriter& w = *m_writer;
    const std::size_t n = m_batch.size();
    w.m_nDropped += n;
    m_batch.clear();
    // It answered: it is there, and what waits behind these points is worth waiting for.
    m_bAway = false;
    w.Say("influx: " + w.m_options.target.place + " refused " + std::to_string(n) +
          " points (HTTP " + std::to_string(answer.status) + "): " + Said(answer.body));
}

void CInfluxWorker::OnAway(const CHttpLink::Answer& answer) {
    CInfluxWriter& w = *m_writer;
    {
        std::lock_guard lock(w.m_mutex);
        // Dropped() is a running total, so only its growth is added. With a limit of 100000, 98000
        // waiting and 5000 put back, the 3000 oldest go and are counted.
        const std::uint64_t before = w.m_queue.Dropped();
        w.m_queue.PutBack(std::move(m_batch));
        w.m_nDropped += w.m_queue.Dropped() - before;
    }
    m_batch.clear();
    // Starting from 0 the delays run 1000, 2000, 4000 and so on up to retryMaxMs, which must not
    // be below 1000 for std::clamp. A written batch sets it back to 0.
    m_nRetryMs = std::clamp(m_nRetryMs * 2, 1000, w.m_options.retryMaxMs);
    LinkProblem problem = answer.problem;
    // Status 0 keeps the link's own problem; an HTTP status replaces it, with a refused login told
    // apart from the rest.
    if (answer.status == 401 || answer.status == 403)
        problem = {LinkFailure::LoginRefused, "HTTP " + std::to_string(answer.status)};
    else if (answer.status != 0)
        problem = {LinkFailure::Other,
                   "HTTP " + std::to_string(answer.status) + " " + Said(answer.body)};
    const std::string server = "InfluxDB at " + w.m_options.target.place;
    const QUrl url(QString::fromStdString(w.m_options.target.writeUrl));
    w.Report("influx: " + LinkProblemText(server, problem, url.host().toStdString(), {}));
    m_bAway = true;
    w.SetState(PublishState::Trying);
    m_retry->start(m_nRetryMs);
}

void CInfluxWorker::Finish() {
    CInfluxWriter& w = *m_writer;
    // The pointers are null when Start never ran, and Finish must work then too.
    if (m_link)
        m_link->Close();
    std::lock_guard lock(w.m_mutex);
    // Points still here when the writer stops are lost with it: not delivered.
    w.m_queue.Take(w.m_queue.Size());
    m_batch.clear();
    if (m_timer)
        m_timer->stop();
    if (m_retry)
        m_retry->stop();
}
