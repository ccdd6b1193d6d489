#pragma once

// Why a server cannot be used, in the words both publishers say: the same in kelo-log and in
// the window, and each naming what the user can change.

#include <string>
#include <string_view>

enum class LinkFailure {
    Refused,         // nothing listens at that address and port
    NotResolved,     // the host name has no address
    LoginRefused,    // the server does not take the user and password or token
    TlsUntrusted,    // the certificate is not signed by a CA we trust
    TlsNameMismatch, // the certificate is for another name
    TlsCaFile,       // the CA file cannot be read or holds no certificate
    TlsOther,        // any other handshake failure
    Other,
};

struct LinkProblem {
    LinkFailure kind = LinkFailure::Other;
    std::string detail; // the system's or the library's words, may be empty
};

// server: "the broker 127.0.0.1:1883" or "InfluxDB at db:8086"; host: the name the user gave;
// caFile: empty when the system's CA store is used. Retried failures end in "; trying again".
std::string LinkProblemText(std::string_view server, const LinkProblem& problem,
                            std::string_view host, std::string_view caFile);

// A failure the next try cannot mend (the CA file): the publisher gives up.
bool LinkProblemFinal(const LinkProblem& problem);
