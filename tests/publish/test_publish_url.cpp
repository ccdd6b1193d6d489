// The servers' addresses as users write them, and the secrets they must not hold.
#include "publish/publish_url.h"
#include "publish/secret_file.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

TEST(MqttUrl, HostsPortsPrefixesAndTls) {
    struct Case {
        const char* url;
        bool tls;
        const char* host;
        int port;
        const char* prefix;
    };
    const Case cases[] = {
        {"mqtt://broker", false, "broker", 1883, "kelo"},
        {"mqtt://127.0.0.1:1884/lab/bench3", false, "127.0.0.1", 1884, "lab/bench3"},
        {"mqtts://broker.lab/bench3/", true, "broker.lab", 8883, "bench3"},
        {"mqtts://broker.lab:443", true, "broker.lab", 443, "kelo"},
        {"mqtt://[::1]:1999/x", false, "::1", 1999, "x"},
        {"MQTTS://Broker.lab/a/b", true, "Broker.lab", 8883, "a/b"},
        {"Mqtt://broker/", false, "broker", 1883, "kelo"},
        {"mqtt://broker/lab/$x/y", false, "broker", 1883, "lab/$x/y"},
        {"mqtt://my_host-1.lab:1/a-b.c_d", false, "my_host-1.lab", 1, "a-b.c_d"},
        {"mqtt://h/Messpl\xc3\xa4tze/\xe2\x84\x83", false, "h", 1883,
         "Messpl\xc3\xa4tze/\xe2\x84\x83"},
        {"MQTT://host", false, "host", 1883, "kelo"},
        {"mqtt://HOST:0001/Lab", false, "HOST", 1, "Lab"},
        {"mqtt://[fe80::1%eth0]:1884/x", false, "fe80::1%eth0", 1884, "x"},
        // A topic is not percent-encoded: what is written is the topic.
        {"mqtt://h/50%25/a%zz", false, "h", 1883, "50%25/a%zz"},
        {"mqtt://h/a\"<>\\^`{|}[]@:b", false, "h", 1883, "a\"<>\\^`{|}[]@:b"},
    };
    for (const Case& c : cases) {
        MqttTarget t;
        std::string error;
        ASSERT_TRUE(ParseMqttUrl(c.url, t, error)) << c.url << ": " << error;
        EXPECT_EQ(t.bTls, c.tls) << c.url;
        EXPECT_EQ(t.host, c.host) << c.url;
        EXPECT_EQ(t.port, c.port) << c.url;
        EXPECT_EQ(t.prefix, c.prefix) << c.url;
    }
}

TEST(MqttUrl, RefusalsNeverRepeatTheSecret) {
    const char* bad[] = {"broker",
                         "http://broker",
                         "mqtt://",
                         "mqtt://:1883",
                         "mqtt://broker:0",
                         "mqtt://broker:70000",
                         "mqtt://broker:",
                         "mqtt://broker/a/+/b",
                         "mqtt://broker/#",
                         "mqtt://b/a//c",
                         "mqtt://h:1883//lead",
                         "mqtt://h/a//",
                         "mqtt://h//",
                         "mqtt://h/$SYS/x",
                         "mqtt://h/$share",
                         "mqtt://ho st/x",
                         "mqtt:// host/x",
                         "MQTT://host /x",
                         "mqtt://host/x ",
                         "mqtt://host/a b",
                         "mqtt://host/a\tb",
                         "mqtt://ho\x01st/x",
                         "mqtt://host/a\x7f",
                         "mqtt://host\n/x",
                         "mqtt://ho;st/x",
                         "mqtt://h\xc3\xa9/x",
                         "mqtts :/h",
                         "mqtp://h",
                         "mqtt://[broker]/x",
                         "mqtt://h/a?b",
                         "mqtt://h/a\xff",
                         "mqtt://h/a\xc3",
                         "mqtt://h/\xed\xa0\x80",
                         "mqtt://broker/x?retain",
                         "mqtt://[::1",
                         "mqtt://bob:hunter2@broker/x",
                         "mqtt://bob:hunter2@[broker]/x",
                         "mqtt://@broker/x",
                         "mqtt:/broker/x",
                         "mqtt:broker",
                         "mqtt://broker?x",
                         "mqtt://broker#x",
                         "mqtt://[::1]:/x",
                         "mqtt://[::1]x/y",
                         "mqtt://[zz:yy]/x",
                         "mqtt://[v1.x]/y",
                         "mqtt://h:1:2/x",
                         "mqtt://h:+1/x",
                         "mqtt://h%41/x",
                         "mqtt://-h/x",
                         "mqtt://h..x/y"};
    for (const char* url : bad) {
        MqttTarget t;
        std::string error;
        EXPECT_FALSE(ParseMqttUrl(url, t, error)) << url;
        EXPECT_FALSE(error.empty()) << url;
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    }
}

// What a URL reads as its query or fragment is the topic rule's to refuse, with its words.
TEST(MqttUrl, QueryOrFragmentInThePrefixMeetsTheTopicRule) {
    std::string rule;
    ASSERT_FALSE(CheckTopicPrefix("a/#", rule));
    for (const char* url : {"mqtt://broker/#", "mqtt://broker/x?retain", "mqtt://h/a#b",
                            "mqtt://h/?", "mqtt://h/a/+"}) {
        MqttTarget t;
        std::string error;
        EXPECT_FALSE(ParseMqttUrl(url, t, error)) << url;
        EXPECT_EQ(error, rule) << url;
    }
}

TEST(InfluxUrl, VersionOneAndTwoWriteAddresses) {
    struct Case {
        const char* url;
        bool v2;
        const char* write;
    };
    const Case cases[] = {
        {"http://db:8086/?db=lab", false, "http://db:8086/write?db=lab&precision=ns"},
        {"http://db:8086?db=lab&rp=week", false,
         "http://db:8086/write?db=lab&rp=week&precision=ns"},
        {"https://db.lab/influx/?db=a%26b", false,
         "https://db.lab/influx/write?db=a%26b&precision=ns"},
        {"http://db:8086/?org=my%20org&bucket=bench", true,
         "http://db:8086/api/v2/write?org=my%20org&bucket=bench&precision=ns"},
        {"HTTP://DB:8086/?db=lab", false, "http://db:8086/write?db=lab&precision=ns"},
    };
    for (const Case& c : cases) {
        InfluxTarget t;
        std::string error;
        ASSERT_TRUE(ParseInfluxUrl(c.url, t, error)) << c.url << ": " << error;
        EXPECT_EQ(t.bV2, c.v2) << c.url;
        EXPECT_EQ(t.writeUrl, c.write) << c.url;
    }
}

TEST(InfluxUrl, RefusalsNeverRepeatTheSecret) {
    const char* bad[] = {"db:8086/?db=lab",
                         "http://d b:8086/?db=lab",
                         "http://db:8086/?db=my lab",
                         "http://db:8086/?db=a\tb",
                         "http://db\x01:8086/?db=lab",
                         "http://db:8086/?db=lab\n",
                         "ftp://db/?db=lab",
                         "http:///?db=lab",
                         "http://db:8086/",
                         "http://db:8086/?org=o",
                         "http://db:8086/?db=lab&org=o&bucket=b",
                         "http://u:hunter2@db:8086/?db=lab",
                         "http://@db:8086/?db=lab",
                         "http://db:8086/?db=lab&u=me&p=hunter2",
                         "http://db:8086/?org=o&bucket=b&token=hunter2"};
    for (const char* url : bad) {
        InfluxTarget t;
        std::string error;
        EXPECT_FALSE(ParseInfluxUrl(url, t, error)) << url;
        EXPECT_FALSE(error.empty()) << url;
        EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
    }
}

TEST(SecretFile, OneLineReadAndTheFileModeChecked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const char* name, const std::string& text, mode_t mode) {
        const std::string path = dir.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary) << text;
        chmod(path.c_str(), mode);
        return path;
    };
    std::string secret, error, warning;
    ASSERT_TRUE(ReadSecretFile(write("a", "s3cret\n", 0600), secret, error, warning)) << error;
    EXPECT_EQ(secret, "s3cret");
    EXPECT_TRUE(warning.empty());
    ASSERT_TRUE(ReadSecretFile(write("b", "with blank \r\n", 0644), secret, error, warning));
    EXPECT_EQ(secret, "with blank ");
    EXPECT_NE(warning.find("chmod 600"), std::string::npos);
    for (const std::string& text :
         {std::string(), std::string("\n"), std::string("a\nb\n"), std::string(5000, 'x')}) {
        EXPECT_FALSE(ReadSecretFile(write("c", text, 0600), secret, error, warning)) << text;
        EXPECT_TRUE(secret.empty());
        EXPECT_EQ(error.find("xxxx"), std::string::npos);
    }
    EXPECT_FALSE(ReadSecretFile(dir.filePath("none").toStdString(), secret, error, warning));
    EXPECT_NE(error.find("none"), std::string::npos);
    EXPECT_FALSE(ReadSecretFile(dir.path().toStdString(), secret, error, warning));
}

} // namespace
