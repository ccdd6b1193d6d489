/*
 * Opens, reads and writes one non-blocking TCP connection, with OpenSSL on top when the target
 * asks for it. Open closes what was there, lets Connect try the resolved addresses and then lets
 * Handshake check the server's certificate; both describe a failure in a LinkProblem. Write and
 * ReadWaiting work on m_ssl or the bare socket and leave their reason in m_error, which outlives
 * Close until the next Open. Waits for the socket go through WaitReady against a fixed deadline,
 * so retries do not extend them. There is no lock: calls on one object must not overlap.
 */
#include "publish/stream_link.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSliceMs = 50; // how often a wait looks whether it is cancelled

int MsLeft(Clock::time_point until) {
    // Rounded up, so that 0.3 ms left gives 1, and 0 means the deadline has passed.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
    return ms < 0 ? 0 : static_cast<int>(ms);
}

// Waits for the socket in short slices until it is ready, the time is up or it is cancelled.
bool WaitReady(int fd, short events, Clock::time_point until,
               const std::function<bool()>& cancelled) {
    for (;;) {
        if (cancelled && cancelled())
            return false;
        const int left = MsLeft(until);
        pollfd p{fd, events, 0};
        // With 120 ms left the polls last up to 50, 50 and 20 ms, then one of 0 ms gives the
        // socket a last chance.
        const int n = ::poll(&p, 1, std::min(left, kSliceMs));
        // poll also returns above 0 for an error or a hang-up; the caller's next call on the
        // socket brings that out.
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
        if (left == 0)
            return false;
    }
}

bool IsAddress(const std::string& host) {
    // Takes bare literals only: "::1" counts, "[::1]" does not. in6_addr is the larger of the two
    // forms, so it has room for either.
    in6_addr a{};
    return ::inet_pton(AF_INET, host.c_str(), &a) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), &a) == 1;
}

std::string Seconds(int ms) {
    // Rounds up, so 3800 ms reads as 4 s and 1 ms as 1 s, not 0 s.
    return std::to_string((ms + 999) / 1000) + " s";
}

// Why a certificate was refused; a name is worth checking only on a trusted one, and OpenSSL
// says the chain's fault first.
LinkProblem VerifyProblem(long result) {
    switch (result) {
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
        return {LinkFailure::TlsNameMismatch, {}};
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED:
        return {LinkFailure::TlsUntrusted, {}};
    default:
        return {LinkFailure::TlsOther, X509_verify_cert_error_string(result)};
    }
}

// A handshake that failed on a trusted certificate, or before one came.
LinkProblem HandshakeProblem(int sslError, unsigned long queued, const std::string& peer) {
    const int reason = queued ? ERR_GET_REASON(queued) : 0;
    // A server without TLS answers the greeting with bytes of its own, or closes at once.
    const bool noTls = reason == SSL_R_WRONG_VERSION_NUMBER ||
                       reason == SSL_R_PACKET_LENGTH_TOO_LONG ||
                       reason == SSL_R_UNEXPECTED_EOF_WHILE_READING ||
                       (sslError == SSL_ERROR_SYSCALL && queued == 0);
    if (noTls)
        return {LinkFailure::TlsOther, peer + " does not speak TLS on that port"};
    if (queued) {
        const char* why = ERR_reason_error_string(queued);
        return {LinkFailure::TlsOther, why ? why : "error " + std::to_string(reason)};
    }
    return {LinkFailure::TlsOther, std::strerror(errno)};
}

} // namespace

void BlockBrokenPipeSignal() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    // The mask belongs to the calling thread and is inherited by threads it starts later, so the
    // call has to come from the thread that drives links or before that one starts. TLS depends on
    // it, as SSL_write takes no MSG_NOSIGNAL.
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

CStreamLink::~CStreamLink() {
    Close();
}

void CStreamLink::Close() {
    // SSL_set_fd does not hand over the descriptor, so SSL_free leaves it open for the close
    // below. Resetting the members lets Close run again, as Open and the destructor do.
    if (m_ssl)
        SSL_free(m_ssl);
    if (m_ctx)
        SSL_CTX_free(m_ctx);
    m_ssl = nullptr;
    m_ctx = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool CStreamLink::Open(const StreamTarget& target, int timeoutMs,
                       const std::function<bool()>& cancelled, LinkProblem& problem) {
    Close();
    m_error.clear();
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    if (!Connect(target, timeoutMs, cancelled, problem))
        return false;
    // The handshake gets what Connect left: of 5000 ms with 1200 used, 3800 remain. The floor of 1
    // keeps the time positive when Connect used it all.
    if (target.bTls && !Handshake(target, std::max(MsLeft(until), 1), cancelled, problem)) {
        // Connect has already set m_fd, so without this IsOpen would be true for a link whose
        // handshake failed.
        Close();
        return false;
    }
    return true;
}

bool CStreamLink::Connect(const StreamTarget& target, int timeoutMs,
                          const std::function<bool()>& cancelled, LinkProblem& problem) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(target.port);
    if (const int rc = ::getaddrinfo(target.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        problem = {LinkFailure::NotResolved,
                   rc == EAI_SYSTEM ? std::strerror(errno) : gai_strerror(rc)};
        return false;
    }
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Set ahead for the break below and overwritten by an address that fails outright. It is not
    // cleared on success, so problem means something only after false. The one deadline serves the
    // whole list of addresses.
    problem = {LinkFailure::Other, "no answer within " + Seconds(timeoutMs)};
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int err = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (err == EINPROGRESS) {
            if (!WaitReady(fd, POLLOUT, until, cancelled)) {
                ::close(fd);
                break; // out of time, or cancelled
            }
            // POLLOUT comes for a failed connect too; SO_ERROR tells which it was.
            socklen_t size = sizeof err;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0)
                err = errno;
        }
        if (err == 0) {
            // A batch goes out in one write: nothing is gained by waiting to fill a segment.
            int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            m_fd = fd;
            break;
        }
        ::close(fd);
        problem = err == ECONNREFUSED ? LinkProblem{LinkFailure::Refused, {}}
                                      : LinkProblem{LinkFailure::Other, std::strerror(err)};
    }
    ::freeaddrinfo(found);
    return m_fd >= 0;
}

bool CStreamLink::Handshake(const StreamTarget& target, int timeoutMs,
                            const std::function<bool()>& cancelled, LinkProblem& problem) {
    // SSL_get_error looks at the thread's error queue, so an old entry could be taken for a
    // failure of this handshake.
    ERR_clear_error();
    m_ctx = SSL_CTX_new(TLS_client_method());
    if (!m_ctx) {
        problem = {LinkFailure::TlsOther, "cannot make a TLS context"};
        return false;
    }
    SSL_CTX_set_min_proto_version(m_ctx, TLS1_2_VERSION);
    SSL_CTX_set_verify(m_ctx, SSL_VERIFY_PEER, nullptr);
    const bool loaded =
        target.caFile.empty()
            ? SSL_CTX_set_default_verify_paths(m_ctx) == 1
            : SSL_CTX_load_verify_locations(m_ctx, target.caFile.c_str(), nullptr) == 1;
    if (!loaded) {
        problem = {LinkFailure::TlsCaFile, "it holds no certificate"};
        return false;
    }
    m_ssl = SSL_new(m_ctx);
    // Partial writes let SSL_write return after a record, and Write goes on from there. The other
    // mode lets a retry come from another address, as long as the bytes are the same.
    SSL_set_mode(m_ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_fd(m_ssl, m_fd);
    // An address is matched against the certificate's IP entries and is not sent as SNI, which
    // carries host names only.
    if (IsAddress(target.host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), target.host.c_str());
    } else {
        SSL_set_tlsext_host_name(m_ssl, target.host.c_str());
        SSL_set1_host(m_ssl, target.host.c_str());
    }
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int rc = SSL_connect(m_ssl);
        if (rc == 1)
            return true;
        const int e = SSL_get_error(m_ssl, rc);
        if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
            if (WaitReady(m_fd, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, until, cancelled))
                continue;
            problem = {LinkFailure::Other, "no answer within " + Seconds(timeoutMs)};
            return false;
        }
        // The verify result goes first, since the error queue shows a refused certificate only as
        // a general verify failure. It is also X509_V_OK when no certificate came, a case left to
        // HandshakeProblem.
        const long verified = SSL_get_verify_result(m_ssl);
        problem = verified != X509_V_OK ? VerifyProblem(verified)
                                        : HandshakeProblem(e, ERR_peek_last_error(), target.peer);
        ERR_clear_error();
        return false;
    }
}

bool CStreamLink::WaitReadable(std::chrono::steady_clock::time_point until,
                               const std::function<bool()>& cancelled) {
    return m_fd >= 0 && WaitReady(m_fd, POLLIN, until, cancelled);
}

bool CStreamLink::Write(std::string_view bytes, int timeoutMs) {
    if (m_fd < 0) {
        m_error = "not connected";
        return false;
    }
    // One deadline covers the whole write, and nothing cancels it. After false a part of bytes may
    // be out already, so sending the same batch again on this connection would repeat that part.
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!bytes.empty()) {
        short wait = POLLOUT;
        if (m_ssl) {
            const int n = SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size()));
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            const int e = SSL_get_error(m_ssl, n);
            if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) {
                m_error = e == SSL_ERROR_SYSCALL ? std::strerror(errno) : "TLS failed";
                ERR_clear_error();
                return false;
            }
            // TLS may have to read before it can write; waiting for POLLOUT then would return at
            // once and make the loop spin.
            wait = e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT;
        } else {
            const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                m_error = std::strerror(errno);
                return false;
            }
        }
        if (!WaitReady(m_fd, wait, until, nullptr)) {
            m_error = "the server takes nothing";
            return false;
        }
    }
    return true;
}

bool CStreamLink::ReadWaiting(std::string& into) {
    if (m_fd < 0) {
        m_error = "not connected";
        return false;
    }
    char chunk[16384];
    for (;;) {
        // Reads on until SSL_read wants more from the socket: decrypted bytes left inside m_ssl do
        // not make the socket readable, so WaitReadable would miss them.
        if (m_ssl) {
            const int n = SSL_read(m_ssl, chunk, sizeof chunk);
            if (n > 0) {
                into.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            const int e = SSL_get_error(m_ssl, n);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE)
                return true;
            // SSL_ERROR_ZERO_RETURN is the peer's TLS close notice. Bytes read before it are
            // already in into, where the caller finds them even after false.
            m_error =
                e == SSL_ERROR_ZERO_RETURN ? "the server closed the connection"
                : e == SSL_ERROR_SYSCALL
                    ? std::string(errno ? std::strerror(errno) : "the server closed the connection")
                    : "TLS failed";
            ERR_clear_error();
            return false;
        }
        const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            into.append(chunk, static_cast<std::size_t>(n));
            // A short read took all there was: no second call to hear so.
            if (static_cast<std::size_t>(n) < sizeof chunk)
                return true;
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return true;
        // recv gives 0 for an orderly close by the peer. The descriptor stays open on this side,
        // so IsOpen is true until Close.
        m_error = n == 0 ? "the server closed the connection" : std::strerror(errno);
        return false;
    }
}
