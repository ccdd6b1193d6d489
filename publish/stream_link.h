#pragma once

// One TCP connection to a server, through TLS when asked, for a thread that polls it itself:
// no thread and no event loop of its own. What waits is read at once into the caller's buffer,
// and a write goes out whole in one call, so a batch costs a system call or two.

#include "publish/link_failure.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

struct ssl_ctx_st;
struct ssl_st;

struct StreamTarget {
    std::string host;
    int port = 0;
    bool bTls = false;
    std::string caFile; // TLS: a CA file instead of the system's store
    std::string peer;   // "the broker", for the words of a failure
};

// A write to a connection the server has closed raises SIGPIPE, which would end the program:
// the thread that drives links takes it as an error instead.
void BlockBrokenPipeSignal();

class CStreamLink {
public:
    CStreamLink() = default;
    ~CStreamLink();
    CStreamLink(const CStreamLink&) = delete;
    CStreamLink& operator=(const CStreamLink&) = delete;

    // Connects, and shakes hands when TLS is asked, within timeoutMs; cancelled is asked a few
    // times a second meanwhile. False, with the problem, when it failed or was cancelled.
    bool Open(const StreamTarget& target, int timeoutMs, const std::function<bool()>& cancelled,
              LinkProblem& problem);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    int Fd() const { return m_fd; }

    // Sends all of bytes, waiting at most timeoutMs for room; false when the connection failed.
    bool Write(std::string_view bytes, int timeoutMs);
    // Appends what waits without waiting; false when the server closed the connection or it
    // failed.
    bool ReadWaiting(std::string& into);
    // Waits until something can be read, the time is up or cancelled says so; false unless
    // something can.
    bool WaitReadable(std::chrono::steady_clock::time_point until,
                      const std::function<bool()>& cancelled);
    // Why the last Write or ReadWaiting failed.
    const std::string& Error() const { return m_error; }

private:
    bool Connect(const StreamTarget& target, int timeoutMs, const std::function<bool()>& cancelled,
                 LinkProblem& problem);
    bool Handshake(const StreamTarget& target, int timeoutMs,
                   const std::function<bool()>& cancelled, LinkProblem& problem);

    int m_fd = -1;
    ssl_ctx_st* m_ctx = nullptr;
    ssl_st* m_ssl = nullptr;
    std::string m_error;
};
