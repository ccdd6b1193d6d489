// The InfluxDB writer against a real influxd (1.x) and against a small server of the test's
// own for the 2.x form and for the answers a server may give.
#include "publish/influx_writer.h"
#include "tests/publish/sample_maker.h"
#include "tests/publish/servers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace std::chrono_literals;

namespace {

// One influxd for the whole binary: each test has a database of its own.
class InfluxEnvironment : public testing::Environment {
public:
    // Null when influxd could not be started. The tests that need a real influxd assert on it
    // first, while those on TinyHttpServer run without it.
    static InfluxServer* server;
    void SetUp() override {
        server = new InfluxServer;
        // A failed start is no failure of the run here: the pointer goes back to null, and each
        // test that needs influxd reports that itself.
        if (!server->Start()) {
            delete server;
            server = nullptr;
        }
    }
    void TearDown() override {
        delete server;
        server = nullptr;
    }
};
InfluxServer* InfluxEnvironment::server = nullptr;
// Registered during static initialisation, so it is in place before the tests run. googletest
// takes ownership of the environment, so nothing here deletes it.
const auto* const kInfluxEnvironment = testing::AddGlobalTestEnvironment(new InfluxEnvironment);

struct Said {
    std::mutex mutex;
    std::string all;
    // The returned function keeps a pointer to this object, so a Said must outlive the writer it
    // is given to. The tests declare it before the writer, which is then destroyed first. The lock
    // is needed because messages arrive while the test thread is polling Text().
    PublishMessageFn Fn() {
        return [this](const std::string& t) {
            std::lock_guard lock(mutex);
            all += t + "\n";
        };
    }
    std::string Text() {
        std::lock_guard lock(mutex);
        return all;
    }
};

// The parse is checked with EXPECT, as ASSERT cannot be used in a function that returns a value.
// The one-second retry limit lets several tries fit into the waits of the tests.
InfluxOptions Options(const std::string& url) {
    InfluxOptions o;
    std::string error;
    EXPECT_TRUE(ParseInfluxUrl(url, o.target, error)) << error;
    o.retryMaxMs = 1000;
    return o;
}

std::string Url(int port, const std::string& query) {
    return "http://127.0.0.1:" + std::to_string(port) + "/?" + query;
}

constexpr long long kT0 = 1767225600000LL; // ms

// The reading depends on i alone, so a test can build it again to know what to expect. Sample(7)
// is 27.5 with an aux figure, Sample(8) is -8.125 and Sample(10) is 3.999, the over-range case.
// The check for 7 comes first, so Sample(70) is a temperature and not over range. Times differ by
// 1 ms, since InfluxDB would merge points of one series that share a time.
MadeSample Sample(int i) {
    if (i % 7 == 0) { // a temperature with its Fahrenheit figure
        MadeSample t;
        MakeSample(
            t,
            MakeFrame('O', "  " + std::to_string(20 + i % 10) + ".5", ' ', "C  ", "  74.3", " F  "),
            std::chrono::system_clock::time_point(std::chrono::milliseconds(kT0 + i)));
        return t;
    }
    return DcvSample(i % 10 == 0 ? "3.999" : "-" + std::to_string(i % 9) + ".125", kT0 + i);
}

// Times in ms since the epoch.
QJsonArray Rows(InfluxServer& server, const std::string& db, const std::string& select) {
    const HttpAnswer a = server.Query(select, db, "ms");
    EXPECT_EQ(a.status, 200) << a.body.toStdString();
    // One statement without GROUP BY gives one result with one series, so the rows are under
    // results[0].series[0].values, each an array in column order.
    const QJsonObject result = QJsonDocument::fromJson(a.body)["results"].toArray()[0].toObject();
    return result["series"].toArray()[0].toObject()["values"].toArray();
}

TEST(InfluxWriter, InfluxdAnswersAQueryWithTheSamePoints) {
    ASSERT_NE(InfluxEnvironment::server, nullptr) << "influxd did not start";
    InfluxServer& server = *InfluxEnvironment::server;
    ASSERT_EQ(server.Query("CREATE DATABASE same").status, 200);
    Said said;
    CInfluxWriter writer(Options(Url(server.Port(), "db=same")), said.Fn());
    constexpr int kCount = 250;
    for (int i = 1; i <= kCount; ++i)
        writer.Offer(Sample(i).sample(), "bench 1, left");
    // Offer only queues. Stop gets up to 10 s to send the rest, so the counters are read after it
    // and not before.
    writer.Stop(10000);
    EXPECT_EQ(writer.Delivered(), static_cast<std::uint64_t>(kCount)) << said.Text();
    EXPECT_EQ(writer.Dropped(), 0u);

    // Columns come sorted: time, aux, aux_unit, device, function, over_range, unit, value.
    const QJsonArray rows = Rows(
        server, "same",
        "SELECT aux, aux_unit, device, function, over_range, unit, value FROM dmm ORDER BY time");
    ASSERT_EQ(rows.size(), kCount);
    for (int i = 1; i <= kCount; ++i) {
        // Sample i has time kT0 + i and the rows are ordered by time, so row i - 1 belongs to
        // sample i. InfluxDB puts the time first though the SELECT does not name it.
        const QJsonArray r = rows[i - 1].toArray();
        const MadeSample s = Sample(i);
        EXPECT_EQ(r[0].toInteger(), kT0 + i) << i;
        // Space and comma are separators in the line protocol, so this name comes back whole only
        // if the writer escapes both.
        EXPECT_EQ(r[3].toString(), "bench 1, left");
        EXPECT_EQ(r[5].toBool(), s.sample().bOverRange) << i;
        if (i % 7 == 0) {
            EXPECT_DOUBLE_EQ(r[1].toDouble(), 74.3) << i;
            // The literal is split because F and C are hex digits: written in one piece, they
            // would be read as part of the \xB0 escape.
            EXPECT_EQ(r[2].toString(), QString::fromUtf8("\xC2\xB0"
                                                         "F"));
            EXPECT_EQ(r[4].toString(), "TEMPERATURE / AUX");
            EXPECT_EQ(r[6].toString(), QString::fromUtf8("\xC2\xB0"
                                                         "C"));
            EXPECT_DOUBLE_EQ(r[7].toDouble(), 20 + i % 10 + 0.5);
        } else {
            EXPECT_TRUE(r[1].isNull()) << i;
            EXPECT_EQ(r[4].toString(), "DCV");
            EXPECT_EQ(r[6].toString(), "Vdc");
            // An over-range point is stored without a value, which the query shows as null.
            // Otherwise the figure is that of Sample: i = 8 gives -8 - 0.125 = -8.125, and i = 9
            // gives -0.125.
            if (s.sample().bOverRange)
                EXPECT_TRUE(r[7].isNull()) << i;
            else
                EXPECT_DOUBLE_EQ(r[7].toDouble(), -(i % 9) - 0.125) << i;
        }
    }
}

TEST(InfluxWriter, ServerAwayKeepsTheNewestPointsUntilItComes) {
    // The shared server is not used below. It only shows that influxd can run on this machine.
    ASSERT_NE(InfluxEnvironment::server, nullptr);
    const int port = FreeLoopbackPort();
    Said said;
    InfluxOptions o = Options(Url(port, "db=later"));
    // With room for 20, the 50 points offered push out the oldest 30, leaving samples 31 to 50.
    o.queueLimit = 20;
    CInfluxWriter writer(o, said.Fn());
    for (int i = 1; i <= 50; ++i)
        writer.Offer(Sample(i).sample(), "d");
    ASSERT_TRUE(WaitUntil(
        [&] { return said.Text().find("connection refused") != std::string::npos; }, 10s));
    EXPECT_EQ(writer.Dropped(), 30u);
    EXPECT_EQ(writer.Delivered(), 0u);

    InfluxServer late;
    ASSERT_TRUE(late.Start(port));
    // A try that falls between the start and this statement finds no such database. Delivered can
    // reach 20 only if the writer keeps its points through that answer too.
    ASSERT_EQ(late.Query("CREATE DATABASE later").status, 200);
    ASSERT_TRUE(WaitUntil([&] { return writer.Delivered() == 20; }, 15s)) << said.Text();
    writer.Stop(5000);
    EXPECT_EQ(writer.Dropped(), 30u);
    const QJsonArray rows = Rows(late, "later", "SELECT over_range FROM dmm ORDER BY time");
    ASSERT_EQ(rows.size(), 20);
    EXPECT_EQ(rows[0].toArray()[0].toInteger(), kT0 + 31);
    EXPECT_EQ(rows[19].toArray()[0].toInteger(), kT0 + 50);
    EXPECT_NE(said.Text().find("takes the points again"), std::string::npos) << said.Text();
}

TEST(InfluxWriter, VersionTwoFormWithTokenInBatches) {
    TinyHttpServer http;
    Said said;
    InfluxOptions o = Options(Url(http.Port(), "org=my%20org&bucket=bench"));
    o.token = "s3cr3t-t0ken";
    o.batchMs = 60000; // only the count makes a batch here
    CInfluxWriter writer(o, said.Fn());
    for (int i = 1; i <= 100; ++i)
        writer.Offer(Sample(i).sample(), "d");
    // The hundredth point sends the batch, long before the timer would.
    ASSERT_TRUE(http.WaitForRequests(1, 10s));
    // These 150 points complete a second batch at point 200. The last 50 stay below the batch
    // size, so they leave with Stop.
    for (int i = 101; i <= 250; ++i)
        writer.Offer(Sample(i).sample(), "d");
    ASSERT_TRUE(http.WaitForRequests(2, 10s));
    writer.Stop(5000);
    const std::vector<HttpSeen> seen = http.Seen();
    // Only the first batch has a fixed size, because just 100 points had been offered by then. For
    // the rest the sum of the lines counts, one line per point, not the number of requests.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].body.count('\n'), 100);
    std::size_t points = 0;
    for (const HttpSeen& r : seen) {
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/api/v2/write?org=my%20org&bucket=bench&precision=ns");
        EXPECT_EQ(r.Header("authorization"), "Token s3cr3t-t0ken");
        EXPECT_EQ(r.Header("content-type"), "text/plain; charset=utf-8");
        points += static_cast<std::size_t>(r.body.count('\n'));
        EXPECT_TRUE(r.body.startsWith("dmm,device=d,function=")) << r.body.left(80).toStdString();
    }
    EXPECT_EQ(points, 250u);
    EXPECT_EQ(writer.Delivered(), 250u);
    EXPECT_EQ(said.Text().find("s3cr3t"), std::string::npos);
}

TEST(InfluxWriter, OneConnectionCarriesTheBatchesAndAClosedOneIsOpenedAgain) {
    for (const int closeEvery : {0, 2}) {
        SCOPED_TRACE(closeEvery);
        TinyHttpServer http;
        http.CloseEvery(closeEvery);
        Said said;
        InfluxOptions o = Options(Url(http.Port(), "db=kept"));
        // Each point is a request of its own, and waiting for its delivery before the next offer
        // gives six requests in a row.
        o.batchPoints = 1;
        CInfluxWriter writer(o, said.Fn());
        for (int i = 1; i <= 6; ++i) {
            writer.Offer(Sample(i).sample(), "d");
            ASSERT_TRUE(WaitUntil([&] { return writer.Delivered() == unsigned(i); }, 10s))
                << said.Text();
        }
        writer.Stop(5000);
        // With closeEvery 2 the connections carry requests 1-2, 3-4 and 5-6, so 3 are opened. The
        // close after the sixth leads to no new one.
        EXPECT_EQ(http.Seen().size(), 6u);
        // Kept open between requests; one the server closed is opened anew, losing nothing.
        EXPECT_EQ(http.Connections(), closeEvery == 0 ? 1 : 3);
        EXPECT_EQ(writer.Dropped(), 0u);
        EXPECT_EQ(said.Text().find("cannot"), std::string::npos) << said.Text();
    }
}

TEST(InfluxWriter, VersionOneUserAndPasswordGoInTheHeader) {
    TinyHttpServer http;
    InfluxOptions o = Options(Url(http.Port(), "db=lab&rp=week"));
    o.user = "bench";
    // The colon in the password is deliberate input: Basic credentials are split at the first
    // colon, so the user ends there and the rest is the password.
    o.password = "pa:ss";
    CInfluxWriter writer(o, nullptr);
    writer.Offer(Sample(1).sample(), "d");
    writer.Stop(5000);
    const std::vector<HttpSeen> seen = http.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].target, "/write?db=lab&rp=week&precision=ns");
    EXPECT_EQ(seen[0].Header("authorization"),
              "Basic " + QByteArray("bench:pa:ss").toBase64().toStdString());
    EXPECT_EQ(seen[0].target.find("pa"), std::string::npos);
}

TEST(InfluxWriter, ServerErrorsAreTriedAgainAndBadPointsAreDroppedAndSaid) {
    TinyHttpServer http({503, 401, 400, 204});
    Said said;
    InfluxOptions o = Options(Url(http.Port(), "db=lab"));
    o.batchMs = 50;
    CInfluxWriter writer(o, said.Fn());
    writer.Offer(Sample(1).sample(), "d");
    // The second point waits until the third request is in. Offered earlier, it could join the
    // first in a repeated batch, and the bodies compared below would differ.
    ASSERT_TRUE(http.WaitForRequests(3, 15s)) << said.Text();
    writer.Offer(Sample(2).sample(), "d");
    ASSERT_TRUE(http.WaitForRequests(4, 15s)) << said.Text();
    writer.Stop(5000);
    const std::vector<HttpSeen> seen = http.Seen();
    ASSERT_EQ(seen.size(), 4u);
    // The same point three times: 503 and 401 keep it, 400 drops it.
    EXPECT_EQ(seen[0].body, seen[1].body);
    EXPECT_EQ(seen[1].body, seen[2].body);
    EXPECT_NE(seen[3].body, seen[2].body);
    EXPECT_EQ(writer.Dropped(), 1u);
    EXPECT_EQ(writer.Delivered(), 1u);
    const std::string text = said.Text();
    EXPECT_NE(text.find("HTTP 503"), std::string::npos) << text;
    EXPECT_NE(text.find("refused 1 points (HTTP 400)"), std::string::npos) << text;
}

} // namespace
