#include "publish/http_link.h"

#include "publish/tls_check.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray HeaderValue(const QByteArray& head, const QByteArray& lowerName) {
    for (const QByteArray& line : head.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == lowerName)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// A chunked body, decoded; false while it is not all there.
bool Unchunk(const QByteArray& raw, QByteArray& body) {
    body.clear();
    qsizetype at = 0;
    for (;;) {
        const qsizetype eol = raw.indexOf("\r\n", at);
        if (eol < 0)
            return false;
        bool ok = false;
        const qsizetype size =
            raw.mid(at, eol - at).split(';').value(0).trimmed().toLongLong(&ok, 16);
        if (!ok || size < 0)
            return true; // not chunked after all: what came is the answer
        if (size == 0)
            return raw.indexOf("\r\n", eol + 2) >= 0;
        if (raw.size() < eol + 2 + size + 2)
            return false;
        body += raw.mid(eol + 2, size);
        at = eol + 2 + size + 2;
    }
}

} // namespace

CHttpLink::CHttpLink(const QUrl& url, int timeoutMs, QObject* parent)
    : QObject(parent), m_url(url), m_bTls(url.scheme() == "https") {
    m_timeout = new QTimer(this);
    m_timeout->setSingleShot(true);
    m_timeout->setInterval(timeoutMs);
    connect(m_timeout, &QTimer::timeout, this, [this, timeoutMs] {
        Fail({LinkFailure::Other, "no answer within " + std::to_string(timeoutMs / 1000) + " s"});
    });
}

void CHttpLink::Post(const QByteArray& target, const QByteArray& headers, const QByteArray& body,
                     AnswerFn done) {
    m_done = std::move(done);
    const QString host = m_url.host().contains(':') ? "[" + m_url.host() + "]" : m_url.host();
    const int port = m_url.port(m_bTls ? 443 : 80);
    m_request = "POST " + target + " HTTP/1.1\r\nHost: " + host.toUtf8() + ":" +
                QByteArray::number(port) + "\r\n" + headers +
                "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    m_received.clear();
    m_timeout->start();
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState &&
        (!m_bTls || static_cast<QSslSocket*>(m_socket)->isEncrypted())) {
        m_bReused = true;
        Send();
    } else {
        Open();
    }
}

void CHttpLink::Open() {
    Close();
    m_bReused = false;
    m_tlsProblem = {LinkFailure::TlsOther, {}};
    const int port = m_url.port(m_bTls ? 443 : 80);
    if (m_bTls) {
        auto* s = new QSslSocket(this);
        connect(s, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
            m_tlsProblem = CertificateProblem(errors);
        });
        connect(s, &QSslSocket::encrypted, this, &CHttpLink::Send);
        m_socket = s;
        connect(m_socket, &QAbstractSocket::readyRead, this, &CHttpLink::OnReadable);
        connect(m_socket, &QAbstractSocket::errorOccurred, this, &CHttpLink::OnError);
        s->connectToHostEncrypted(m_url.host(), static_cast<quint16>(port));
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QAbstractSocket::connected, this, &CHttpLink::Send);
        connect(m_socket, &QAbstractSocket::readyRead, this, &CHttpLink::OnReadable);
        connect(m_socket, &QAbstractSocket::errorOccurred, this, &CHttpLink::OnError);
        m_socket->connectToHost(m_url.host(), static_cast<quint16>(port));
    }
}

void CHttpLink::Close() {
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void CHttpLink::Send() {
    if (!m_done || !m_socket)
        return;
    m_socket->write(m_request);
    // Out now: left to the socket, it would wait one more turn of the loop for room.
    m_socket->flush();
}

void CHttpLink::OnReadable() {
    m_received += m_socket->readAll();
    if (m_done)
        Parse();
}

// Finishes the request once its whole answer is there; false while it is not.
bool CHttpLink::Parse() {
    const qsizetype end = m_received.indexOf("\r\n\r\n");
    if (end < 0)
        return false;
    const QByteArray head = m_received.left(end);
    const QList<QByteArray> status = head.left(head.indexOf("\r\n")).split(' ');
    Answer answer;
    answer.status = status.value(1).toInt();
    const QByteArray raw = m_received.mid(end + 4);
    const QByteArray length = HeaderValue(head, "content-length");
    if (HeaderValue(head, "transfer-encoding").toLower().contains("chunked")) {
        if (!Unchunk(raw, answer.body))
            return false;
    } else if (!length.isEmpty()) {
        if (raw.size() < length.toLongLong())
            return false;
        answer.body = raw.left(length.toLongLong());
    } else if (answer.status != 204 && answer.status != 304 && m_socket &&
               m_socket->state() == QAbstractSocket::ConnectedState) {
        return false; // the answer ends with the connection
    }
    if (HeaderValue(head, "connection").toLower() == "close")
        Close();
    Finish(answer);
    return true;
}

void CHttpLink::OnError() {
    const QAbstractSocket::SocketError error = m_socket->error();
    if (!m_done) {
        // An idle connection that the server closed: the next request opens another.
        if (error == QAbstractSocket::RemoteHostClosedError)
            Close();
        return;
    }
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // A kept connection may close just as a request goes out: once more on a new one.
        if (m_bReused && m_received.isEmpty()) {
            Open();
            return;
        }
        if (Parse())
            return;
    }
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        Fail({LinkFailure::Refused, {}});
        return;
    case QAbstractSocket::HostNotFoundError:
        Fail({LinkFailure::NotResolved, {}});
        return;
    case QAbstractSocket::SslHandshakeFailedError:
        if (m_tlsProblem.kind == LinkFailure::TlsOther && m_tlsProblem.detail.empty())
            m_tlsProblem.detail = m_socket->errorString().toStdString();
        Fail(m_tlsProblem);
        return;
    default:
        Fail({LinkFailure::Other, m_socket->errorString().toStdString()});
        return;
    }
}

void CHttpLink::Finish(const Answer& answer) {
    m_timeout->stop();
    AnswerFn done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(answer);
}

void CHttpLink::Fail(LinkProblem problem) {
    Close();
    Answer answer;
    answer.problem = std::move(problem);
    Finish(answer);
}
