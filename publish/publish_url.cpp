#include "publish/publish_url.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace {

// The whole text must be the number: from_chars stops at the first character it cannot use, so
// "1883x" fails on end, while "-1" parses and fails on the range. With "70000" port is already
// overwritten when this returns false.
bool ParsePort(std::string_view text, int& port) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return ec == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

// A name as one query value: '&', '=' and '+' in it stay part of it.
QString Encoded(const QString& value) {
    // '%' is encoded too, so the text survives one decoding unchanged: "R&D" travels as "R%26D".
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

bool HasBlankOrControl(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

// A host name, an IPv4 address or (between brackets) an IPv6 one: letters, digits, '-', '.',
// '_' and, in IPv6, ':' and a zone after '%'.
bool HostOk(std::string_view host, bool bracketed) {
    if (bracketed && host.find(':') == std::string_view::npos)
        return false; // brackets hold an IPv6 address
    return !host.empty() && std::all_of(host.begin(), host.end(), [bracketed](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_' ||
               (bracketed && (c == ':' || c == '%'));
    });
}

// Brokers close the connection of a client that names a topic in broken UTF-8.
bool ValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t n = c < 0x80           ? 1
                              : (c >> 5) == 0x6  ? 2
                              : (c >> 4) == 0xE  ? 3
                              : (c >> 3) == 0x1E ? 4
                                                 : 0;
        if (n == 0 || i + n > text.size() || (n == 2 && c < 0xC2))
            return false;
        std::uint32_t code = n == 1 ? c : c & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            if ((d & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (d & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += n;
    }
    return true;
}

// Blanks and control characters would cut the address in a shell line or a settings line.
bool CheckPlain(std::string_view url, std::string_view what, std::string_view hint,
                std::string& error) {
    if (!HasBlankOrControl(url))
        return true;
    error = std::string(what) + " cannot hold blanks or control characters" + std::string(hint);
    return false;
}

// "@" alone counts too: whatever comes before it is meant as a user.
bool CheckNoUser(const QUrl& u, std::string_view what, std::string_view options,
                 std::string& error) {
    if (u.userInfo().isEmpty() && !u.authority(QUrl::FullyEncoded).contains('@'))
        return true;
    error = std::string(what) +
            " cannot hold a user or password (they would show in the process list): use the " +
            std::string(options) + " options";
    return false;
}

// The host as written and the port's digits. QUrl lowercases a host, and it ignores a ':' with
// no port after it, which reads as a port forgotten.
struct WrittenHost {
    std::string_view host;  // an IPv6 address without its brackets
    std::string_view after; // ":port" or nothing, else a fault
    bool bBracketed = false;
    bool bClosed = true; // the ']' of a bracketed host is there
};

WrittenHost SplitAuthority(std::string_view authority) {
    WrittenHost w;
    if (!authority.starts_with('[')) {
        const std::size_t colon = authority.rfind(':');
        w.host = authority.substr(0, colon);
        w.after = colon == authority.npos ? "" : authority.substr(colon);
        return w;
    }
    w.bBracketed = true;
    const std::size_t close = authority.find(']');
    w.bClosed = close != authority.npos;
    w.host = authority.substr(1, w.bClosed ? close - 1 : close);
    w.after = w.bClosed ? authority.substr(close + 1) : "";
    return w;
}

bool TakeBrokerHost(const QUrl& u, std::string_view authority, MqttTarget& out,
                    std::string& error) {
    const WrittenHost w = SplitAuthority(authority);
    const std::string_view port = w.after.substr(w.after.empty() ? 0 : 1);
    const char* fault = nullptr;
    if (!w.bClosed)
        fault = "the broker's IPv6 address lacks its ']'";
    else if (!w.after.empty() && w.after.front() != ':')
        fault = "the broker address has text after its host";
    else if (!w.after.empty() && port.empty())
        fault = "the broker's port is missing after ':'";
    else if (w.host.empty())
        fault = "the broker address names no host";
    else if (u.host().isEmpty() || !HostOk(w.host, w.bBracketed))
        fault = "the broker's host name holds a character no host name has";
    // Read here too: QUrl takes digits beyond an int's range as some port.
    else if (!port.empty() && (u.port() < 1 || !ParsePort(port, out.port)))
        fault = "the broker's port is a number 1 to 65535";
    if (fault != nullptr) {
        error = fault;
        return false;
    }
    out.host = std::string(w.host);
    return true;
}

// A topic is taken as written: QUrl would decode its '%' escapes and mend broken UTF-8, and a
// '?' or '#' in it meets the topic rule rather than going unseen as a query or fragment.
bool TakePrefix(std::string_view path, MqttTarget& out, std::string& error) {
    if (path.size() <= 1)
        return true;
    path.remove_prefix(1);
    // One '/' after the prefix reads as a folder's: "mqtt://broker/lab/".
    path.remove_suffix(path.ends_with('/') ? 1 : 0);
    if (!CheckTopicPrefix(path, error))
        return false;
    out.prefix = std::string(path);
    return true;
}

struct InfluxNames {
    QString db, rp, org, bucket;
};

InfluxNames ReadInfluxNames(const QUrlQuery& query) {
    InfluxNames n;
    n.db = query.queryItemValue("db", QUrl::FullyDecoded);
    n.rp = query.queryItemValue("rp", QUrl::FullyDecoded);
    n.org = query.queryItemValue("org", QUrl::FullyDecoded);
    n.bucket = query.queryItemValue("bucket", QUrl::FullyDecoded);
    return n;
}

// The address the points go to: the user's path, then 1.x's or 2.x's write endpoint.
std::string InfluxWriteUrl(QUrl write, const InfluxNames& names) {
    QString path = write.path();
    while (path.endsWith('/'))
        path.chop(1);
    QUrlQuery query;
    if (names.db.isEmpty()) {
        path += "/api/v2/write";
        query.addQueryItem("org", Encoded(names.org));
        query.addQueryItem("bucket", Encoded(names.bucket));
    } else {
        path += "/write";
        query.addQueryItem("db", Encoded(names.db));
        if (!names.rp.isEmpty())
            query.addQueryItem("rp", Encoded(names.rp));
    }
    query.addQueryItem("precision", "ns");
    write.setPath(path);
    write.setQuery(query);
    write.setFragment(QString());
    return write.toString(QUrl::FullyEncoded).toStdString();
}

} // namespace

bool CheckTopicPrefix(std::string_view prefix, std::string& error) {
    if (prefix.empty()) {
        error = "the topic prefix is empty";
        return false;
    }
    if (HasBlankOrControl(prefix)) {
        error = "the topic prefix cannot hold blanks or control characters";
        return false;
    }
    if (prefix.find_first_of("+#?") != std::string_view::npos) {
        error = "the topic prefix cannot hold '+', '#' or '?'";
        return false;
    }
    if (!ValidUtf8(prefix)) {
        error = "the topic prefix is not UTF-8 text";
        return false;
    }
    if (prefix.front() == '$') {
        error = "the topic prefix cannot start with '$' (brokers keep such topics to themselves)";
        return false;
    }
    if (prefix.front() == '/' || prefix.back() == '/' || prefix.find("//") != prefix.npos) {
        error = "the topic prefix cannot have an empty level (a '/' at its start or end, or two "
                "together)";
        return false;
    }
    return true;
}

bool ParseMqttUrl(const std::string& url, MqttTarget& out, std::string& error) {
    out = MqttTarget();
    // Tolerant: a topic may hold characters ('%', '"', '\\', ...) that a strict URL escapes.
    const QUrl u(QString::fromStdString(url), QUrl::TolerantMode);
    const QString scheme = u.scheme(); // lowercased by QUrl
    const std::size_t start = static_cast<std::size_t>(scheme.size()) + 3;
    if ((scheme != "mqtt" && scheme != "mqtts") || url.compare(start - 3, 3, "://") != 0) {
        error = "the broker address starts with mqtt:// or mqtts://";
        return false;
    }
    out.bTls = scheme == "mqtts";
    out.port = out.bTls ? 8883 : 1883;
    const char* what = "the broker address";
    if (!CheckPlain(url, what, "", error) || !CheckNoUser(u, what, "user and password", error))
        return false;
    std::string_view rest = std::string_view(url).substr(start);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    rest.remove_prefix(authority.size());
    if (!rest.empty() && rest.front() != '/') {
        error = "the broker address takes no query or fragment";
        return false;
    }
    if (!TakeBrokerHost(u, authority, out, error))
        return false;
    if (!u.isValid()) {
        error = "the broker address is mqtt://host[:port][/prefix] or mqtts://...";
        return false;
    }
    return TakePrefix(rest, out, error);
}

bool ParseInfluxUrl(const std::string& url, InfluxTarget& out, std::string& error) {
    out = InfluxTarget();
    const char* what = "the InfluxDB address";
    if (!CheckPlain(url, what, " (write a blank in a name as %20)", error))
        return false;
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != "http" && u.scheme() != "https") || u.host().isEmpty()) {
        error = "the InfluxDB address is http://host:port/?db=NAME or "
                "http://host:port/?org=ORG&bucket=BUCKET (https:// for TLS)";
        return false;
    }
    if (!CheckNoUser(u, what, "token, user and password", error))
        return false;
    const QUrlQuery query(u);
    for (const char* secret : {"p", "u", "token", "password"}) {
        if (query.hasQueryItem(secret)) {
            error = std::string("the InfluxDB address cannot hold '") + secret +
                    "=' (it would show in the process list): use the token, user and password "
                    "options";
            return false;
        }
    }
    const InfluxNames names = ReadInfluxNames(query);
    if (names.db.isEmpty() == (names.org.isEmpty() && names.bucket.isEmpty()) ||
        (names.org.isEmpty() != names.bucket.isEmpty())) {
        error = "the InfluxDB address names either a database (?db=NAME, InfluxDB 1.x) or an "
                "organisation and a bucket (?org=ORG&bucket=BUCKET, InfluxDB 2.x)";
        return false;
    }
    out.bV2 = names.db.isEmpty();
    out.writeUrl = InfluxWriteUrl(u, names);
    const int port = u.port(u.scheme() == "https" ? 443 : 80);
    out.place =
        (u.host() + ":" + QString::number(port)).toStdString() +
        (out.bV2 ? ", bucket " + names.bucket.toStdString() + " of " + names.org.toStdString()
                 : ", database " + names.db.toStdString());
    return true;
}
