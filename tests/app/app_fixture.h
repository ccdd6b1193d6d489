#pragma once

#include "app/data_file_dialogs.h"
#include "app/kelo_app.h"
#include "app/kelo_view.h"
#include "app/main_frame.h"
#include "platform/message_box.h"
#include "tests/support/temp_settings.h"

#include <QAction>
#include <QList>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QTimer;

// The whole program started on a settings file of the test's own, with the messages the user
// would see collected instead of shown.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program; the settings file holds ini. Fails the test when start-up fails.
    void Start(const std::string& ini = {});
    // The file dialogs of this test are the toolkit's own, shown and answered through OnModal;
    // otherwise each one takes the next AnswerNextFileDialog answer without being shown.
    void UseRealFileDialogs();
    // Ends the program as Exit does and starts it again on the same settings file. Whatever the
    // windows hold unsaved is dropped without asking.
    void Restart();
    void Stop();

    CMainFrame* Frame() const { return m_app ? m_app->MainFrame() : nullptr; }
    CKeloView* View() const { return Frame() ? Frame()->ActiveView() : nullptr; }

    QAction* MenuAction(int id) const;
    QAction* ToolbarAction(int id) const;
    QString Pane(int indicatorId) const { return Frame()->StatusPaneText(indicatorId); }
    std::string SettingsText() const { return m_settings ? m_settings->Read() : std::string(); }

    std::unique_ptr<TempSettings> m_settings;
    std::unique_ptr<CKeloApp> m_app;
    std::vector<std::string> m_messages;

private:
    MessageSink m_previousSink;
    QTimer* m_modalWatch = nullptr;
};

// Lets queued calls and posted events run.
void ProcessEvents();

// Runs act on the modal dialog that the next command opens, once it is up. A dialog that does
// not come up within a deadline fails the test, and so does a dialog left up that nobody
// answers (it is then closed, and what it showed is in the failure).
void OnModal(std::function<void(QWidget*)> act);

// The next file dialog is answered with path as if typed and confirmed, or cancelled for an
// empty path; it is not shown. Every answer must be taken by the end of the test.
void AnswerNextFileDialog(const QString& path);
// The file dialogs asked for since the test began, in order.
const std::vector<FileDialogRequest>& FileDialogsAsked();

// What OnModal does to a real file dialog (UseRealFileDialogs) as a user who chooses path in
// it: once the dialog is active (and its folder listed), looks at it (when look is given),
// types path into the name box and presses Open or Save; an empty path presses Cancel. The
// dialog must be gone after the press. kind, when given, receives the class of the dialog.
std::function<void(QWidget*)> ChooseInFileDialog(const QString& path, QString* kind = nullptr,
                                                 std::function<void(QFileDialog*)> look = {});
