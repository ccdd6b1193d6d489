#pragma once

// One HTTP/1.1 connection kept open between requests, one request at a time, for a thread that
// polls it itself (the InfluxDB writer's). A request goes out in one write; its answer is read
// as it waits, a read or two, whenever the caller looks.

#include "publish/link_failure.h"
#include "publish/stream_link.h"

#include <functional>
#include <string>
#include <string_view>

class CHttpLink {
public:
    struct Answer {
        int status = 0; // 0: no answer, see problem
        std::string body;
        LinkProblem problem;
    };

    explicit CHttpLink(StreamTarget server) : m_server(std::move(server)) {}

    // Sends one POST, connecting first when no connection is kept; false, with the problem in
    // answer, when it could not go.
    bool Post(std::string_view target, std::string_view headers, std::string_view body,
              int timeoutMs, const std::function<bool()>& cancelled, Answer& answer);
    // True once the answer to the request out is whole, or the connection failed (then
    // answer.status is 0); false while it is still coming.
    bool TakeAnswer(Answer& answer);
    bool WaitReadable(std::chrono::steady_clock::time_point until,
                      const std::function<bool()>& cancelled) {
        return m_link.WaitReadable(until, cancelled);
    }
    bool Busy() const { return !m_request.empty(); }
    int Fd() const { return m_link.Fd(); }
    void Close();

private:
    bool Send(int timeoutMs, const std::function<bool()>& cancelled, Answer& answer);
    bool Parse(Answer& answer, bool ended);

    StreamTarget m_server;
    CStreamLink m_link;
    std::string m_request; // out and not answered yet
    std::string m_received;
    bool m_bReused = false; // the request went out on a connection kept from before
};
