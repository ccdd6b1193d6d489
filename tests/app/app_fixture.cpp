#include "tests/app/app_fixture.h"

#include "widgets/menu_builder.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <chrono>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How long a test waits for a dialog it expects, and how long a dialog may stand unanswered.
constexpr auto kDialogDeadline = std::chrono::seconds(20);
constexpr auto kUnansweredDeadline = std::chrono::seconds(3);

struct ModalPoll {
    QPointer<QTimer> timer;
    Clock::time_point deadline;
};

// The polls of OnModal that no dialog has met yet; a test's own go with it.
std::vector<ModalPoll>& PendingModalPolls() {
    static std::vector<ModalPoll> polls;
    return polls;
}

// An answer at work on its dialog counts as waiting on it.
int g_answersAtWork = 0;

bool AnyModalPollWaiting() {
    if (g_answersAtWork > 0)
        return true;
    for (const ModalPoll& poll : PendingModalPolls())
        if (poll.timer && poll.timer->isActive())
            return true;
    return false;
}

std::deque<QString>& FileAnswers() {
    static std::deque<QString> answers;
    return answers;
}

std::vector<FileDialogRequest>& AskedFileDialogs() {
    static std::vector<FileDialogRequest> asked;
    return asked;
}

QString TakeFileAnswer(const FileDialogRequest& request) {
    AskedFileDialogs().push_back(request);
    if (FileAnswers().empty()) {
        ADD_FAILURE() << "a " << (request.save ? "Save" : "Open")
                      << " file dialog came up that the test does not answer (it offered \""
                      << request.offered.toStdString() << "\"); cancelled";
        return {};
    }
    QString answer = FileAnswers().front();
    FileAnswers().pop_front();
    return answer;
}

// What a dialog shows, for a failure that has to say what was on the screen.
std::string DescribeModal(QWidget* modal) {
    std::string text = modal->metaObject()->className();
    text += " \"" + modal->windowTitle().toStdString() + "\"";
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        text += ": " + box->text().toStdString();
    for (auto* label : modal->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            text += " | " + label->text().toStdString();
    for (auto* edit : modal->findChildren<QLineEdit*>())
        if (edit->isVisible())
            text += " | [" + edit->text().toStdString() + "]";
    return text;
}

void CloseModal(QWidget* modal) {
    if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->done(QDialog::Rejected);
    else
        modal->close();
}

// Fails the test on a dialog that stands with nobody to answer it, and closes it, so that a
// missing or wrong answer costs seconds, never the run.
QTimer* StartModalWatch() {
    auto* watch = new QTimer;
    watch->setInterval(50);
    auto since = std::make_shared<std::pair<QPointer<QWidget>, Clock::time_point>>();
    QObject::connect(watch, &QTimer::timeout, [since] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || AnyModalPollWaiting()) {
            since->first = nullptr;
            return;
        }
        if (since->first != modal) {
            *since = {modal, Clock::now()};
            return;
        }
        if (Clock::now() - since->second < kUnansweredDeadline)
            return;
        ADD_FAILURE() << "a dialog stood unanswered: " << DescribeModal(modal);
        since->first = nullptr;
        CloseModal(modal);
    });
    watch->start();
    return watch;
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
    FileAnswers().clear();
    AskedFileDialogs().clear();
    SetFileDialogAnswer(TakeFileAnswer);
    m_modalWatch = StartModalWatch();
}

void AppTest::UseRealFileDialogs() {
    SetFileDialogAnswer({});
}

void AppTest::TearDown() {
    Stop();
    for (const ModalPoll& poll : PendingModalPolls())
        delete poll.timer.data();
    PendingModalPolls().clear();
    delete m_modalWatch;
    m_modalWatch = nullptr;
    EXPECT_TRUE(FileAnswers().empty())
        << FileAnswers().size() << " file dialog answers were never asked for";
    FileAnswers().clear();
    SetFileDialogAnswer({});
    m_settings.reset();
    SetMessageSink(m_previousSink);
}

void AppTest::Start(const std::string& ini) {
    if (!m_settings)
        m_settings = std::make_unique<TempSettings>(ini);
    m_app = std::make_unique<CKeloApp>();
    ASSERT_TRUE(m_app->InitInstance());
    ProcessEvents();
    // The main window's activation is still on its way otherwise, and would take the focus
    // from the first dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame(), 10000));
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
    const Clock::time_point deadline = Clock::now() + kDialogDeadline;
    PendingModalPolls().push_back({poll, deadline});
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, act, deadline] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            if (Clock::now() > deadline) {
                ADD_FAILURE() << "the dialog the test waits for did not come up";
                poll->stop();
            }
            return;
        }
        poll->stop();
        poll->deleteLater();
        ++g_answersAtWork;
        act(modal);
        --g_answersAtWork;
    });
    poll->start();
}

void AnswerNextFileDialog(const QString& path) {
    FileAnswers().push_back(path);
}

const std::vector<FileDialogRequest>& FileDialogsAsked() {
    return AskedFileDialogs();
}

std::function<void(QWidget*)> ChooseInFileDialog(const QString& path, QString* kind,
                                                 std::function<void(QFileDialog*)> look) {
    return [path, kind, look](QWidget* modal) {
        if (kind)
            *kind = modal->metaObject()->className();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "a file dialog was expected: " << DescribeModal(modal);
            CloseModal(modal);
            return;
        }
        // A person types only into a dialog in front of them: until it is active, the name box
        // has no focus, and the dialog takes what is typed there for folders to select.
        if (!QTest::qWaitFor([dialog] { return dialog->isActiveWindow(); }, 10000)) {
            ADD_FAILURE() << "the file dialog never became active";
            CloseModal(dialog);
            return;
        }
        if (look)
            look(dialog);
        auto* buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (!buttons || !name) {
            ADD_FAILURE() << "the file dialog has no name box or buttons";
            CloseModal(dialog);
            return;
        }
        QPushButton* press = nullptr;
        if (path.isEmpty()) {
            press = buttons->button(QDialogButtonBox::Cancel);
        } else {
            name->setFocus(Qt::OtherFocusReason);
            name->selectAll();
            QTest::keyClick(name, Qt::Key_Backspace);
            QTest::keyClicks(name, path);
            if (!name->hasFocus()) {
                ADD_FAILURE() << "the name box lost the focus while typing";
                CloseModal(dialog);
                return;
            }
            press = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave
                                        ? QDialogButtonBox::Save
                                        : QDialogButtonBox::Open);
        }
        if (!press) {
            ADD_FAILURE() << "the file dialog has no button to press";
            CloseModal(dialog);
            return;
        }
        press->click();
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the file dialog stayed up after its button: "
                          << DescribeModal(dialog);
            CloseModal(dialog);
        }
    };
}
