#include "publish/influx_writer.h"

#include "publish/influx_worker.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>

#include <algorithm>

CInfluxWriter::CInfluxWriter(InfluxOptions options, PublishMessageFn message)
    : m_options(std::move(options)), m_queue(m_options.queueLimit) {
    m_message = std::move(message);
    if (m_options.batchPoints == 0)
        m_options.batchPoints = 1;
    SetPeer("InfluxDB at " + m_options.target.place);
    m_worker = new CInfluxWorker(this);
    m_worker->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.setObjectName("influx");
    m_thread.start();
    QMetaObject::invokeMethod(m_worker, &CInfluxWorker::Start, Qt::QueuedConnection);
}

CInfluxWriter::~CInfluxWriter() {
    // This class's own Stop: a subclass is gone by now.
    CInfluxWriter::Stop(0);
}

void CInfluxWriter::Offer(const LoggedSample& sample, std::string_view device) {
    QueuedReading reading(sample, device, m_nOffered + 1);
    bool ask = false;
    {
        std::lock_guard lock(m_mutex);
        const std::uint64_t before = m_queue.Dropped();
        m_queue.Push(std::move(reading));
        m_nDropped += m_queue.Dropped() - before;
        if (m_queue.Size() >= m_options.batchPoints && !m_bFlushAsked && !m_bBusy) {
            m_bFlushAsked = true;
            ask = true;
        }
    }
    ++m_nOffered;
    if (ask) // posts an event; the request is made on the writer's thread
        QMetaObject::invokeMethod(m_worker, &CInfluxWorker::Flush, Qt::QueuedConnection);
}

void CInfluxWriter::Stop(int drainMs) {
    {
        std::unique_lock lock(m_mutex);
        if (!m_thread.isRunning())
            return;
        m_bStopping = true;
        // A server that has not taken a batch yet gets a second at most.
        const auto now = std::chrono::steady_clock::now();
        const auto drain =
            std::chrono::milliseconds(m_bConnected ? drainMs : std::min(drainMs, 1000));
        m_drainUntil = now + drain;
    }
    QMetaObject::invokeMethod(m_worker, &CInfluxWorker::Flush, Qt::QueuedConnection);
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_until(lock, m_drainUntil,
                             [this] { return (m_queue.Empty() && !m_bBusy) || m_bAway; });
    }
    QMetaObject::invokeMethod(m_worker, &CInfluxWorker::Finish, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    SetState(PublishState::Stopped);
}

std::size_t CInfluxWriter::Queued() const {
    std::lock_guard lock(m_mutex);
    return m_queue.Size();
}
