#include "tests/app/app_fixture.h"

#include "widgets/menu_builder.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>
#include <QToolBar>

#include <memory>
#include <vector>

namespace {

// The polls of OnModal that no dialog has met yet; a test's own go with it.
std::vector<QPointer<QTimer>>& PendingModalPolls() {
    static std::vector<QPointer<QTimer>> polls;
    return polls;
}

} // namespace

void ProcessEvents() {
    // Deferred deletions are not run by processEvents outside an event loop; what they post
    // in turn is run by the next round.
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void AppTest::SetUp() {
    m_previousSink =
        SetMessageSink([this](const std::string& text) { m_messages.push_back(text); });
}

void AppTest::TearDown() {
    Stop();
    for (const QPointer<QTimer>& poll : PendingModalPolls())
        delete poll.data();
    PendingModalPolls().clear();
    m_settings.reset();
    SetMessageSink(m_previousSink);
}

void AppTest::Start(const std::string& ini) {
    if (!m_settings)
        m_settings = std::make_unique<TempSettings>(ini);
    m_app = std::make_unique<CKeloApp>();
    ASSERT_TRUE(m_app->InitInstance());
    ProcessEvents();
    ASSERT_NE(View(), nullptr);
}

void AppTest::Stop() {
    if (!m_app)
        return;
    if (Frame()) {
        // What a test left unsaved goes without the question, which nobody would answer.
        for (CKeloView* view : Frame()->Views()) {
            view->m_bLogUnsaved = 0;
            view->m_bDumpUnsaved = 0;
        }
        Frame()->close();
    }
    ProcessEvents();
    m_app->ExitInstance();
    m_app.reset();
    ProcessEvents();
}

void AppTest::Restart() {
    Stop();
    Start();
}

QAction* AppTest::MenuAction(int id) const {
    for (QAction* a : CommandActions(Frame()->menuBar()))
        if (CommandId(a) == id)
            return a;
    return nullptr;
}

QAction* AppTest::ToolbarAction(int id) const {
    for (QAction* a : Frame()->ToolBar()->actions())
        if (CommandId(a) == id)
            return a;
    return nullptr;
}

void OnModal(std::function<void(QWidget*)> act) {
    // A timer of its own rather than a poll that holds itself, which would never be freed.
    auto* poll = new QTimer;
    PendingModalPolls().push_back(poll);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

std::function<void(QWidget*)> ChooseInFileDialog(const QString& path, QString* kind,
                                                 std::function<void(QFileDialog*)> look) {
    return [path, kind, look](QWidget* modal) {
        if (kind)
            *kind = modal->metaObject()->className();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        if (look)
            look(dialog);
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept(); // as the Open or Save button does
    };
}
