#pragma once

// The InfluxDB writer's side on its own thread: the timer, the requests and their answers.

#include "publish/http_link.h"
#include "publish/publisher.h"

#include <QObject>

#include <string>
#include <vector>

class CInfluxWriter;
class QTimer;

class CInfluxWorker : public QObject {
    Q_OBJECT
public:
    explicit CInfluxWorker(CInfluxWriter* writer);

public slots:
    void Start();
    // Sends the next batch unless one is out or a retry is due later.
    void Flush();
    void Finish();

private:
    void OnAnswer(const CHttpLink::Answer& answer);
    void OnWritten();
    void OnRefused(const CHttpLink::Answer& answer);
    void OnAway(const CHttpLink::Answer& answer);

    CInfluxWriter* m_writer;
    CHttpLink* m_link = nullptr;
    QTimer* m_timer = nullptr;
    QTimer* m_retry = nullptr;
    std::vector<QueuedReading> m_batch;
    int m_nRetryMs = 0;
    bool m_bAway = false;
    bool m_bEverWritten = false;
    QByteArray m_target;  // path and query of the write address
    QByteArray m_headers; // content type and authorization, each with its CRLF
};
