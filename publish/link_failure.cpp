/*
 * Turns a connection failure into one line for the user and tells whether another try can help.
 * LinkProblemText picks the wording by the failure's kind, then takes its ending from
 * LinkProblemFinal, the same test CMqttPublisher::Fail gives up on, so the message and the
 * publisher's behaviour agree. No state is kept.
 */
#include "publish/link_failure.h"

namespace {

std::string Detail(const LinkProblem& p) {
    // The space belongs to the detail, so an empty one leaves no gap.
    return p.detail.empty() ? std::string() : " (" + p.detail + ")";
}

std::string Text(std::string_view server, const LinkProblem& p, std::string_view host,
                 std::string_view caFile) {
    const std::string s(server);
    const std::string tls = "TLS handshake with " + s + " failed: ";
    switch (p.kind) {
    case LinkFailure::Refused:
        return "cannot reach " + s + ": connection refused";
    case LinkFailure::NotResolved:
        return "cannot reach " + s + ": the name " + std::string(host) + " is not resolved" +
               Detail(p);
    case LinkFailure::LoginRefused:
        return s + " refused the login" + Detail(p) + ": check the user and password";
    case LinkFailure::TlsUntrusted:
        return tls + "its certificate is not trusted by " +
               (caFile.empty() ? std::string("the system's CA store")
                               : "the CA file " + std::string(caFile));
    case LinkFailure::TlsNameMismatch:
        return tls + "its certificate is not for the name " + std::string(host);
    case LinkFailure::TlsCaFile:
        return tls + "the CA file " + std::string(caFile) + " cannot be read" + Detail(p);
    case LinkFailure::TlsOther:
        // Drops the prefix's closing ": ", so the line reads "... failed (detail)", or ends at
        // "failed" without a detail.
        return tls.substr(0, tls.size() - 2) + Detail(p);
    case LinkFailure::Other:
        break;
    }
    return "cannot reach " + s + Detail(p);
}

} // namespace

bool LinkProblemFinal(const LinkProblem& problem) {
    return problem.kind == LinkFailure::TlsCaFile;
}

std::string LinkProblemText(std::string_view server, const LinkProblem& problem,
                            std::string_view host, std::string_view caFile) {
    return Text(server, problem, host, caFile) +
           (LinkProblemFinal(problem) ? "; not trying again" : "; trying again");
}
