// Setup > Publish... and the window's publishing, against a real mosquitto.
#include "tests/app/app_fixture.h"

#include "app/publish_hub.h"
#include "publish/mqtt_publisher.h"
#include "resources/ids.h"
#include "tests/publish/servers.h"
#include "tests/support/frames.h"
#include "tests/support/pty.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTest>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

class PublishWindow : public AppTest {
protected:
    void TearDown() override {
        AppTest::TearDown();
        m_meter.reset();
    }
    // Starts a run on the pty and logs n samples of " 1.500" V, one each tick.
    void LogSamples(int n) {
        CKeloView* view = View();
        view->killTimer(view->TickTimerId());
        ASSERT_TRUE(Frame()->Route(ID_RUN_START));
        view->m_com.m_nReloadTicks = 1;
        const std::string frame = MakeFrame('B', " 1.500");
        // The first sample sets the function and range and is not logged.
        for (int tick = 0; view->LogLineCount() < n && tick < 20 * (n + 1); ++tick) {
            QSerialPort* port = view->m_com.m_hComm.get();
            m_meter->Write(frame);
            QElapsedTimer clock;
            clock.start();
            while (port && port->bytesAvailable() < qint64(frame.size()) &&
                   clock.elapsed() < 2000) {
                port->waitForReadyRead(20);
                QApplication::processEvents();
            }
            view->OnTimer();
        }
        ASSERT_EQ(view->LogLineCount(), n);
    }
    std::string Ini(const std::string& publish) const {
        return "[COMM]\nPort=0\nDevice1=" + m_meter->SlavePath() + "\n[Publish]\n" + publish;
    }
    std::unique_ptr<TestPty> m_meter = std::make_unique<TestPty>();
};

QLineEdit* Edit(QWidget* dialog, const char* name) {
    return dialog->findChild<QLineEdit*>(name);
}

TEST_F(PublishWindow, EveryLoggedSampleOfTheWindowIsPublished) {
    MosquittoServer broker;
    ASSERT_TRUE(broker.Start());
    TestSubscriber sub(broker.Port(), "win/#");
    Start(Ini("Broker=mqtt://127.0.0.1:" + std::to_string(broker.Port()) + "\nTopic=win\n"));
    ASSERT_NE(Frame()->Publishing()->Mqtt(), nullptr);
    LogSamples(5);
    ASSERT_TRUE(sub.WaitFor(
        [](const auto& m) {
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
        EXPECT_EQ(o["seq"].toInt(), ++seq);
        EXPECT_EQ(o["device"].toString().toStdString(), m_meter->SlavePath());
        EXPECT_EQ(o["line"].toString().toStdString(), View()->LogLineText(seq - 1));
        EXPECT_DOUBLE_EQ(o["value"].toDouble(), 1.5);
    }
    EXPECT_EQ(Frame()->PromptText(), "For Help, press F1");
}

TEST_F(PublishWindow, DroppedReadingsAreShownInTheStatusBar) {
    Start(Ini("Broker=mqtt://127.0.0.1:" + std::to_string(FreeLoopbackPort()) +
              "\nTopic=none\nQueue=2\n"));
    LogSamples(5);
    // The status bar's own second tells it.
    const QString expected = "For Help, press F1    Publishing: 3 readings dropped";
    EXPECT_TRUE(QTest::qWaitFor([&] { return Frame()->PromptText() == expected; }, 10000))
        << Frame()->PromptText().toStdString();
}

TEST_F(PublishWindow, TheDialogKeepsItsSettingsAndTheirSecretPrivately) {
    Start(Ini(""));
    ASSERT_EQ(Frame()->Publishing()->Mqtt(), nullptr);
    chmod(m_settings->Path().c_str(), 0644);
    // Cancel writes nothing.
    OnModal([](QWidget* modal) {
        Edit(modal, "broker")->setText("mqtt://127.0.0.1:1");
        qobject_cast<QDialog*>(modal)->reject();
    });
    ASSERT_TRUE(Frame()->Route(ID_SETUP_PUBLISH));
    EXPECT_EQ(SettingsText().find("Broker"), std::string::npos);
    EXPECT_EQ(Frame()->Publishing()->Mqtt(), nullptr);

    // A broker address that cannot be used is said, and the dialog comes again.
    int shown = 0;
    std::function<void(QWidget*)> fill = [&](QWidget* modal) {
        auto* dlg = qobject_cast<QDialog*>(modal);
        if (!dlg) {
            modal->close();
            return;
        }
        ++shown;
        EXPECT_EQ(Edit(dlg, "password")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(Edit(dlg, "token")->echoMode(), QLineEdit::Password);
        Edit(dlg, "broker")
            ->setText(shown == 1 ? "mqtt://bob:pw@127.0.0.1:1" : "mqtt://127.0.0.1:1");
        Edit(dlg, "topic")->setText("lab/b4");
        Edit(dlg, "user")->setText("bench");
        Edit(dlg, "password")->setText("s3cret pw");
        Edit(dlg, "influx")->setText("http://127.0.0.1:1/?db=lab");
        if (shown == 1)
            OnModal(fill);
        QTest::mouseClick(dlg->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok),
                          Qt::LeftButton);
    };
    OnModal(fill);
    ASSERT_TRUE(Frame()->Route(ID_SETUP_PUBLISH));
    EXPECT_EQ(shown, 2);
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
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(Frame()->Publishing()->Mqtt(), nullptr);
    EXPECT_NE(Frame()->Publishing()->Influx(), nullptr);

    // The next start publishes from the file.
    Restart();
    EXPECT_NE(Frame()->Publishing()->Mqtt(), nullptr);
}

} // namespace
