/*
 * Boils Qt's error list down to one LinkProblem: an issuer that can't be trusted ends the loop at
 * once, while a name mismatch only waits in case one follows.
 */
#include "publish/tls_check.h"

#include <QSslError>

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
            // Among other errors the last text wins; a held name mismatch keeps its empty detail.
            if (found.kind == LinkFailure::TlsOther)
                found.detail = e.errorString().toStdString();
            break;
        }
    }
    return found;
}
