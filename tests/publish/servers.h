#pragma once

// The real servers the publishing tests talk to, started on the loopback interface on free
// ports in scratch folders, and stopped again: mosquitto and influxd (1.x).

#include <QByteArray>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct mosquitto;
class QThread;

// A port that nobody listens on at the moment of asking.
int FreeLoopbackPort();
// True once something accepts connections on 127.0.0.1:port, within the time given.
bool WaitForListener(int port, std::chrono::milliseconds within);

struct HttpAnswer {
    int status = 0; // 0: no answer
    QByteArray body;
};
// One blocking HTTP/1.0 request to 127.0.0.1:port.
HttpAnswer HttpRequest(int port, const std::string& method, const std::string& target,
                       const QByteArray& body = {}, const std::vector<std::string>& headers = {});

// A CA and certificates made with openssl for one test: server.pem for "localhost" and
// 127.0.0.1, signed by ca.pem; elsewhere.pem for another name, by the same CA; other-ca.pem
// a CA that signed neither.
class TestCertificates {
public:
    bool Make();
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }

private:
    bool Sign(const QString& name, const QString& subjectAltName);
    QTemporaryDir m_dir;
};

class MosquittoServer {
public:
    // persistent: sessions and their queued messages survive a restart, as on a real broker.
    // passwords: "user:password" lines; anonymous clients are then refused.
    explicit MosquittoServer(bool persistent = false, std::vector<std::string> passwords = {})
        : m_bPersistent(persistent), m_passwords(std::move(passwords)) {}
    ~MosquittoServer() { Stop(); }
    // Listens with TLS only, with this certificate and key.
    void UseTls(std::string cert, std::string key) {
        m_cert = std::move(cert);
        m_key = std::move(key);
    }
    // On the given port, or a free one; false when it does not come up.
    bool Start(int port = 0);
    void Stop();
    int Port() const { return m_port; }

private:
    std::string m_cert, m_key;
    bool m_bPersistent;
    std::vector<std::string> m_passwords;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

class InfluxServer {
public:
    ~InfluxServer() { Stop(); }
    // Answers HTTPS only, with this certificate and key.
    void UseTls(std::string cert, std::string key) {
        m_cert = std::move(cert);
        m_key = std::move(key);
    }
    bool Start(int port = 0);
    void Stop();
    int Port() const { return m_port; }
    // A statement through /query; the JSON answer.
    HttpAnswer Query(const std::string& statement, const std::string& db = {},
                     const std::string& epoch = {});

private:
    std::string m_cert, m_key;
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

struct MqttMessage {
    std::string topic;
    std::string payload;
    bool retained = false;
};

// A subscriber on the broker, collecting what arrives.
// Waits until pred holds, looking every 10 ms, or the time is up; returns pred's last answer.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds within);

class TestSubscriber {
public:
    // A client id makes the session persistent: what the broker queued for it while it was
    // away comes when it is back.
    TestSubscriber(int port, const std::string& topicFilter, const std::string& clientId = {});
    ~TestSubscriber();
    bool Subscribed() const;
    std::vector<MqttMessage> Messages() const;
    // Waits until pred holds for the messages so far, or the time is up; returns pred's last.
    bool WaitFor(const std::function<bool(const std::vector<MqttMessage>&)>& pred,
                 std::chrono::milliseconds within) const;

private:
    static void OnMessage(mosquitto*, void* self, const struct mosquitto_message* m);
    static void OnConnect(mosquitto*, void* self, int rc);
    static void OnSubscribe(mosquitto*, void* self, int, int, const int*);

    mosquitto* m_mosq = nullptr;
    std::string m_filter;
    mutable std::mutex m_mutex;
    std::vector<MqttMessage> m_messages;
    bool m_bSubscribed = false;
};

// A tiny HTTP server of the test's own on its own thread, standing in for an InfluxDB that the
// machine lacks (2.x) or for one that answers as the test wants.
struct HttpSeen {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers; // names in lower case
    QByteArray body;
    std::string Header(const std::string& lowerName) const;
};

class TinyHttpServer {
public:
    // answers: the status of each request in turn; 204 once they run out.
    explicit TinyHttpServer(std::vector<int> answers = {});
    ~TinyHttpServer();
    int Port() const { return m_port; }
    std::vector<HttpSeen> Seen() const;
    bool WaitForRequests(std::size_t n, std::chrono::milliseconds within) const;
    // Connections the clients opened so far.
    int Connections() const;
    // After every n-th answer the server closes the connection, as servers do with idle ones.
    void CloseEvery(int n) {
        std::lock_guard lock(m_mutex);
        m_nCloseEvery = n;
    }

private:
    friend class TinyHttpThread;
    QThread* m_thread = nullptr;
    int m_port = 0;
    mutable std::mutex m_mutex;
    int m_nConnections = 0;
    int m_nCloseEvery = 0;
    std::vector<int> m_answers;
    std::vector<HttpSeen> m_seen;
};
