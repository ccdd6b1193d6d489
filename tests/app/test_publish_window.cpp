// Setup > Publish... and the window's publishing, against a real mosquitto.
#include "tests/app/app_fixture.h"

#include "app/publish_hub.h"
#include "platform/whole_file.h"
#include "publish/mqtt_publisher.h"
#include "publish/reading_tags.h"
#include "resources/ids.h"
#include "tests/publish/servers.h"
#include "tests/support/frames.h"
#include "tests/support/pty.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSerialPort>
#include <QStatusBar>
#include <QTest>

#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The pty is made with the fixture object, ahead of SetUp, so Ini can name its path before the
// program starts.
class PublishWindow : public AppTest {
protected:
    // Answers Setup > Publish with fill(dialog, n) on each time n its dialog comes up and OK;
    // the first OK is to be refused, so the dialog comes once more. m_shown counts the times.
    void AnswerPublishDialogTwice(std::function<void(QDialog*, int)> fill) {
        m_shown = 0;
        // Kept as a member because the handler hands itself to OnModal again for the second
        // showing; fill is captured by copy, so it outlives the call that passed it.
        m_fill = [this, fill](QWidget* modal) {
            auto* dlg = qobject_cast<QDialog*>(modal);
            // A window that is no QDialog has no OK to press, so it is closed to let the command
            // return.
            if (!dlg) {
                modal->close();
                return;
            }
            fill(dlg, ++m_shown);
            // Set before the click on OK, because that click is what leads to the second showing.
            // The second time nothing more is set.
            if (m_shown == 1)
                OnModal(m_fill);
            QTest::mouseClick(dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        };
        OnModal(m_fill);
    }
    int m_shown = 0;
    std::function<void(QWidget*)> m_fill;

    // The base goes first, so the pty is still there while the program closes its port.
    void TearDown() override {
        AppTest::TearDown();
        m_meter.reset();
    }
    // Starts a run on the pty and logs n samples of " 1.500" V, one each tick.
    void LogSamples(int n) {
        CKeloView* view = View();
        // With the view's timer stopped, samples come only from the OnTimer calls below, so the
        // number logged is exact.
        view->killTimer(view->TickTimerId());
        ASSERT_TRUE(Frame()->Route(ID_RUN_START));
        view->Core().m_com.m_nReloadTicks = 1;
        const std::string frame = MakeFrame('B', " 1.500");
        // The first sample sets the function and range and is not logged.
        for (int tick = 0; view->Core().LogLineCount() < n && tick < 20 * (n + 1); ++tick) {
            // Asked for anew on every tick; while it is null the wait is skipped and the tick
            // still runs.
            QSerialPort* port = view->Core().m_com.m_hComm.get();
            m_meter->Write(frame);
            QElapsedTimer clock;
            clock.start();
            // Waits for a whole frame, at most two seconds, so the tick does not find half of one.
            while (port && port->bytesAvailable() < qint64(frame.size()) &&
                   clock.elapsed() < 2000) {
                port->waitForReadyRead(20);
                QApplication::processEvents();
            }
            view->Core().OnTimer();
        }
        ASSERT_EQ(view->Core().LogLineCount(), n);
    }
    // Port=0 is COM1, so Device1 makes the pty the meter. The publish lines are appended as they
    // are and have to end with their own line breaks.
    std::string Ini(const std::string& publish) const {
        return "[COMM]\nPort=0\nDevice1=" + m_meter->SlavePath() + "\n[Publish]\n" + publish;
    }
    std::unique_ptr<TestPty> m_meter = std::make_unique<TestPty>();
};

// Finds a field by its object name and gives null if there is none; the callers use the result
// unchecked.
QLineEdit* Edit(QWidget* dialog, const char* name) {
    return dialog->findChild<QLineEdit*>(name);
}

TEST_F(PublishWindow, EveryLoggedSampleOfTheWindowIsPublished) {
    MosquittoServer broker;
    ASSERT_TRUE(broker.Start());
    // Subscribed before the program starts, so the first reading cannot slip by.
    TestSubscriber sub(broker.Port(), "win/#");
    Start(Ini("Broker=mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "\nTopic=win\n"));
    ASSERT_NE(Frame()->Publishing()->Mqtt(), nullptr);
    LogSamples(5);
    ASSERT_TRUE(sub.WaitFor(
        [](const auto& m) {
            // The subscription takes in every topic under win, so only the readings are counted.
            return std::count_if(m.begin(), m.end(), [](const MqttMessage& x) {
                       return x.topic == "win/reading";
                   }) == 5;
        },
        10s));
    int seq = 0;
    for (const MqttMessage& m : sub.Messages()) {
        if (m.topic != "win/reading")
            continue;
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
        // The numbers run from 1 without a gap. The increment happens here, so seq - 1 in the
        // lines below is the index of the same sample in the log.
        EXPECT_EQ(o["seq"].toInt(), ++seq);
        EXPECT_EQ(o["device"].toString().toStdString(), m_meter->SlavePath());
        EXPECT_EQ(o["line"].toString().toStdString(), View()->Core().LogLineText(seq - 1));
        EXPECT_DOUBLE_EQ(o["value"].toDouble(), 1.5);
    }
    // With the broker reached and nothing lost the prompt stays the plain help text.
    EXPECT_EQ(Frame()->PromptText(), "For Help, press F1");
}

TEST_F(PublishWindow, DroppedReadingsAreShownInTheStatusBar) {
    // Nothing is expected to listen on this port, so a connection is refused at once and the
    // readings stay in the queue.
    const std::string place = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    // Five readings against a queue of two leave three dropped, the number expected below.
    Start(Ini("Broker=mqtt://" + place + "\nTopic=none\nQueue=2\n"));
    LogSamples(5);
    // The status bar's own second tells it, after why the broker cannot be used.
    const QString expected = QString::fromStdString("mqtt: cannot reach the broker " + place +
                                                    ": connection refused; trying again") +
                             "    For Help, press F1    Publishing: 3 readings dropped";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Frame()->PromptText() == expected; }, 10000))
        << Frame()->PromptText().toStdString();
}

// Waits, with the program's events running, until pred holds; false when the time is up.
bool WaitWithEvents(const std::function<bool()>& pred, std::chrono::milliseconds within) {
    QElapsedTimer clock;
    clock.start();
    // The condition is looked at before the clock, so one that already holds passes without any
    // waiting.
    while (!pred()) {
        if (clock.elapsed() > within.count())
            return false;
        // qWait runs the event loop, which the status bar needs for its own timer; a plain sleep
        // would stop what is being waited for.
        QTest::qWait(20);
    }
    return true;
}

// The broker stopped mid-run and started again: the pane says trying, with the readings that
// wait; the prompt line says once that it has been away and once that it is back; no box
// holds up the run, and nothing is lost.
TEST_F(PublishWindow, ThePaneAndThePromptTellOfTheBrokerAwayAndBack) {
    MosquittoServer broker;
    ASSERT_TRUE(broker.Start());
    const std::string place = "127.0.0.1:" + std::to_string(broker.Port());
    Start(Ini("Broker=mqtt://" + place + "\nTopic=away\n"));
    // Shortens the time before the broker counts as away, so that the news comes within the waits
    // of this test.
    Frame()->Publishing()->SetAwayNotice(2s);
    QLabel* pane = Frame()->PublishPane();
    ASSERT_NE(pane, nullptr);
    // The connection must have stood once: a broker lost is told with other words than one that
    // never answered.
    ASSERT_TRUE(WaitWithEvents([&] { return pane->text() == "MQTT connected"; }, 10s))
        << pane->text().toStdString();
    EXPECT_TRUE(pane->isVisibleTo(Frame()->StatusBar()));
    EXPECT_EQ(pane->accessibleName(), "Publishing");
    EXPECT_EQ(pane->accessibleDescription(), "MQTT connected");
    EXPECT_EQ(pane->toolTip().toStdString(),
              "MQTT: connected to the broker " + place + "; 0 readings wait in the queue");

    broker.Stop();
    // The loss is awaited before any sample is logged, so all three go into the queue and none to
    // the broker.
    ASSERT_TRUE(WaitWithEvents([&] { return pane->text().startsWith("MQTT trying"); }, 10s))
        << pane->text().toStdString();
    LogSamples(3);
    // Told once it has been away for the set time: the seconds it says are those it had been
    // away when the status bar's second came, 2 or, on a busy machine, more.
    const QRegularExpression awayNews(
        "^" + QRegularExpression::escape(QString::fromStdString("mqtt: the broker " + place)) +
        " has been away for ([0-9]+) s; 3 readings wait in the queue");
    ASSERT_TRUE(WaitWithEvents([&] { return Frame()->PromptText().contains(awayNews); }, 10s))
        << Frame()->PromptText().toStdString() << " (fresh news comes first)";
    const QRegularExpressionMatch told = awayNews.match(Frame()->PromptText());
    EXPECT_GE(told.captured(1).toInt(), 2);
    const std::string away = told.captured(0).toStdString();
    // The text matched is searched for again, so news told twice in the line would give 2.
    EXPECT_EQ(Frame()->PromptText().count(told.captured(0)), 1);
    EXPECT_EQ(pane->text(), "MQTT trying, 3 waiting");
    EXPECT_EQ(pane->toolTip().toStdString(),
              "MQTT: trying to reach the broker " + place + "; 3 readings wait in the queue");
    EXPECT_EQ(View()->Core().m_bRunning, 1) << "the run goes on";
    EXPECT_TRUE(m_messages.empty()) << "no box holds up the run";

    // The same port again, because the program goes on trying the address from its settings.
    ASSERT_TRUE(broker.Start(broker.Port()));
    const std::string back = "mqtt: the broker " + place + " is back";
    ASSERT_TRUE(WaitWithEvents(
        [&] { return Frame()->PromptText().toStdString().find(back) != std::string::npos; }, 20s))
        << Frame()->PromptText().toStdString();
    EXPECT_EQ(Frame()->PromptText().toStdString().find(away), std::string::npos)
        << "the news of it away has gone";
    ASSERT_TRUE(WaitWithEvents([&] { return pane->text() == "MQTT connected"; }, 10s))
        << pane->text().toStdString();
    // The three readings that waited were delivered after the return, and there were no others.
    EXPECT_EQ(Frame()->Publishing()->Mqtt()->Delivered(), 3u) << "the queue kept every reading";
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(PublishWindow, ABrokerThatNeverAnswersIsTriedAndSaidOnce) {
    const std::string place = "127.0.0.1:" + std::to_string(FreeLoopbackPort());
    Start(Ini("Broker=mqtt://" + place + "\nTopic=none\n"));
    // One second is enough here, as the broker is never there and the notice only has to come
    // once.
    Frame()->Publishing()->SetAwayNotice(1s);
    QLabel* pane = Frame()->PublishPane();
    ASSERT_TRUE(WaitWithEvents([&] { return pane->text() == "MQTT trying"; }, 10s))
        << pane->text().toStdString();
    // The words differ from the news of a broker that went away, since this one was never reached.
    const std::string never = "mqtt: no answer from the broker " + place + " for ";
    ASSERT_TRUE(WaitWithEvents(
        [&] { return Frame()->PromptText().toStdString().find(never) != std::string::npos; }, 10s))
        << Frame()->PromptText().toStdString();
    EXPECT_TRUE(pane->toolTip().toStdString().find("trying to reach the broker " + place) !=
                std::string::npos)
        << pane->toolTip().toStdString();
    // Said once: further looks have no news.
    EXPECT_TRUE(Frame()->Publishing()->Watch(std::chrono::steady_clock::now()).empty());
    EXPECT_TRUE(m_messages.empty());
}

// The status bar tells why in kelo-log's words, once, and that the server is back.
TEST_F(PublishWindow, TheStatusBarSaysWhyABrokerCannotBeUsed) {
    // The number is kept, so that the broker started later listens where the program is already
    // trying.
    const int port = FreeLoopbackPort();
    const std::string place = "127.0.0.1:" + std::to_string(port);
    Start(Ini("Broker=mqtt://" + place + "\nTopic=why\n"));
    const std::string why =
        "mqtt: cannot reach the broker " + place + ": connection refused; trying again";
    ASSERT_TRUE(WaitWithEvents(
        [&] { return Frame()->PromptText().toStdString().find(why) != std::string::npos; }, 10s))
        << Frame()->PromptText().toStdString();
    EXPECT_EQ(Frame()->PromptText().count(QString::fromStdString(why)), 1);
    // The publisher's own status keeps the same words that the prompt line shows.
    EXPECT_EQ(Frame()->Publishing()->Mqtt()->Status().lastError, why);

    MosquittoServer broker;
    ASSERT_TRUE(broker.Start(port));
    const std::string back = "mqtt: the broker " + place + " is back";
    ASSERT_TRUE(WaitWithEvents(
        [&] { return Frame()->PromptText().toStdString().find(back) != std::string::npos; }, 20s))
        << Frame()->PromptText().toStdString();
    // The news of the return replaces the reason, so the two do not stand side by side.
    EXPECT_EQ(Frame()->PromptText().toStdString().find(why), std::string::npos);
    EXPECT_TRUE(m_messages.empty()) << "no box holds up the window";
}

TEST_F(PublishWindow, NoPaneWithoutPublishing) {
    // The section is there but names no broker. The pane exists all the same and is merely hidden.
    Start(Ini(""));
    ASSERT_NE(Frame()->PublishPane(), nullptr);
    EXPECT_FALSE(Frame()->PublishPane()->isVisibleTo(Frame()->StatusBar()));
}

TEST_F(PublishWindow, TheDialogKeepsItsSettingsAndTheirSecretPrivately) {
    Start(Ini(""));
    ASSERT_EQ(Frame()->Publishing()->Mqtt(), nullptr);
    // Opened to all readers first, so that the 0600 found below must come from the program's own
    // write.
    chmod(m_settings->Path().c_str(), 0644);
    // Cancel writes nothing.
    OnModal([](QWidget* modal) {
        Edit(modal, "broker")->setText("mqtt://127.0.0.1:1");
        qobject_cast<QDialog*>(modal)->reject();
    });
    // Route answers true for a cancelled dialog too, so the unchanged file and the missing
    // publisher are what prove the cancel.
    ASSERT_TRUE(Frame()->Route(ID_SETUP_PUBLISH));
    EXPECT_EQ(SettingsText().find("Broker"), std::string::npos);
    EXPECT_EQ(Frame()->Publishing()->Mqtt(), nullptr);

    // A broker address that cannot be used is said, and the dialog comes again.
    AnswerPublishDialogTwice([](QDialog* dlg, int shown) {
        EXPECT_EQ(Edit(dlg, "password")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Edit(dlg, "token")->echoMode(), QLineEdit::Password);
        // The first address carries a user and password inside it, which is refused; the second is
        // the same without them.
        Edit(dlg, "broker")
            ->setText(shown == 1 ? "mqtt://bob:pw@127.0.0.1:1" : "mqtt://127.0.0.1:1");
        Edit(dlg, "topic")->setText("lab/b4");
        Edit(dlg, "user")->setText("bench");
        Edit(dlg, "password")->setText("s3cret pw");
        Edit(dlg, "influx")->setText("http://127.0.0.1:1/?db=lab");
    });
    ASSERT_TRUE(Frame()->Route(ID_SETUP_PUBLISH));
    EXPECT_EQ(m_shown, 2);
    // The refusal gave one message, and the accepted second round added none.
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("user or password"), std::string::npos) << m_messages[0];
    const std::string ini = SettingsText();
    EXPECT_NE(ini.find("Broker=mqtt://127.0.0.1:1\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Topic=lab/b4\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("User=bench\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Password=s3cret pw\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Influx=http://127.0.0.1:1/?db=lab\n"), std::string::npos) << ini;
    struct stat st {};
    ASSERT_EQ(stat(m_settings->Path().c_str(), &st), 0);
    // The mask leaves the nine permission bits: reading and writing for the owner, nothing for
    // anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(Frame()->Publishing()->Mqtt(), nullptr);
    EXPECT_NE(Frame()->Publishing()->Influx(), nullptr);

    // The next start publishes from the file.
    Restart();
    EXPECT_NE(Frame()->Publishing()->Mqtt(), nullptr);
}

// Every file written while the dialog's choices are kept: the password is never in one that
// others can read, not even when a later write of the command fails (here the InfluxDB
// address's, on a full disk).
TEST_F(PublishWindow, ATypedPasswordIsNeverInAFileOthersCanRead) {
    Start(Ini(""));
    chmod(m_settings->Path().c_str(), 0644);
    struct Seen {
        mode_t mode;
        bool password;
        bool token;
    };
    std::vector<Seen> seen;
    // The seam sees each write of a whole file before it is done. Its return value is the error to
    // pretend, with 0 letting the write go on.
    const WholeFileWriteSeam previous =
        SetWholeFileWriteSeam([&](const std::string&, int fd, std::string_view bytes) {
            struct stat st {};
            // The mode is taken from the open descriptor, so it is that of the very file the bytes
            // go into, a temporary one included.
            fstat(fd, &st);
            seen.push_back({st.st_mode & 07777, bytes.find("s3cret pw") != std::string::npos,
                            bytes.find("t0ken") != std::string::npos});
            // Fails the write that brings the InfluxDB address without the token yet, as a full
            // disk would; those before it, with the password among them, succeed.
            return bytes.find("Influx=") != std::string::npos &&
                           bytes.find("Token=") == std::string::npos
                       ? ENOSPC
                       : 0;
        });
    OnModal([](QWidget* modal) {
        auto* dlg = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dlg, nullptr);
        Edit(dlg, "broker")->setText("mqtt://127.0.0.1:1");
        Edit(dlg, "user")->setText("bench");
        Edit(dlg, "password")->setText("s3cret pw");
        Edit(dlg, "influx")->setText("http://127.0.0.1:1/?db=lab");
        Edit(dlg, "token")->setText("t0ken");
        QTest::mouseClick(dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    });
    ASSERT_TRUE(Frame()->Route(ID_SETUP_PUBLISH));
    // Put back before anything is read or checked, since the seam refers to the local list and
    // must not outlive it.
    SetWholeFileWriteSeam(previous);

    ASSERT_FALSE(seen.empty());
    bool passwordSeen = false;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        passwordSeen = passwordSeen || seen[i].password;
        // 077 covers the rights of the group and of others; writes without a secret may have any
        // mode.
        if (seen[i].password || seen[i].token) {
            EXPECT_EQ(seen[i].mode & 077, 0u);
        }
    }
    // Without this the loop above would also pass if the password had never been written.
    EXPECT_TRUE(passwordSeen);
    const std::string ini = SettingsText();
    // What was written before the failure stays in the file, and the address whose write failed is
    // absent.
    EXPECT_NE(ini.find("Password=s3cret pw"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("Influx="), std::string::npos) << ini;
    struct stat st {};
    ASSERT_EQ(stat(m_settings->Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // One word for the command; its choices hold for the run.
    EXPECT_EQ(m_messages, std::vector<std::string>{"The settings file " + m_settings->Path() +
                                                   " could not be updated: the disk is full. "
                                                   "The choice holds for this run only."});
    // The choice is in use for this run although it could not be stored.
    EXPECT_NE(Frame()->Publishing()->Influx(), nullptr);
}

// The tags of Setup > Publish (a bench name, the host's unless given) and its Home Assistant
// tick reach every reading and the broker.
TEST_F(PublishWindow, TheTagsAndTheHomeAssistantTickGoOutWithTheReadings) {
    MosquittoServer broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber sub(broker.Port(), "win/reading");
    // A subscriber of its own for the announcement, so the count of readings below is not mixed
    // with it.
    TestSubscriber announced(broker.Port(), "homeassistant/#");
    Start(Ini("Broker=mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "\nTopic=win\n"));
    AnswerPublishDialogTwice([](QDialog* dlg, int shown) {
        if (shown == 1) {
            EXPECT_EQ(Edit(dlg, "tags")->text().toStdString(), "bench=" + HostName());
            EXPECT_FALSE(dlg->findChild<QCheckBox*>("haDiscovery")->isChecked());
        }
        // A bare "bench" lacks the equals sign and is refused. The second text has two tags,
        // parted by a comma and a blank.
        Edit(dlg, "tags")->setText(shown == 1 ? "bench" : "bench=left, room=3");
        dlg->findChild<QCheckBox*>("haDiscovery")->setChecked(true);
    });
    ASSERT_TRUE(Frame()->Route(ID_SETUP_PUBLISH));
    EXPECT_EQ(m_shown, 2);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_NE(m_messages[0].find("Tags: a tag is KEY=VALUE"), std::string::npos) << m_messages[0];
    const std::string ini = SettingsText();
    EXPECT_NE(ini.find("Tags=bench=left, room=3\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("HaDiscovery=1\n"), std::string::npos) << ini;

    LogSamples(3);
    // Waits for all three readings, since the checks that follow go through whatever has arrived
    // by then.
    ASSERT_TRUE(sub.WaitFor([](const auto& m) { return m.size() >= 3; }, 10s));
    for (const MqttMessage& m : sub.Messages()) {
        const QJsonObject o =
            QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
        EXPECT_EQ(o["tags"].toObject()["bench"].toString(), "left");
        EXPECT_EQ(o["tags"].toObject()["room"].toString(), "3");
        // The frames hold 1.500 V, and volts need no scaling, so the SI value is the same number.
        EXPECT_EQ(o["si_value"].toDouble(), 1.5);
    }
    // The first announcement is enough: it must point to the topic of the readings and give their
    // unit.
    ASSERT_TRUE(announced.WaitFor([](const auto& m) { return !m.empty(); }, 10s));
    const QJsonObject config =
        QJsonDocument::fromJson(QByteArray::fromStdString(announced.Messages().front().payload))
            .object();
    EXPECT_EQ(config["state_topic"].toString(), "win/reading");
    EXPECT_EQ(config["unit_of_measurement"].toString(), "V");
}

} // namespace
