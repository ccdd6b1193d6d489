#pragma once

// The servers' addresses as the user writes them. Neither form carries a secret: a password or
// token in the address would show in every listing of the command line, so it is refused.

#include <string>
#include <string_view>

struct MqttTarget {
    bool bTls = false;
    std::string host;
    int port = 1883;
    std::string prefix = "kelo"; // topics <prefix>/reading, <prefix>/last, <prefix>/status
};

// mqtt://host[:port][/prefix] or mqtts://... (the scheme in any case); 1883 and 8883 are the
// default ports. The host keeps its case and the prefix is taken as written ('%' is a topic's
// own character, not an escape). False with a reason that does not repeat the address.
bool ParseMqttUrl(const std::string& url, MqttTarget& out, std::string& error);

// The one rule for a topic prefix: UTF-8 levels split by '/', none empty, no blank or control
// character, no wildcard ('+', '#') nor '?' (an address's query), and no '$' at the start,
// which brokers keep for themselves ("$SYS/...") and where they drop a client's messages.
bool CheckTopicPrefix(std::string_view prefix, std::string& error);

struct InfluxTarget {
    bool bV2 = false;
    std::string writeUrl; // the whole write address, query included
    std::string place;    // "host:port, database NAME" or "host:port, bucket B of O"
};

// http(s)://host[:port][/path]/?db=NAME[&rp=POLICY] for InfluxDB 1.x, or
// ...?org=ORG&bucket=BUCKET for 2.x.
bool ParseInfluxUrl(const std::string& url, InfluxTarget& out, std::string& error);
