/*
 * Sends the writer's queued points over HTTP, one request at a time, on the writer's thread. Flush
 * moves a batch out of the queue and posts it; OnReply settles that batch as delivered, refused or
 * put back, and decides when the next Flush comes. The queue and the busy, asked and stopping
 * flags belong to CInfluxWriter and are touched under its mutex, while m_batch and the retry state
 * stay with the worker. Start has to run before the other slots, and Finish comes last.
 */
#include "publish/influx_worker.h"

#include "publish/influx_writer.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <algorithm>

namespace {

// Caps one request, whereas batchPoints only decides when a flush is asked for.
constexpr std::size_t kMostPointsPerRequest = 5000;
constexpr int kRequestTimeoutMs = 10000;

} // namespace

// Runs on the thread that creates the writer, before the worker is moved. A token takes precedence
// over a user name and password.
CInfluxWorker::CInfluxWorker(CInfluxWriter* writer) : m_writer(writer) {
    const InfluxOptions& o = writer->m_options;
    if (!o.token.empty())
        m_authorization = "Token " + QByteArray::fromStdString(o.token);
    else if (!o.user.empty())
        m_authorization =
            "Basic " + QByteArray::fromStdString(o.user + ":" + o.password).toBase64();
}

void CInfluxWorker::Start() {
    // Made here and not in the constructor, so that the network manager and the timers belong to
    // the thread whose event loop serves them.
    m_net = new QNetworkAccessManager(this);
    m_timer = new QTimer(this);
    m_timer->setInterval(m_writer->m_options.batchMs);
    connect(m_timer, &QTimer::timeout, this, &CInfluxWorker::Flush);
    m_timer->start();
    m_retry = new QTimer(this);
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &CInfluxWorker::Flush);
    connect(m_net, &QNetworkAccessManager::finished, this, &CInfluxWorker::OnReply);
}

void CInfluxWorker::Flush() {
    CInfluxWriter& w = *m_writer;
    {
        std::lock_guard lock(w.m_mutex);
        // Cleared even when nothing is sent, otherwise Offer could not ask again. A pending retry
        // holds a flush back, except while stopping, when the drain time is short.
        w.m_bFlushAsked = false;
        if (w.m_bBusy || w.m_queue.Empty() || (m_retry->isActive() && !w.m_bStopping))
            return;
        // Taking the batch and setting m_bBusy under one lock keeps Stop from seeing an empty
        // queue and no request while points are on their way.
        m_batch = w.m_queue.Take(kMostPointsPerRequest);
        w.m_bBusy = true;
    }
    QByteArray body;
    for (const std::string& point : m_batch) {
        body.append(point.data(), static_cast<qsizetype>(point.size()));
        body.append('\n');
    }
    QNetworkRequest request(QUrl(QString::fromStdString(w.m_options.target.writeUrl)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "text/plain; charset=utf-8");
    if (!m_authorization.isEmpty())
        request.setRawHeader("Authorization", m_authorization);
    // A server that accepts the connection but stays silent would otherwise leave m_bBusy set and
    // block later batches.
    request.setTransferTimeout(kRequestTimeoutMs);
    m_net->post(request, body);
}

void CInfluxWorker::OnReply(QNetworkReply* reply) {
    reply->deleteLater();
    CInfluxWriter& w = *m_writer;
    // Without an HTTP answer the attribute is empty and the status is 0, which leads to the retry
    // branch.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const std::size_t n = m_batch.size();
    std::string say;
    bool again = false;
    if (status >= 200 && status < 300) {
        w.m_nDelivered += n;
        m_batch.clear();
        if (m_bAway)
            say = "influx: " + w.m_options.target.place + " takes the points again";
        else if (!m_bEverWritten)
            say = "influx: writing to " + w.m_options.target.place;
        m_bAway = false;
        m_bEverWritten = true;
        m_nRetryMs = 0;
        std::lock_guard lock(w.m_mutex);
        // With a full batch waiting, or while stopping, the next request follows at once instead
        // of at the next timer tick.
        again = w.m_queue.Size() >= w.m_options.batchPoints || w.m_bStopping;
    } else if (status == 400 || status == 413 || status == 422) {
        // Points the server will never take: trying them again would hold up the rest.
        w.m_nDropped += n;
        m_batch.clear();
        say = "influx: " + w.m_options.target.place + " refused " + std::to_string(n) +
              " points (HTTP " + std::to_string(status) +
              "): " + reply->readAll().left(200).toStdString();
        again = true;
    } else {
        const std::string why = status != 0 ? "HTTP " + std::to_string(status) + " " +
                                                  reply->readAll().left(200).trimmed().toStdString()
                                            : reply->errorString().toStdString();
        {
            std::lock_guard lock(w.m_mutex);
            // Putting back can overflow the queue. With a limit of 100, 80 waiting and 50
            // returned, the 30 oldest go, and the difference in Dropped adds them to the writer's
            // count.
            const std::uint64_t before = w.m_queue.Dropped();
            w.m_queue.PutBack(std::move(m_batch));
            w.m_nDropped += w.m_queue.Dropped() - before;
        }
        m_batch.clear();
        // The delay runs 1000, 2000, 4000 and so on up to retryMaxMs, and a success resets it.
        // clamp requires retryMaxMs to be at least 1000.
        m_nRetryMs = std::clamp(m_nRetryMs * 2, 1000, w.m_options.retryMaxMs);
        if (!m_bAway)
            say = "influx: cannot write to " + w.m_options.target.place + " (" + why +
                  "); points wait in the queue, trying again";
        m_bAway = true;
        m_retry->start(m_nRetryMs);
    }
    w.m_bConnected = !m_bAway;
    {
        std::lock_guard lock(w.m_mutex);
        // Cleared before the notification, so that Stop finds the new state when it wakes, and
        // before the queued Flush, which would otherwise return at once.
        w.m_bBusy = false;
    }
    w.m_changed.notify_all();
    if (!say.empty())
        w.Say(say);
    if (again)
        QMetaObject::invokeMethod(this, &CInfluxWorker::Flush, Qt::QueuedConnection);
}

void CInfluxWorker::Finish() {
    CInfluxWriter& w = *m_writer;
    std::lock_guard lock(w.m_mutex);
    // Points still here when the writer stops are lost with it.
    w.m_nDropped += w.m_queue.Size() + m_batch.size();
    w.m_queue.Take(w.m_queue.Size());
    m_batch.clear();
    if (m_timer)
        m_timer->stop();
    if (m_retry)
        m_retry->stop();
}
