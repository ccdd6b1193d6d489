#pragma once

// Why a server's certificate was refused, in the publishers' words. The MQTT library says only
// "certificate verify failed" for an untrusted certificate and for one with another name alike;
// a handshake of our own tells them apart.

#include "publish/link_failure.h"

#include <QList>

#include <string>

class QSslError;

// The most fundamental of the errors: a name is worth checking only on a trusted certificate.
LinkProblem CertificateProblem(const QList<QSslError>& errors);

// One handshake with host:port, trusting the CA file (empty: the system's store), within the
// time given; TlsOther with an empty detail when nothing was found wrong.
LinkProblem CheckServerCertificate(const std::string& host, int port, const std::string& caFile,
                                   int withinMs);
