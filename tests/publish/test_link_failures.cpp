// What the publishers say when a server cannot be used, against real servers: mosquitto plain
// and with TLS (a CA and certificates made here with openssl), influxd over HTTPS, and a
// server that is no broker at all.
#include "publish/influx_writer.h"
#include "publish/mqtt_publisher.h"
#include "tests/publish/sample_maker.h"
#include "tests/publish/servers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Messages are kept one by one, so that a test can tell a failure said once from one said again at
// each try. The lock covers messages that arrive while the test thread polls.
struct Said {
    std::mutex mutex;
    std::vector<std::string> lines;
    PublishMessageFn Fn() {
        return [this](const std::string& t) {
            std::lock_guard lock(mutex);
            lines.push_back(t);
        };
    }
    std::string All() {
        std::lock_guard lock(mutex);
        std::string out;
        for (const auto& l : lines)
            out += l + "\n";
        return out;
    }
    // Counts messages and not occurrences: one that holds the part twice counts once. The tests
    // wait for a count above 0 and later require exactly 1.
    int Count(const std::string& part) {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
            return l.find(part) != std::string::npos;
        }));
    }
};

// A server on a loopback port that is no broker: it answers whatever comes with an HTTP error
// and closes, as a web server given the wrong port would.
class NotABroker {
public:
    NotABroker() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so the port is 0 and bind picks a free one. getsockname then writes the chosen
        // port back into the same struct.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        // If a step fails, the port stays 0, which the test checks before it uses the server.
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&a), size) == 0 && ::listen(m_fd, 4) == 0 &&
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &size) == 0)
            m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                const int c = ::accept(m_fd, nullptr, nullptr);
                if (c < 0)
                    return;
                char in[256];
                // The client's bytes are read before answering, because closing a socket with
                // unread input can reset the connection and lose the answer. One client is served
                // at a time.
                if (::read(c, in, sizeof in) > 0) {
                    const char answer[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
                    // The size less one leaves out the terminating zero of the string.
                    if (::write(c, answer, sizeof answer - 1) < 0) {
                        // The client went first: nothing to tell it.
                    }
                }
                ::close(c);
            }
        });
    }
    ~NotABroker() {
        ::shutdown(m_fd, SHUT_RDWR);
        // The shutdown before this makes the blocked accept fail, which ends the thread's loop.
        // The descriptor is closed only after the join, so its number cannot be reused while the
        // thread still works with it.
        m_thread.join();
        ::close(m_fd);
    }
    int Port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
    std::thread m_thread;
};

// The certificates are made once and shared by the tests of this suite. If openssl fails, the
// pointer is null; the TLS and HTTPS tests assert on it, and the plain broker test runs without
// it.
class LinkFailures : public testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates = new TestCertificates;
        if (!certificates->Make()) {
            delete certificates;
            certificates = nullptr;
        }
    }
    static void TearDownTestSuite() {
        delete certificates;
        certificates = nullptr;
    }
    static TestCertificates* certificates;
};
TestCertificates* LinkFailures::certificates = nullptr;

// With TLS on, an empty caFile means the system's CA store. The reconnect limit of one second
// keeps the tries close together, so they fit into the waits of the tests.
MqttOptions Mqtt(const std::string& host, int port, bool tls, const std::string& caFile) {
    MqttOptions o;
    o.target.bTls = tls;
    o.target.host = host;
    o.target.port = port;
    o.target.prefix = "fail";
    o.caFile = caFile;
    o.reconnectMaxSeconds = 1;
    return o;
}

TEST_F(LinkFailures, TlsBrokerSaysWhyOnceAndATrustedOneTakesTheReadings) {
    ASSERT_NE(certificates, nullptr) << "openssl did not make the certificates";
    const TestCertificates& c = *certificates;
    // Both certificates are signed by the same CA, but only the first is for localhost, the host
    // that the publisher is given in each case below.
    MosquittoServer right, elsewhere;
    right.UseTls(c.Path("server.pem"), c.Path("server.key"));
    elsewhere.UseTls(c.Path("elsewhere.pem"), c.Path("elsewhere.key"));
    ASSERT_TRUE(right.Start());
    ASSERT_TRUE(elsewhere.Start());
    const std::string missing = c.Path("none.pem");
    struct Case {
        int port;
        std::string caFile;
        std::string said; // empty: it connects
        PublishState state;
    };
    // Each failing row departs from the first in one thing: another CA, no CA file, a broker whose
    // name does not match, a CA file that does not exist, and a readable one that holds a key
    // instead of a certificate. The publisher goes on trying when the handshake is refused, but an
    // unusable CA file puts it in the Failed state.
    const Case cases[] = {
        {right.Port(), c.Path("ca.pem"), "", PublishState::Connected},
        {right.Port(), c.Path("other-ca.pem"),
         "its certificate is not trusted by the CA file " + c.Path("other-ca.pem"),
         PublishState::Trying},
        {right.Port(), "", "its certificate is not trusted by the system's CA store",
         PublishState::Trying},
        {elsewhere.Port(), c.Path("ca.pem"), "its certificate is not for the name localhost",
         PublishState::Trying},
        {right.Port(), missing,
         "the CA file " + missing + " cannot be read (No such file or directory)",
         PublishState::Failed},
        {right.Port(), c.Path("server.key"),
         "the CA file " + c.Path("server.key") + " cannot be read (it holds no certificate)",
         PublishState::Failed},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.caFile + " " + k.said);
        Said said;
        CMqttPublisher publisher(Mqtt("localhost", k.port, true, k.caFile), said.Fn());
        // Offered without waiting for a connection, so in the first case the reading has to be
        // held until the broker is reached.
        publisher.Offer(DcvSample("1.234", 1767225600000LL).sample(), "d");
        if (k.said.empty()) {
            ASSERT_TRUE(WaitUntil([&] { return publisher.Delivered() == 1; }, 10s)) << said.All();
            EXPECT_TRUE(publisher.Status().lastError.empty());
        } else {
            // Waits for the reason alone, then checks that the message also names the step and the
            // broker. The CA file failures carry the same TLS handshake opening.
            ASSERT_TRUE(WaitUntil([&] { return said.Count(k.said) > 0; }, 10s)) << said.All();
            EXPECT_NE(said.All().find("mqtt: TLS handshake with the broker localhost:"),
                      std::string::npos)
                << said.All();
            EXPECT_NE(publisher.Status().lastError.find(k.said), std::string::npos);
        }
        EXPECT_EQ(publisher.Status().state, k.state);
        EXPECT_EQ(publisher.Status().peer, "the broker localhost:" + std::to_string(k.port));
        // No time is given for delivery: the good case has delivered already, and the others have
        // no usable broker.
        publisher.Stop(0);
        // A failure is said once however often it is tried.
        if (!k.said.empty()) {
            EXPECT_EQ(said.Count(k.said), 1) << said.All();
        }
    }
}

TEST_F(LinkFailures, PlainBrokerRefusedUnknownNameAndLoginEachSaidInTheirWords) {
    // Knows only bench with right-1. The last case logs in as bench with wrong-2, so the user is
    // right and the password is not.
    MosquittoServer guarded(false, {"bench:right-1"});
    ASSERT_TRUE(guarded.Start());
    struct Case {
        std::string host;
        int port;
        std::string user;
        std::string said;
    };
    const int nobody = FreeLoopbackPort();
    NotABroker web;
    ASSERT_NE(web.Port(), 0);
    // The rows stand for a port without a listener, a server that speaks HTTP, a name under
    // .invalid, which is reserved and does not resolve, and a refused login. The text in brackets
    // in the last row is libmosquitto's own, with its full stop.
    const Case cases[] = {
        {"127.0.0.1", nobody, "",
         "mqtt: cannot reach the broker 127.0.0.1:" + std::to_string(nobody) +
             ": connection refused; trying again"},
        {"127.0.0.1", web.Port(), "",
         "mqtt: cannot reach the broker 127.0.0.1:" + std::to_string(web.Port()) +
             " (it does not answer in MQTT); trying again"},
        {"localhost", nobody, "", "connection refused; trying again"},
        {"no-such-host.invalid", 1883, "",
         "mqtt: cannot reach the broker no-such-host.invalid:1883: the name "
         "no-such-host.invalid is not resolved"},
        {"127.0.0.1", guarded.Port(), "bench",
         "mqtt: the broker 127.0.0.1:" + std::to_string(guarded.Port()) +
             " refused the login (Connection Refused: not authorised.): check the user and "
             "password; trying again"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.said);
        Said said;
        MqttOptions o = Mqtt(k.host, k.port, false, "");
        o.user = k.user;
        // A password is set only together with a user, so the check that it is not repeated in the
        // messages has its weight in the login case.
        o.password = k.user.empty() ? "" : "wrong-2";
        CMqttPublisher publisher(o, said.Fn());
        ASSERT_TRUE(WaitUntil([&] { return said.Count(k.said) > 0; }, 10s)) << said.All();
        EXPECT_EQ(publisher.Status().state, PublishState::Trying);
        // Offered after the failure is known: the reading is still accepted and queued, and after
        // Stop it is counted as undelivered.
        publisher.Offer(DcvSample("1.234", 1767225600000LL).sample(), "d");
        EXPECT_EQ(publisher.Status().queued, 1u);
        publisher.Stop(5000); // no broker to wait for: at once
        EXPECT_EQ(publisher.Undelivered(), 1u);
        EXPECT_EQ(said.Count(k.said), 1) << said.All();
        EXPECT_EQ(said.All().find("wrong-2"), std::string::npos);
    }
}

TEST_F(LinkFailures, InfluxOverHttpsSaysWhyTheCertificateIsRefused) {
    ASSERT_NE(certificates, nullptr) << "openssl did not make the certificates";
    const TestCertificates& c = *certificates;
    InfluxServer right;
    right.UseTls(c.Path("server.pem"), c.Path("server.key"));
    ASSERT_TRUE(right.Start());
    const int nobody = FreeLoopbackPort();
    struct Case {
        std::string url;
        std::string said;
    };
    // The writer is given no CA file, so the test's CA is unknown to it and the handshake fails on
    // trust, not on the name. The messages name the database as well as the server. The last row
    // compares only the part about the name.
    const Case cases[] = {
        {"https://localhost:" + std::to_string(right.Port()) + "/?db=x",
         "influx: TLS handshake with InfluxDB at localhost:" + std::to_string(right.Port()) +
             ", database x failed: its certificate is not trusted by the system's CA store; "
             "trying again"},
        {"http://127.0.0.1:" + std::to_string(nobody) + "/?db=x",
         "influx: cannot reach InfluxDB at 127.0.0.1:" + std::to_string(nobody) +
             ", database x: connection refused; trying again"},
        {"http://no-such-host.invalid:8086/?db=x", "the name no-such-host.invalid is not resolved"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.url);
        Said said;
        InfluxOptions o;
        std::string error;
        ASSERT_TRUE(ParseInfluxUrl(k.url, o.target, error)) << error;
        o.retryMaxMs = 1000;
        // A single point does not fill a batch, so this short timer is what sends it and brings
        // out the failure.
        o.batchMs = 100;
        CInfluxWriter writer(o, said.Fn());
        writer.Offer(DcvSample("1.234", 1767225600000LL).sample(), "d");
        ASSERT_TRUE(WaitUntil([&] { return said.Count(k.said) > 0; }, 15s)) << said.All();
        EXPECT_EQ(writer.Status().state, PublishState::Trying);
        // The batch that failed is still held: one point queued now, and the same one undelivered
        // after Stop.
        EXPECT_EQ(writer.Status().queued, 1u);
        writer.Stop(5000);
        EXPECT_EQ(writer.Undelivered(), 1u);
        EXPECT_EQ(said.Count(k.said), 1) << said.All();
    }
}

} // namespace
