#include "publish/tls_check.h"

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>

LinkProblem CertificateProblem(const QList<QSslError>& errors) {
    LinkProblem found{LinkFailure::TlsOther, {}};
    for (const QSslError& e : errors) {
        switch (e.error()) {
        case QSslError::CertificateUntrusted:
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
            return {LinkFailure::TlsUntrusted, {}};
        case QSslError::HostNameMismatch:
            found = {LinkFailure::TlsNameMismatch, {}};
            break;
        default:
            if (found.kind == LinkFailure::TlsOther)
                found.detail = e.errorString().toStdString();
            break;
        }
    }
    return found;
}

LinkProblem CheckServerCertificate(const std::string& host, int port, const std::string& caFile,
                                   int withinMs) {
    QSslSocket socket;
    if (!caFile.empty()) {
        QSslConfiguration c = socket.sslConfiguration();
        c.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(caFile)));
        socket.setSslConfiguration(c);
    }
    socket.connectToHostEncrypted(QString::fromStdString(host), static_cast<quint16>(port));
    socket.waitForEncrypted(withinMs);
    const LinkProblem problem = CertificateProblem(socket.sslHandshakeErrors());
    socket.abort();
    return problem;
}
