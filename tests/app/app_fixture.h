#pragma once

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

// The whole program started on a settings file of the test's own, with the messages the user
// would see collected instead of shown.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts the program; the settings file holds ini. Fails the test when start-up fails.
    void Start(const std::string& ini = {});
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
};

// Lets queued calls and posted events run.
void ProcessEvents();

// Runs act on the modal dialog that the next command opens, once it is up.
void OnModal(std::function<void(QWidget*)> act);

// What OnModal does to a file dialog as a user who chooses path in it: looks at it first (when
// look is given), then chooses path and confirms, or cancels for an empty path. Any other
// dialog is closed. kind, when given, receives the class of the dialog that came up.
std::function<void(QWidget*)> ChooseInFileDialog(const QString& path, QString* kind = nullptr,
                                                 std::function<void(QFileDialog*)> look = {});
