#pragma once

// Why a server's certificate was refused, in the publishers' words, from Qt's list of errors.

#include "publish/link_failure.h"

#include <QList>

class QSslError;

// The most fundamental of the errors: a name is worth checking only on a trusted certificate.
LinkProblem CertificateProblem(const QList<QSslError>& errors);
