#pragma once

// The InfluxDB writer's side on its own thread: the timer, the requests and their answers.

#include <QObject>

#include <string>
#include <vector>

class CInfluxWriter;
class QNetworkAccessManager;
class QNetworkReply;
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
    void OnReply(QNetworkReply* reply);

    CInfluxWriter* m_writer;
    QNetworkAccessManager* m_net = nullptr;
    QTimer* m_timer = nullptr;
    QTimer* m_retry = nullptr;
    std::vector<std::string> m_batch;
    int m_nRetryMs = 0;
    bool m_bAway = false;
    bool m_bEverWritten = false;
    QByteArray m_authorization;
};
