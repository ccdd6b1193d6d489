#pragma once

// One HTTP/1.1 connection kept open between requests, one request at a time, for the InfluxDB
// writer. Answers are read into the socket's buffer as they come (a read or two a request),
// where Qt's own HTTP client reads the status line a byte at a time.

#include "publish/link_failure.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QTcpSocket;
class QTimer;

class CHttpLink : public QObject {
    Q_OBJECT
public:
    struct Answer {
        int status = 0; // 0: no answer, see problem
        QByteArray body;
        LinkProblem problem;
    };
    using AnswerFn = std::function<void(const Answer&)>;

    // url: scheme, host and port of the server; requests name their own path and query.
    CHttpLink(const QUrl& url, int timeoutMs, QObject* parent = nullptr);

    // Sends one POST; done is called once, on this object's thread.
    void Post(const QByteArray& target, const QByteArray& headers, const QByteArray& body,
              AnswerFn done);
    void Close();
    bool Busy() const { return static_cast<bool>(m_done); }

private:
    void Open();
    void Send();
    void OnReadable();
    void OnError();
    bool Parse();
    void Finish(const Answer& answer);
    void Fail(LinkProblem problem);

    QUrl m_url;
    bool m_bTls;
    QTcpSocket* m_socket = nullptr;
    QTimer* m_timeout = nullptr;
    QByteArray m_request;
    QByteArray m_received;
    AnswerFn m_done;
    bool m_bReused = false;   // the request went out on a connection kept from before
    LinkProblem m_tlsProblem; // what the certificate check found
};
