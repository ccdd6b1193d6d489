#include "publish/publish_url.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace {

bool ParsePort(std::string_view text, int& port) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    return ec == std::errc() && end == text.data() + text.size() && port >= 1 && port <= 65535;
}

// A name as one query value: '&', '=' and '+' in it stay part of it.
QString Encoded(const QString& value) {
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

bool StartsWithNoCase(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           std::equal(start.begin(), start.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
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
    std::string_view rest(url);
    out = MqttTarget();
    if (StartsWithNoCase(rest, "mqtts://")) {
        out.bTls = true;
        out.port = 8883;
        rest.remove_prefix(8);
    } else if (StartsWithNoCase(rest, "mqtt://")) {
        rest.remove_prefix(7);
    } else {
        error = "the broker address starts with mqtt:// or mqtts://";
        return false;
    }
    if (HasBlankOrControl(rest)) {
        error = "the broker address cannot hold blanks or control characters";
        return false;
    }
    const std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    std::string_view path = slash == std::string_view::npos ? "" : rest.substr(slash + 1);
    if (authority.find('@') != std::string_view::npos) {
        error = "the broker address cannot hold a user or password (they would show in the "
                "process list): use the user and password options";
        return false;
    }
    if (rest.find_first_of("?#") != std::string_view::npos) {
        error = "the broker address takes no query or fragment";
        return false;
    }
    std::string_view portText;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            error = "the broker's IPv6 address lacks its ']'";
            return false;
        }
        out.host = std::string(authority.substr(1, close - 1));
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                error = "the broker address has text after its host";
                return false;
            }
            portText = after.substr(1);
        }
    } else {
        const std::size_t colon = authority.rfind(':');
        out.host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos)
            portText = authority.substr(colon + 1);
        if (colon != std::string_view::npos && portText.empty()) {
            error = "the broker's port is missing after ':'";
            return false;
        }
    }
    if (out.host.empty()) {
        error = "the broker address names no host";
        return false;
    }
    if (!HostOk(out.host, authority.starts_with('['))) {
        error = "the broker's host name holds a character no host name has";
        return false;
    }
    if (!portText.empty() && !ParsePort(portText, out.port)) {
        error = "the broker's port is a number 1 to 65535";
        return false;
    }
    if (path.empty())
        return true;
    // One '/' after the prefix reads as a folder's: "mqtt://broker/lab/".
    path.remove_suffix(path.ends_with('/') ? 1 : 0);
    if (!CheckTopicPrefix(path, error))
        return false;
    out.prefix = std::string(path);
    return true;
}

bool ParseInfluxUrl(const std::string& url, InfluxTarget& out, std::string& error) {
    out = InfluxTarget();
    if (HasBlankOrControl(url)) {
        error = "the InfluxDB address cannot hold blanks or control characters (write a blank "
                "in a name as %20)";
        return false;
    }
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != "http" && u.scheme() != "https") || u.host().isEmpty()) {
        error = "the InfluxDB address is http://host:port/?db=NAME or "
                "http://host:port/?org=ORG&bucket=BUCKET (https:// for TLS)";
        return false;
    }
    if (!u.userInfo().isEmpty()) {
        error = "the InfluxDB address cannot hold a user or password (they would show in the "
                "process list): use the token, user and password options";
        return false;
    }
    const QUrlQuery query(u);
    for (const char* secret : {"p", "u", "token", "password"}) {
        if (query.hasQueryItem(secret)) {
            error = std::string("the InfluxDB address cannot hold '") + secret +
                    "=' (it would show in the process list): use the token, user and password "
                    "options";
            return false;
        }
    }
    const QString db = query.queryItemValue("db", QUrl::FullyDecoded);
    const QString org = query.queryItemValue("org", QUrl::FullyDecoded);
    const QString bucket = query.queryItemValue("bucket", QUrl::FullyDecoded);
    const QString rp = query.queryItemValue("rp", QUrl::FullyDecoded);
    if (db.isEmpty() == (org.isEmpty() && bucket.isEmpty()) ||
        (org.isEmpty() != bucket.isEmpty())) {
        error = "the InfluxDB address names either a database (?db=NAME, InfluxDB 1.x) or an "
                "organisation and a bucket (?org=ORG&bucket=BUCKET, InfluxDB 2.x)";
        return false;
    }
    QUrl write(u);
    QString path = u.path();
    while (path.endsWith('/'))
        path.chop(1);
    QUrlQuery writeQuery;
    out.bV2 = db.isEmpty();
    if (out.bV2) {
        path += "/api/v2/write";
        writeQuery.addQueryItem("org", Encoded(org));
        writeQuery.addQueryItem("bucket", Encoded(bucket));
    } else {
        path += "/write";
        writeQuery.addQueryItem("db", Encoded(db));
        if (!rp.isEmpty())
            writeQuery.addQueryItem("rp", Encoded(rp));
    }
    writeQuery.addQueryItem("precision", "ns");
    write.setPath(path);
    write.setQuery(writeQuery);
    write.setFragment(QString());
    out.writeUrl = write.toString(QUrl::FullyEncoded).toStdString();
    const int port = u.port(u.scheme() == "https" ? 443 : 80);
    out.place = (u.host() + ":" + QString::number(port)).toStdString() +
                (out.bV2 ? ", bucket " + bucket.toStdString() + " of " + org.toStdString()
                         : ", database " + db.toStdString());
    return true;
}
