// Closing a measurement window or the program while its log holds lines that were never saved:
// the user is asked Save, Discard or Cancel in a real box, and nothing is asked when nothing
// would be lost.
#include "tests/app/run_fixture.h"

#include "resources/ids.h"
#include "tests/support/frames.h"

#include <QAbstractButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

namespace {

struct Question {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
};

std::string ReadFile(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Closing : public RunTest {
protected:
    // A run that logged two lines, still running.
    void LogTwoLines() {
        StartProgram();
        Frame()->show();
        StartRun();
        for (const char* v : {" 1.000", " 1.001", " 1.002"})
            SendAndTick(MakeFrame('B', v));
        ASSERT_EQ(View()->Core().LogLineCount(), 2);
    }

    // Answers the next question box with answer; then chooses saveAs in the Save dialog that
    // follows, when given (empty: Cancel).
    void Answer(QMessageBox::StandardButton answer, std::optional<QString> saveAs = {}) {
        if (saveAs)
            AnswerNextFileDialog(*saveAs);
        OnModal([this, answer](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box) {
                m_unexpected.push_back(modal->metaObject()->className());
                modal->close();
                return;
            }
            m_asked.push_back({box->windowTitle(), box->text(), box->standardButtons()});
            box->button(answer)->click();
        });
    }
    // Then the Save dialog: the file is chosen, or the dialog cancelled for an empty path.
    static std::optional<QString> SaveAs(const QString& path) { return path; }

    QMdiSubWindow* Window(int i) const { return Frame()->MdiArea()->subWindowList().value(i); }
    // The measurement window's own Close, as its close box and Ctrl+F4 do.
    void CloseBox(QMdiSubWindow* window) {
        for (QAction* a : window->systemMenu()->actions())
            if (a->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                a->trigger();
        ProcessEvents();
    }
    bool Running() const {
        return Frame()->isVisible() && View() && View()->Core().m_bRunning == 1;
    }

    std::vector<Question> m_asked;
    std::vector<std::string> m_unexpected;
    QTemporaryDir m_dir;
};

TEST_F(Closing, CancelKeepsTheWindowAndTheRun) {
    LogTwoLines();
    Answer(QMessageBox::Cancel);
    CloseBox(Window(0));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].title, "Pirandel 2");
    EXPECT_TRUE(m_asked[0].text.contains("never saved")) << m_asked[0].text.toStdString();
    EXPECT_EQ(m_asked[0].buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    ASSERT_TRUE(Running());
    EXPECT_TRUE(View()->Core().m_com.m_bPortOpen);
    // The run goes on logging.
    SendAndTick(MakeFrame('B', " 1.003"));
    EXPECT_EQ(View()->Core().LogLineCount(), 3);

    // Closing the program is asked the same; Cancel keeps it.
    Answer(QMessageBox::Cancel);
    EXPECT_FALSE(Frame()->close());
    EXPECT_EQ(m_asked.size(), 2u);
    EXPECT_TRUE(Running());
    EXPECT_TRUE(m_unexpected.empty());
}

TEST_F(Closing, DiscardEndsTheProgramAndAsksNoMore) {
    LogTwoLines();
    Answer(QMessageBox::Discard);
    CloseBox(Window(0));
    ProcessEvents();
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_TRUE(Frame()->Views().empty());
}

TEST_F(Closing, TheQuestionIsAnsweredFromTheKeyboard) {
    LogTwoLines();
    QStringList texts;
    OnModal([&texts](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (!box) {
            modal->close();
            return;
        }
        for (QAbstractButton* b : box->buttons())
            texts.append(b->text());
        // A mnemonic is a shortcut of the box's window: it only works once the box is the
        // active window, which the platform may say a moment after the box is up. (The box's
        // QWindow counts as active while its parent is, so qWaitForWindowActive cannot tell.)
        if (!QTest::qWaitFor([box] { return QApplication::activeWindow() == box; }, 10000))
            ADD_FAILURE() << "the question never became the active window";
        QTest::keyClick(box, Qt::Key_D, Qt::AltModifier);
    });
    CloseBox(Window(0));
    ProcessEvents();
    texts.sort();
    EXPECT_EQ(texts, (QStringList{"&Cancel", "&Discard", "&Save"}));
    EXPECT_TRUE(Frame()->Views().empty()) << "Alt+D discarded the log and closed";
}

TEST_F(Closing, SaveWritesTheLogThenEnds) {
    LogTwoLines();
    const QString path = m_dir.filePath("kept.kvd");
    Answer(QMessageBox::Save, SaveAs(path));
    MenuAction(ID_APP_EXIT)->trigger();
    ProcessEvents();
    EXPECT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(ReadFile(path).size(), 2u * 68u);
    EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(Closing, ACancelledOrFailedSaveKeepsTheWindow) {
    LogTwoLines();
    // The Save dialog cancelled.
    Answer(QMessageBox::Save, SaveAs(QString()));
    CloseBox(Window(0));
    ASSERT_TRUE(Running());
    // A file that cannot be written: the program's own message, and the window stays.
    Answer(QMessageBox::Save, SaveAs(m_dir.filePath("no such folder/x.kvd")));
    EXPECT_FALSE(Frame()->close());
    EXPECT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_messages, std::vector<std::string>{"File Save Error!\nNo such file or folder."});
    ASSERT_TRUE(Running());
    EXPECT_EQ(View()->Core().LogLineCount(), 2);
    EXPECT_TRUE(m_unexpected.empty());
}

TEST_F(Closing, AStoppedRunAndAReceivedDumpAreAskedAboutToo) {
    LogTwoLines();
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    Answer(QMessageBox::Cancel);
    EXPECT_FALSE(Frame()->close()) << "Exit, Alt+F4 and the main window's close box";
    EXPECT_EQ(m_asked.size(), 1u);

    // A dump from the meter, not saved yet.
    StartRun();
    std::string dump("\x02Z");
    dump += std::string(1022, '\0');
    SendAndTick(dump);
    ASSERT_EQ(View()->Core().m_nViewMode, 2);
    Answer(QMessageBox::Cancel);
    EXPECT_FALSE(Frame()->close());
    ASSERT_EQ(m_asked.size(), 2u);
    EXPECT_TRUE(m_asked[1].text.contains("dump")) << m_asked[1].text.toStdString();
    // Saved, it goes without a word.
    const QString path = m_dir.filePath("dump.kvd");
    AnswerNextFileDialog(path);
    ASSERT_TRUE(Frame()->Route(ID_FILE_SAVE));
    EXPECT_EQ(ReadFile(path).size(), 4112u);
    EXPECT_TRUE(Frame()->close());
    EXPECT_EQ(m_asked.size(), 2u);
}

// The window Ctrl+N opened ends the program when it closes: the first window's log is asked
// about as well, and a Cancel there keeps both windows.
TEST_F(Closing, ClosingTheSecondWindowAsksForTheFirst) {
    LogTwoLines();
    ASSERT_TRUE(Frame()->Route(ID_FILE_NEW));
    ASSERT_EQ(Frame()->Views().size(), 2u);
    Answer(QMessageBox::Cancel);
    CloseBox(Window(1));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(m_asked[0].text.contains("window 1")) << m_asked[0].text.toStdString();
    EXPECT_EQ(Frame()->Views().size(), 2u);
    EXPECT_TRUE(Frame()->isVisible());

    Answer(QMessageBox::Discard);
    CloseBox(Window(1));
    ProcessEvents();
    EXPECT_EQ(m_asked.size(), 2u) << "asked once, not again as the program ends";
    EXPECT_FALSE(Frame()->isVisible());
    EXPECT_TRUE(m_unexpected.empty());
}

TEST_F(Closing, NothingIsAskedForARunThatLoggedNothing) {
    StartProgram();
    Frame()->show();
    StartRun();
    SendAndTick(MakeFrame('B', " 1.000")); // starts the log, logs nothing
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    ASSERT_EQ(View()->Core().LogLineCount(), 0);
    Answer(QMessageBox::Cancel); // would keep the program, had anything asked
    CloseBox(Window(0));
    ProcessEvents();
    EXPECT_TRUE(m_asked.empty());
    EXPECT_FALSE(Frame()->isVisible());
}

TEST_F(Closing, NothingIsAskedForALogSavedOrOpenedAsItIs) {
    LogTwoLines();
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    const QString path = m_dir.filePath("saved.kvd");
    AnswerNextFileDialog(path);
    ASSERT_TRUE(Frame()->Route(ID_FILE_SAVE));
    ASSERT_EQ(ReadFile(path).size(), 2u * 68u);
    EXPECT_FALSE(View()->Core().HasUnsavedData());

    View()->Core().ClearLogList();
    AnswerNextFileDialog(path); // the Open dialog takes the file the same way
    ASSERT_TRUE(Frame()->Route(ID_FILE_OPEN));
    ProcessEvents();
    ASSERT_EQ(View()->Core().LogLineCount(), 2);
    Answer(QMessageBox::Cancel);
    EXPECT_TRUE(Frame()->close());
    ProcessEvents();
    EXPECT_TRUE(m_asked.empty());
    EXPECT_FALSE(Frame()->isVisible());
}

} // namespace
