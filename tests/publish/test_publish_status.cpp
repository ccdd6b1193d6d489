// The words of a publisher's state, the same in the window and in kelo-log, and the watch that
// tells once of a server away and once of it back.
#include "publish/publish_status.h"

#include <gtest/gtest.h>

#include <vector>

using namespace std::chrono_literals;

namespace {

using Event = CAwayWatch::Event;

TEST(AwayWatch, TellsOnceAfterTheSetTimeAndOnceWhenBack) {
    const CAwayWatch::Clock::time_point t0{};
    struct Step {
        std::chrono::milliseconds at;
        bool connected;
        Event expected;
    };
    // Connected at once, a short absence (not worth a word), then a long one, twice.
    const Step steps[] = {
        {0ms, true, Event::None},       {1000ms, false, Event::None},
        {20000ms, false, Event::None},  {21000ms, true, Event::None},
        {22000ms, false, Event::None},  {51000ms, false, Event::None},
        {52000ms, false, Event::Away},  {53000ms, false, Event::None},
        {90000ms, false, Event::None},  {91000ms, true, Event::Back},
        {92000ms, true, Event::None},   {93000ms, false, Event::None},
        {123000ms, false, Event::Away}, {124000ms, true, Event::Back},
    };
    CAwayWatch watch(30s, t0);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at.count());
        EXPECT_EQ(watch.Look(s.connected, t0 + s.at), s.expected);
        if (s.expected == Event::Away) {
            EXPECT_EQ(watch.AwayFor(), 30s);
        }
        if (s.expected == Event::Back) {
            EXPECT_FALSE(watch.FirstAnswer());
        }
    }
}

TEST(AwayWatch, AServerThatNeverAnsweredIsAwayFromTheStart) {
    const CAwayWatch::Clock::time_point t0{};
    CAwayWatch watch(30s, t0);
    EXPECT_EQ(watch.Look(false, t0 + 29s), Event::None);
    EXPECT_EQ(watch.Look(false, t0 + 31s), Event::Away);
    EXPECT_EQ(watch.AwayFor(), 31s);
    EXPECT_FALSE(watch.EverConnected());
    EXPECT_EQ(watch.Look(true, t0 + 40s), Event::Back);
    EXPECT_TRUE(watch.FirstAnswer());
}

TEST(PublishStatusText, MessagesPaneAndTip) {
    PublisherSummary mqtt{"mqtt", "127.0.0.1:1883", false, true, 368};
    PublisherSummary influx{"influx", "127.0.0.1:8086, database lab", true, true, 0};
    PublisherSummary idle{"influx", "127.0.0.1:8086, database lab", false, false, 0};
    EXPECT_EQ(AwayText(mqtt, 30s, true),
              "mqtt: the broker 127.0.0.1:1883 has been away for 30 s; 368 readings wait in the "
              "queue");
    EXPECT_EQ(AwayText(mqtt, 31s, false),
              "mqtt: no answer from the broker 127.0.0.1:1883 for 31 s; 368 readings wait in the "
              "queue");
    PublisherSummary one = mqtt;
    one.waiting = 1;
    EXPECT_EQ(
        AwayText(one, 30s, true),
        "mqtt: the broker 127.0.0.1:1883 has been away for 30 s; 1 reading waits in the queue");
    EXPECT_EQ(BackText(mqtt, false), "mqtt: the broker 127.0.0.1:1883 is back");
    EXPECT_EQ(BackText(influx, true),
              "influx: the server 127.0.0.1:8086, database lab answers now");

    const struct {
        std::vector<PublisherSummary> statuses;
        const char* pane;
    } cases[] = {
        {{mqtt}, "MQTT trying, 368 waiting"},
        {{influx}, "InfluxDB connected"},
        {{idle}, "InfluxDB idle"},
        {{mqtt, influx}, "MQTT trying, InfluxDB connected, 368 waiting"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PublishPaneText(c.statuses), c.pane);
    EXPECT_EQ(PublishPaneTip({mqtt, influx}),
              "MQTT: trying to reach the broker 127.0.0.1:1883; 368 readings wait in the queue\n"
              "InfluxDB: connected to the server 127.0.0.1:8086, database lab; 0 readings wait "
              "in the queue");
}

} // namespace
