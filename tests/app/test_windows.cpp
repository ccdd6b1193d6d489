// Several measurement windows at once: the status bar tells of the window in front, the Window
// menu lists them all with their ports and files and picks one, Ctrl+Tab goes round all of
// them, and a port one window holds is refused to another in words that name it.
#include "tests/app/app_fixture.h"

#include "app/comm_port_dlg.h"
#include "resources/ids.h"
#include "tests/charts/chart_lines.h"
#include "tests/support/frames.h"
#include "tests/support/pty.h"
#include "widgets/menu_builder.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>

namespace {

QMenu* WindowMenu(const QMenuBar* bar) {
    for (QAction* a : bar->actions())
        if (a->menu() && a->text() == "&Window")
            return a->menu();
    return nullptr;
}

class Windows : public AppTest {
protected:
    void TearDown() override {
        AppTest::TearDown();
        m_com2.reset();
        m_com3.reset();
    }

    // Two windows: the first on COM2, the second (in front) on COM3, chosen in its dialog.
    void StartTwo() {
        Start("[COMM]\nPort=1\nDevice2=" + m_com2->SlavePath() +
              "\nDevice3=" + m_com3->SlavePath() + "\n");
        ASSERT_TRUE(Frame()->Route(ID_FILE_NEW));
        ProcessEvents();
        ASSERT_EQ(Frame()->Views().size(), 2u);
        ChoosePort(IDC_COM3);
        ASSERT_EQ(View(), Second());
        ASSERT_EQ(Second()->m_portParams.m_nPort, 2);
    }
    // Setup > Comm Port in the window in front, choosing the radio button given.
    void ChoosePort(int radio) {
        OnModal([radio](QWidget* modal) {
            auto* dlg = qobject_cast<CCommPortDlg*>(modal);
            if (!dlg) {
                modal->close();
                return;
            }
            QTest::mouseClick(qobject_cast<QRadioButton*>(dlg->Item(radio)), Qt::LeftButton);
            dlg->accept();
        });
        ASSERT_TRUE(Frame()->Route(ID_COMM_PORT));
        ProcessEvents();
    }
    CKeloView* First() const { return Frame()->Views()[0]; }
    CKeloView* Second() const { return Frame()->Views()[1]; }
    QString Tip(int id) const {
        for (QLabel* pane : Frame()->StatusBar()->findChildren<QLabel*>())
            if (pane->property("indicatorId").toInt() == id)
                return pane->toolTip();
        return QString();
    }
    // The Window menu as it opens: the texts of the window entries and which one is checked.
    QStringList WindowEntries(int* checked = nullptr) {
        QMenu* menu = WindowMenu(Frame()->menuBar());
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return {};
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* a : menu->actions()) {
            const int id = CommandId(a);
            if (id < AFX_IDM_FIRST_MDICHILD)
                continue;
            if (checked && a->isChecked())
                *checked = id - AFX_IDM_FIRST_MDICHILD;
            texts.append(a->text());
        }
        return texts;
    }
    void Pick(int index) {
        QMenu* menu = WindowMenu(Frame()->menuBar());
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (CommandId(a) == AFX_IDM_FIRST_MDICHILD + index)
                a->trigger();
        ProcessEvents();
    }

    std::unique_ptr<TestPty> m_com2 = std::make_unique<TestPty>();
    std::unique_ptr<TestPty> m_com3 = std::make_unique<TestPty>();
};

TEST_F(Windows, ThePortAndFilePanesAreTheWindowInFront) {
    StartTwo();
    EXPECT_EQ(Pane(ID_INDICATOR_PORT), "COM 3");
    EXPECT_EQ(Tip(ID_INDICATOR_PORT).toStdString(), m_com3->SlavePath());

    QTemporaryDir dir;
    const QString path = dir.filePath("bench.kvd");
    std::ofstream(path.toStdString(), std::ios::binary)
        << ChartLine(LabelOf('B'), " 1.500", " Vdc") << '\n';
    // File > Open in the second window, as the user does it.
    AnswerNextFileDialog(path);
    ASSERT_TRUE(Frame()->Route(ID_FILE_OPEN));
    ProcessEvents();
    ASSERT_EQ(Pane(ID_INDICATOR_FILE), "bench.kvd");
    Pick(0);
    ASSERT_EQ(View(), First());
    EXPECT_EQ(Pane(ID_INDICATOR_PORT), "COM 2");
    EXPECT_EQ(Tip(ID_INDICATOR_PORT).toStdString(), m_com2->SlavePath());
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME") << "the first window has no file";
    // What a window behind does to its panes waits until it is in front.
    const QString later = dir.filePath("later.kvd");
    QFile::copy(path, later);
    ASSERT_TRUE(Second()->OpenDataFile(later.toStdString()));
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");
    EXPECT_TRUE(Tip(ID_INDICATOR_FILE).isEmpty());
    // A dB reference chosen in the first window is the first window's.
    ASSERT_TRUE(Frame()->Route(ID_DB_50OHM));
    EXPECT_EQ(Pane(ID_INDICATOR_DBREF), "  50 Ohm");

    Pick(1);
    ASSERT_EQ(View(), Second());
    EXPECT_EQ(Pane(ID_INDICATOR_PORT), "COM 3");
    EXPECT_EQ(Tip(ID_INDICATOR_PORT).toStdString(), m_com3->SlavePath());
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "later.kvd");
    EXPECT_EQ(Tip(ID_INDICATOR_FILE), QDir::toNativeSeparators(later));
    EXPECT_EQ(Pane(ID_INDICATOR_DBREF), " 600 Ohm");

    // Back: the first window's texts, as it left them.
    Pick(0);
    EXPECT_EQ(Pane(ID_INDICATOR_PORT), "COM 2");
    EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");
    EXPECT_EQ(Pane(ID_INDICATOR_DBREF), "  50 Ohm");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(Windows, TheWindowMenuListsEachWindowWithItsPortAndFileAndPicksOne) {
    StartTwo();
    int checked = -1;
    const QStringList entries = WindowEntries(&checked);
    EXPECT_EQ(entries, (QStringList{
                           QStringLiteral("&1 Window 1: COM 2 (%1), NONAME")
                               .arg(QString::fromStdString(m_com2->SlavePath())),
                           QStringLiteral("&2 Window 2: COM 3 (%1), NONAME")
                               .arg(QString::fromStdString(m_com3->SlavePath())),
                       }));
    EXPECT_EQ(checked, 1) << "the window in front is checked";
    Pick(0);
    EXPECT_EQ(View(), First());
    checked = -1;
    EXPECT_EQ(WindowEntries(&checked).size(), 2) << "opened again, the list is not doubled";
    EXPECT_EQ(checked, 0);

    // Cascade and Tile lay all the windows out, none maximised any more.
    for (int id : {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ}) {
        SCOPED_TRACE(id);
        for (QMdiSubWindow* w : Frame()->MdiArea()->subWindowList())
            w->showMaximized();
        ASSERT_TRUE(Frame()->Route(id));
        ProcessEvents();
        const QList<QMdiSubWindow*> all = Frame()->MdiArea()->subWindowList();
        ASSERT_EQ(all.size(), 2);
        for (QMdiSubWindow* w : all)
            EXPECT_FALSE(w->isMaximized());
        EXPECT_NE(all[0]->geometry().topLeft(), all[1]->geometry().topLeft());
    }
}

TEST_F(Windows, CtrlTabGoesRoundAllTheWindows) {
    StartTwo();
    ASSERT_TRUE(Frame()->Route(ID_FILE_NEW));
    ProcessEvents();
    const std::vector<CKeloView*> views = Frame()->Views();
    ASSERT_EQ(views.size(), 3u);
    ASSERT_EQ(View(), views[2]);
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    std::vector<CKeloView*> seen;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Frame(),
                        Qt::Key_Tab, Qt::ControlModifier);
        ProcessEvents();
        seen.push_back(View());
    }
    EXPECT_EQ(seen, (std::vector<CKeloView*>{views[0], views[1], views[2], views[0]}));
    seen.clear();
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : Frame(),
                        Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        ProcessEvents();
        seen.push_back(View());
    }
    EXPECT_EQ(seen, (std::vector<CKeloView*>{views[2], views[1], views[0]}));
}

// Two windows on the same port: the second Start names the first window's COM and no
// system service.
TEST_F(Windows, APortHeldByAnotherWindowIsNamedAsSuch) {
    StartTwo();
    Pick(0);
    ASSERT_TRUE(Frame()->Route(ID_RUN_START));
    ASSERT_EQ(First()->m_bRunning, 1);
    Pick(1);
    ChoosePort(IDC_COM2);
    m_messages.clear();
    Frame()->Route(ID_RUN_START);
    EXPECT_EQ(Second()->m_bRunning, 0);
    ASSERT_EQ(m_messages.size(), 1u);
    const std::string& text = m_messages[0];
    EXPECT_EQ(text.substr(0, text.find('\n')), "Failed to Open ComPort");
    EXPECT_NE(text.find("COM2 is open in another Pirandel 2 window."), std::string::npos) << text;
    for (const char* absent : {"ModemManager", "brltty", "this program"})
        EXPECT_EQ(text.find(absent), std::string::npos) << absent << " in:\n" << text;
    EXPECT_EQ(First()->m_bRunning, 1) << "the holder runs on";

    // Once the first window stops, the second may have the port.
    Pick(0);
    ASSERT_TRUE(Frame()->Route(ID_RUN_STOP));
    Pick(1);
    ASSERT_TRUE(Frame()->Route(ID_RUN_START));
    EXPECT_EQ(Second()->m_bRunning, 1);
    Frame()->Route(ID_RUN_STOP);
}

} // namespace
