/*
 * Sends one POST at a time over a kept connection and gathers the answer across several polls.
 * Post builds the whole request in m_request and Send writes it; the caller then repeats
 * TakeAnswer, which adds the waiting bytes to m_received and has Parse look at them from the start
 * each time. A non-empty m_request marks a request as out, so each path that ends one empties it.
 */
#include "publish/http_link.h"

#include "platform/blank_text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

std::string Lower(std::string_view s) {
    std::string out(s);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char above 127 may be.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// lowerName must already be lower case, as only the header's side is folded. The first match wins,
// and a missing header looks the same as an empty one.
std::string HeaderValue(std::string_view head, std::string_view lowerName) {
    for (std::size_t at = 0; at < head.size();) {
        std::size_t eol = head.find('\n', at);
        if (eol == std::string_view::npos)
            eol = head.size();
        const std::string_view line = head.substr(at, eol - at);
        at = eol + 1;
        const std::size_t colon = line.find(':');
        if (colon != std::string_view::npos && colon > 0 &&
            Lower(Trim(line.substr(0, colon))) == lowerName)
            return std::string(Trim(line.substr(colon + 1)));
    }
    return {};
}

// A chunked body, decoded; false while it is not all there.
bool Unchunk(std::string_view raw, std::string& body) {
    // Each poll decodes again from the first chunk, so what an earlier try left must go. For
    // "5\r\nhello\r\n0\r\n\r\n" eol is 1, "hello" is taken from 3, and the next size line starts
    // at 1 + 2 + 5 + 2 = 10.
    body.clear();
    std::size_t at = 0;
    for (;;) {
        const std::size_t eol = raw.find("\r\n", at);
        if (eol == std::string_view::npos)
            return false;
        const std::string size_text(raw.substr(at, eol - at));
        char* end = nullptr;
        // Parsing stops at the first character that is not a hex digit, so an extension after the
        // size is passed over: "1a;x" gives 26.
        const long long size = std::strtoll(size_text.c_str(), &end, 16);
        if (end == size_text.c_str() || size < 0)
            return true; // not chunked after all: what came is the answer
        if (size == 0)
            return raw.find("\r\n", eol + 2) != std::string_view::npos;
        const auto n = static_cast<std::size_t>(size);
        if (raw.size() < eol + 2 + n + 2)
            return false;
        body.append(raw.substr(eol + 2, n));
        at = eol + 2 + n + 2;
    }
}

} // namespace

bool CHttpLink::Post(std::string_view target, std::string_view headers, std::string_view body,
                     int timeoutMs, const std::function<bool()>& cancelled, Answer& answer) {
    const std::string& h = m_server.host;
    // An IPv6 address goes in brackets, "::1" as "[::1]", to keep its colons apart from the one
    // before the port.
    const std::string host = h.find(':') != std::string::npos ? "[" + h + "]" : h;
    m_request.clear();
    m_request.append("POST ").append(target).append(" HTTP/1.1\r\nHost: ").append(host);
    // Content-Length follows the caller's headers directly, so each of them must end with its own
    // CRLF.
    m_request.append(":").append(std::to_string(m_server.port)).append("\r\n").append(headers);
    m_request.append("Content-Length: ").append(std::to_string(body.size())).append("\r\n\r\n");
    m_request.append(body);
    return Send(timeoutMs, cancelled, answer);
}

bool CHttpLink::Send(int timeoutMs, const std::function<bool()>& cancelled, Answer& answer) {
    m_received.clear();
    m_bReused = m_link.IsOpen();
    // An answer left over, or a close, from the server since the last request: start afresh.
    if (m_bReused && !m_link.ReadWaiting(m_received)) {
        m_link.Close();
        m_bReused = false;
    }
    // Bytes picked up by the check above belong to no current request and must not reach Parse.
    m_received.clear();
    if (!m_link.IsOpen() && !m_link.Open(m_server, timeoutMs, cancelled, answer.problem)) {
        // With m_request empty Busy() turns false, and no answer is awaited for a request that
        // never went.
        m_request.clear();
        return false;
    }
    if (m_link.Write(m_request, timeoutMs))
        return true;
    answer.problem = {LinkFailure::Other, m_link.Error()};
    Close();
    return false;
}

bool CHttpLink::TakeAnswer(Answer& answer) {
    if (m_request.empty())
        return false;
    const bool open = m_link.ReadWaiting(m_received);
    // Parse comes before the close is dealt with, since the last bytes and the close may arrive
    // together; a body without a length is even complete only by that close.
    if (Parse(answer, !open)) {
        if (!open || Lower(HeaderValue(m_received.substr(0, m_received.find("\r\n\r\n")),
                                       "connection")) == "close")
            m_link.Close();
        m_request.clear();
        m_received.clear();
        return true;
    }
    if (open)
        return false;
    // A kept connection may close just as a request goes out: once more on a new one.
    if (m_bReused && m_received.empty()) {
        m_link.Close();
        // Send finds the link closed and sets m_bReused to false, so a second close is reported
        // and not tried again. If Send fails, it has already put the problem in answer.
        if (Send(10000, nullptr, answer))
            return false;
    } else {
        answer.problem = {LinkFailure::Other, m_link.Error()};
    }
    // Parse may have set a status from a head whose body never came whole: 200 with Content-Length
    // 100, closed after 40 bytes, must still read as no answer.
    answer.status = 0;
    Close();
    return true;
}

// The answer, once it is whole; false while it is not.
bool CHttpLink::Parse(Answer& answer, bool ended) {
    const std::size_t end = m_received.find("\r\n\r\n");
    if (end == std::string::npos)
        return false;
    const std::string_view head = std::string_view(m_received).substr(0, end);
    const std::string_view statusLine = head.substr(0, head.find("\r\n"));
    const std::size_t space = statusLine.find(' ');
    answer.status = space == std::string_view::npos
                        ? 0
                        : std::atoi(std::string(statusLine.substr(space + 1)).c_str());
    const std::string_view raw = std::string_view(m_received).substr(end + 4);
    const std::string length = HeaderValue(head, "content-length");
    // Chunked coding is looked at first and wins over a Content-Length sent with it.
    if (Lower(HeaderValue(head, "transfer-encoding")).find("chunked") != std::string::npos)
        return Unchunk(raw, answer.body);
    if (!length.empty()) {
        const auto n = static_cast<std::size_t>(std::strtoull(length.c_str(), nullptr, 10));
        if (raw.size() < n)
            return false;
        answer.body = std::string(raw.substr(0, n));
        return true;
    }
    // 204 and 304 carry no body, so they are whole with their head.
    if (answer.status != 204 && answer.status != 304 && !ended)
        return false; // the answer ends with the connection
    answer.body = std::string(raw);
    return true;
}

void CHttpLink::Close() {
    m_link.Close();
    m_request.clear();
    m_received.clear();
}
