/*
 * Starts the servers the publishing tests talk to, and gives the tests clients to look at what
 * arrived. Mosquitto and influxd run as child processes: Start takes a port, writes a
 * configuration into the object's own folder, launches the program and returns once it can be
 * reached. The small HTTP server runs inside the test on its own thread, answers with the statuses
 * it was given and keeps the requests it saw. The MQTT subscriber receives on the library's
 * network thread, so what it collects is shared with the test under a mutex.
 */
#include "tests/publish/servers.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <mosquitto.h>

#include <algorithm>
#include <arpa/inet.h>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <random>
#include <sys/file.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Gives back a connected socket that the caller must close, or -1. Close-on-exec keeps the
// connection out of child processes, which could otherwise hold it open.
int ConnectLoopback(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True only if all bytes were accepted. WriteOnly truncates, so a restart replaces the old
// configuration, and the file is closed on return, before a server is started to read it.
bool WriteFile(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// Asks with SIGTERM first, so that a server can save its data for a later Start, and kills it only
// after five seconds. A process not running is left alone.
void StopProcess(QProcess& p) {
    if (p.state() == QProcess::NotRunning)
        return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished(5000);
    }
}

} // namespace

namespace {

// The lowest port the system hands out to a socket that binds or connects without one.
int FirstEphemeralPort() {
    int low = 32768, high = 60999;
    if (FILE* f = std::fopen("/proc/sys/net/ipv4/ip_local_port_range", "r")) {
        // If only one number could be read, low may already be overwritten, so it goes back to the
        // default.
        if (std::fscanf(f, "%d %d", &low, &high) != 2)
            low = 32768;
        std::fclose(f);
    }
    return low;
}

// Tries a real bind and gives it up again, so the answer holds for this moment only; the lock
// taken in FreeLoopbackPort keeps other tests away afterwards.
bool FreeToBind(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool free = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

} // namespace

// A server that a test stops and starts again must find its port still free. A port the
// system hands out itself could meanwhile go to another test's server, or to a client of the
// test that connects to it while nobody listens (a TCP connection to itself), so the port is
// taken below that range and held for this process by a lock that the tests running beside it
// respect.
int FreeLoopbackPort() {
    // Seeded once per process: later calls go on in the same sequence, and tests running side by
    // side begin at different ports.
    static std::mt19937 pick(std::random_device{}());
    // With the usual 32768 the ports are 10000 to 32767. The floor of 12000 keeps the
    // distribution's bounds in order when the system's range starts below 10000.
    const int high = std::max(FirstEphemeralPort(), 12000);
    std::uniform_int_distribution<int> ports(10000, high - 1);
    const QString folder = QDir::temp().filePath("kelo-test-ports");
    QDir().mkpath(folder);
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int port = ports(pick);
        const QByteArray lock = QDir(folder).filePath(QString::number(port)).toLocal8Bit();
        // The lock on the file counts, not the file itself, so files left by earlier runs block
        // nothing. Close-on-exec keeps a started server from inheriting the lock and holding it
        // after the test has ended.
        const int fd = ::open(lock.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            continue;
        // The lock comes before the bind, so two tests cannot both find the same port free. An
        // flock belongs to the opened file, and each attempt opens anew, so a port this process
        // already holds is refused too.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !FreeToBind(port)) {
            ::close(fd);
            continue;
        }
        // The descriptor stays open: closing it would drop the lock while the port is still in
        // use.
        return port; // the lock goes with the process
    }
    // Zero stands for no port found in 1000 tries.
    return 0;
}

// Tries at least once, even with no time given. Each probe that succeeds is a real connection,
// which the server sees open and close.
bool WaitForListener(int port, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    do {
        const int fd = ConnectLoopback(port);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

// HTTP/1.0 lets the server close after its answer, so reading to the end of the stream gives the
// whole reply without looking at its length. If connecting, sending or parsing fails, the answer
// comes back as it was constructed.
HttpAnswer HttpRequest(int port, const std::string& method, const std::string& target,
                       const QByteArray& body, const std::vector<std::string>& headers) {
    HttpAnswer answer;
    const int fd = ConnectLoopback(port);
    if (fd < 0)
        return answer;
    std::string request = method + " " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n";
    for (const std::string& h : headers)
        request += h + "\r\n";
    request += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    request.append(body.constData(), static_cast<std::size_t>(body.size()));
    // MSG_NOSIGNAL turns a connection closed by the server into an error here; without it SIGPIPE
    // would end the test process.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return answer;
    }
    QByteArray reply;
    char buf[65536];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        reply.append(buf, n);
    ::close(fd);
    const qsizetype split = reply.indexOf("\r\n\r\n");
    // "HTTP/1.1 204 No Content" splits into "HTTP/1.1", "204" and the rest, so the code is at
    // index 1. A reply without the blank line counts as no answer.
    const QList<QByteArray> status = reply.left(reply.indexOf("\r\n")).split(' ');
    if (split < 0 || status.size() < 2)
        return answer;
    answer.status = status[1].toInt();
    answer.body = reply.mid(split + 4);
    return answer;
}

// Makes two separate authorities, but only "ca" signs: a client that trusts just "other-ca" has to
// refuse the server. "server" carries the local names, "elsewhere" a name that does not match
// them, for testing the host name check.
bool TestCertificates::Make() {
    if (!m_dir.isValid())
        return false;
    const auto run = [this](const QStringList& args) {
        QProcess p;
        p.setWorkingDirectory(m_dir.path());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start("openssl", args);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    };
    // -x509 makes each certificate self-signed, and -nodes leaves the key without a passphrase, so
    // nothing waits for input.
    for (const char* ca : {"ca", "other-ca"})
        if (!run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                  QString("/CN=Kelo test ") + ca, "-keyout", QString(ca) + ".key", "-out",
                  QString(ca) + ".pem"}))
            return false;
    return Sign("server", "DNS:localhost,IP:127.0.0.1") && Sign("elsewhere", "DNS:elsewhere.test");
}

// Needs ca.pem and ca.key in the folder, so the authorities must be made first. The name becomes
// part of file names and of a shell command, so it has to be a plain word such as "server".
bool TestCertificates::Sign(const QString& name, const QString& subjectAltName) {
    // The alternative names are handed over in a file of their own, because signing a request does
    // not by itself take over extensions.
    const QString ext = m_dir.filePath(name + ".ext");
    if (!WriteFile(ext, "subjectAltName=" + subjectAltName.toUtf8() + "\n"))
        return false;
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    // The shell returns the status of the last command it ran, so a failure of either step,
    // request or signing, is seen below.
    p.start("sh",
            {"-c", "openssl req -newkey rsa:2048 -nodes -subj /CN=" + name + " -keyout " + name +
                       ".key -out " + name + ".csr 2>/dev/null && " + "openssl x509 -req -in " +
                       name + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out " + name +
                       ".pem -extfile " + name + ".ext 2>/dev/null"});
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Port 0 takes a fresh port; giving the earlier one brings the broker back where its clients look
// for it. The folder stays between runs, so with persistence on the broker finds its saved state
// again.
bool MosquittoServer::Start(int port) {
    if (!m_dir.isValid())
        return false;
    m_port = port != 0 ? port : FreeLoopbackPort();
    const QString conf = m_dir.filePath("mosquitto.conf");
    // The TLS tests reach the broker by the name its certificate holds, "localhost", which
    // resolves to ::1 before 127.0.0.1 on most systems; the broker listens on each of them, as
    // one set up for that name would.
    QByteArray text = "listener " + QByteArray::number(m_port) +
                      (m_cert.empty() ? " 127.0.0.1\n" : " localhost\n");
    // Started by root, mosquitto would become the user "mosquitto", who cannot read or write
    // this private folder.
    if (::geteuid() == 0)
        text += "user root\n";
    if (!m_cert.empty())
        text += "certfile " + QByteArray::fromStdString(m_cert) + "\nkeyfile " +
                QByteArray::fromStdString(m_key) + "\n";
    if (m_bPersistent)
        text += "persistence true\npersistence_location " + m_dir.path().toUtf8() + "/\n";
    else
        text += "persistence false\n";
    if (m_passwords.empty()) {
        text += "allow_anonymous true\n";
    } else {
        // Written afresh in plain text on each start, then hashed in place by mosquitto_passwd -U,
        // so lines already hashed are not hashed a second time.
        const QString file = m_dir.filePath("passwords");
        QByteArray lines;
        for (const std::string& p : m_passwords)
            lines += QByteArray::fromStdString(p) + "\n";
        if (!WriteFile(file, lines) || QProcess::execute("mosquitto_passwd", {"-U", file}) != 0)
            return false;
        text += "allow_anonymous false\npassword_file " + file.toUtf8() + "\n";
    }
    if (!WriteFile(conf, text))
        return false;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Append keeps the output of earlier runs when the broker is restarted.
    m_process.setStandardOutputFile(m_dir.filePath("mosquitto.log"), QIODevice::Append);
    m_process.start("mosquitto", {"-c", conf});
    if (!m_process.waitForStarted(5000))
        return false;
    return WaitForListener(m_port, std::chrono::seconds(10)) &&
           !m_process.waitForFinished(100); // still there once it has read its files
}

void MosquittoServer::Stop() {
    StopProcess(m_process);
}

bool InfluxServer::Start(int port) {
    if (!m_dir.isValid())
        return false;
    m_port = port != 0 ? port : FreeLoopbackPort();
    // influxd also opens a port for its RPC service, with a fixed default that two servers side by
    // side would fight over. The lock on m_port, if it came from FreeLoopbackPort, keeps this one
    // different.
    const int rpc = FreeLoopbackPort();
    const QByteArray d = m_dir.path().toUtf8();
    const QByteArray text =
        "reporting-disabled = true\n"
        "bind-address = \"127.0.0.1:" +
        QByteArray::number(rpc) +
        "\"\n"
        "[meta]\n  dir = \"" +
        d +
        "/meta\"\n"
        "[data]\n  dir = \"" +
        d + "/data\"\n  wal-dir = \"" + d +
        "/wal\"\n"
        "  query-log-enabled = false\n"
        "[monitor]\n  store-enabled = false\n"
        "[http]\n  bind-address = \"127.0.0.1:" +
        QByteArray::number(m_port) + "\"\n  log-enabled = false\n" +
        (m_cert.empty() ? QByteArray()
                        : "  https-enabled = true\n  https-certificate = \"" +
                              QByteArray::fromStdString(m_cert) + "\"\n  https-private-key = \"" +
                              QByteArray::fromStdString(m_key) + "\"\n") +
        "[logging]\n  level = \"warn\"\n";
    const QString conf = m_dir.filePath("influxdb.conf");
    if (!WriteFile(conf, text))
        return false;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.setStandardOutputFile(m_dir.filePath("influxd.log"), QIODevice::Append);
    m_process.start("influxd", {"-config", conf});
    if (!m_process.waitForStarted(5000))
        return false;
    if (!m_cert.empty()) // no plain ping: a listener is all the TLS tests need
        return WaitForListener(m_port, std::chrono::seconds(20)) && !m_process.waitForFinished(100);
    // An open port does not yet mean that requests are served, so ready means that /ping answers
    // 204.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < until) {
        if (HttpRequest(m_port, "GET", "/ping").status == 204)
            return true;
        if (m_process.state() == QProcess::NotRunning)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

void InfluxServer::Stop() {
    StopProcess(m_process);
}

// The statement goes percent-encoded into a POST body: statements that change something need POST,
// and a bare "&" or "=" would break up the form.
HttpAnswer InfluxServer::Query(const std::string& statement, const std::string& db,
                               const std::string& epoch) {
    const QByteArray form = "q=" + QByteArray::fromStdString(statement).toPercentEncoding();
    std::string target = "/query";
    if (!db.empty())
        target += "?db=" + QByteArray::fromStdString(db).toPercentEncoding().toStdString();
    // With db "kelo" and epoch "ms" the target is "/query?db=kelo&epoch=ms", without a db
    // "/query?epoch=ms".
    if (!epoch.empty())
        target += (db.empty() ? "?epoch=" : "&epoch=") + epoch;
    return HttpRequest(m_port, "POST", target, form,
                       {"Content-Type: application/x-www-form-urlencoded"});
}

// Returns when the broker has acknowledged the subscription, so that messages published from then
// on are not missed, or after five seconds without one; Subscribed tells which.
TestSubscriber::TestSubscriber(int port, const std::string& topicFilter,
                               const std::string& clientId)
    : m_filter(topicFilter) {
    mosquitto_lib_init();
    // Without an id the library makes one up and the session is clean. With an id the broker keeps
    // the session, and a later subscriber of the same id can receive what came in between.
    m_mosq = mosquitto_new(clientId.empty() ? nullptr : clientId.c_str(), clientId.empty(), this);
    // One second between attempts, without growing, so a broker that was restarted is soon found
    // again.
    mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
    // The callbacks are set before the network thread starts, so that the first connection cannot
    // come before them.
    mosquitto_connect_callback_set(m_mosq, &TestSubscriber::OnConnect);
    mosquitto_subscribe_callback_set(m_mosq, &TestSubscriber::OnSubscribe);
    mosquitto_message_callback_set(m_mosq, &TestSubscriber::OnMessage);
    mosquitto_connect(m_mosq, "127.0.0.1", port, 30);
    mosquitto_loop_start(m_mosq);
    WaitFor([this](const std::vector<MqttMessage>&) { return m_bSubscribed; },
            std::chrono::seconds(5));
}

// The order matters: the disconnect lets the network thread end, loop_stop waits for it, and only
// then can the client be destroyed with no callback still using it or this object.
TestSubscriber::~TestSubscriber() {
    mosquitto_disconnect(m_mosq);
    mosquitto_loop_stop(m_mosq, false);
    mosquitto_destroy(m_mosq);
}

bool TestSubscriber::Subscribed() const {
    std::lock_guard lock(m_mutex);
    return m_bSubscribed;
}

// A copy, so the caller can go through it while the network thread adds more.
std::vector<MqttMessage> TestSubscriber::Messages() const {
    std::lock_guard lock(m_mutex);
    return m_messages;
}

// Asks before looking at the clock, so a condition already true succeeds even with no time left,
// and it is asked once more after the last sleep.
bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// The lock is held while pred runs and released between checks, so messages can come in. For that
// reason pred must not call Messages or Subscribed, which take the same lock.
bool TestSubscriber::WaitFor(const std::function<bool(const std::vector<MqttMessage>&)>& pred,
                             std::chrono::milliseconds within) const {
    return WaitUntil(
        [&] {
            std::lock_guard lock(m_mutex);
            return pred(m_messages);
        },
        within);
}

// Subscribing here repeats it after every reconnect, which a broker that kept no session needs. A
// refused connection has a nonzero rc and sends nothing.
void TestSubscriber::OnConnect(mosquitto* mosq, void* self, int rc) {
    if (rc == 0)
        mosquitto_subscribe(mosq, nullptr, static_cast<TestSubscriber*>(self)->m_filter.c_str(), 1);
}

// Nothing here clears the flag again, so after a reconnect it still speaks of the earlier
// acknowledgement.
void TestSubscriber::OnSubscribe(mosquitto*, void* self, int, int, const int*) {
    auto* s = static_cast<TestSubscriber*>(self);
    std::lock_guard lock(s->m_mutex);
    s->m_bSubscribed = true;
}

// The library frees the message after the callback, so topic and payload are copied. The payload
// is taken by its length, as it may hold zero bytes.
void TestSubscriber::OnMessage(mosquitto*, void* self, const mosquitto_message* m) {
    auto* s = static_cast<TestSubscriber*>(self);
    std::lock_guard lock(s->m_mutex);
    s->m_messages.push_back(
        {m->topic,
         std::string(static_cast<const char*>(m->payload), static_cast<std::size_t>(m->payloadlen)),
         m->retain});
}

// The comparison is exact and names are stored in lower case, so "Content-Type" finds nothing. Of
// repeated headers the first counts, and a missing one looks like an empty one.
std::string HttpSeen::Header(const std::string& lowerName) const {
    for (const auto& [name, value] : headers)
        if (name == lowerName)
            return value;
    return {};
}

// The server and its sockets are created in run and served by this thread's event loop, so no
// other thread may touch them. The counts, answers and requests shared with the test are in the
// owner, under its mutex; m_startMutex covers only the start.
class TinyHttpThread : public QThread {
public:
    explicit TinyHttpThread(TinyHttpServer* owner) : m_owner(owner) {}
    std::mutex m_startMutex;
    std::condition_variable m_started;
    bool m_bListening = false;

protected:
    void run() override {
        QTcpServer server;
        // Port 0 lets the system choose, which is enough here because the port is held for as long
        // as the server runs.
        server.listen(QHostAddress::LocalHost, 0);
        {
            std::lock_guard lock(m_startMutex);
            m_owner->m_port = server.serverPort();
            m_bListening = true;
        }
        m_started.notify_all();
        QObject::connect(&server, &QTcpServer::newConnection, [&server, this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                {
                    std::lock_guard lock(m_owner->m_mutex);
                    ++m_owner->m_nConnections;
                }
                // A request may come in pieces, or several at once, so each connection collects
                // its bytes here until it is closed.
                auto* buffer = new QByteArray;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
                    delete buffer;
                    socket->deleteLater();
                });
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer, this] {
                    buffer->append(socket->readAll());
                    while (Answer(*socket, *buffer)) {
                    }
                });
            }
        });
        exec();
    }

private:
    // One whole request out of the buffer, answered; false while it is not all there.
    bool Answer(QTcpSocket& socket, QByteArray& buffer) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        HttpSeen seen;
        // Splitting at the line feed leaves the carriage return on each line; trimmed takes it
        // off.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        const QList<QByteArray> first = lines[0].trimmed().split(' ');
        seen.method = first.value(0).toStdString();
        seen.target = first.value(1).toStdString();
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon < 0)
                continue;
            const std::string name = lines[i].left(colon).trimmed().toLower().toStdString();
            const std::string value = lines[i].mid(colon + 1).trimmed().toStdString();
            seen.headers.emplace_back(name, value);
            if (name == "content-length")
                length = std::stoll(value);
        }
        // The body starts at end + 4, after the blank line: with end at 100 and a length of 20,
        // 124 bytes are needed. Nothing is removed or recorded before that, so the next read
        // starts over on the same buffer.
        if (buffer.size() < end + 4 + length)
            return false;
        seen.body = buffer.mid(end + 4, length);
        buffer.remove(0, end + 4 + length);
        int status = 204;
        bool close = false;
        {
            std::lock_guard lock(m_owner->m_mutex);
            // The number of requests seen so far, over all connections, is the index of this
            // answer, so it is read before the request is added: the third takes m_answers[2].
            // Past the end of the list the answer is 204.
            if (m_owner->m_seen.size() < m_owner->m_answers.size())
                status = m_owner->m_answers[m_owner->m_seen.size()];
            m_owner->m_seen.push_back(std::move(seen));
            // This request is already counted: with 3 the connection closes after the third, the
            // sixth and so on, with 0 not at all.
            close = m_owner->m_nCloseEvery > 0 &&
                    m_owner->m_seen.size() % static_cast<std::size_t>(m_owner->m_nCloseEvery) == 0;
        }
        const QByteArray body = status == 204 ? QByteArray() : "{\"error\":\"test answer\"}";
        // Written after the request was recorded, so a client that has its answer can count on
        // finding the request in Seen.
        socket.write("HTTP/1.1 " + QByteArray::number(status) + " Test\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        if (close) {
            // The buffer may go with the connection: nothing more is read from it.
            socket.disconnectFromHost();
            return false;
        }
        return true;
    }

    TinyHttpServer* m_owner;
};

TinyHttpServer::TinyHttpServer(std::vector<int> answers) : m_answers(std::move(answers)) {
    auto* thread = new TinyHttpThread(this);
    m_thread = thread;
    thread->start();
    // Waits until the port is known, so it can be used right after construction. The flag is
    // tested under the lock, so a notification sent before the wait began is not lost.
    std::unique_lock lock(thread->m_startMutex);
    thread->m_started.wait(lock, [thread] { return thread->m_bListening; });
}

// Quit ends the event loop, and run then destroys the server in the thread that made it. The wait
// must come before the delete, since a QThread may not be destroyed while running.
TinyHttpServer::~TinyHttpServer() {
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

int TinyHttpServer::Connections() const {
    std::lock_guard lock(m_mutex);
    return m_nConnections;
}

std::vector<HttpSeen> TinyHttpServer::Seen() const {
    std::lock_guard lock(m_mutex);
    return m_seen;
}

// n counts the requests since construction, not since the last call. The lock is let go before
// each sleep, so that the server thread can add to the list.
bool TinyHttpServer::WaitForRequests(std::size_t n, std::chrono::milliseconds within) const {
    const auto until = std::chrono::steady_clock::now() + within;
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_seen.size() >= n)
                return true;
        }
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}
