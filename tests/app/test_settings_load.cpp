/*
 * Starts the application on prepared settings files and compares what the view's core, the menus
 * and the status panes hold with what the text of the file should give. The table test makes a new
 * settings file per case, starts, runs an update pass, reads everything back and stops before it
 * looks at the file again. A second test starts the application by hand, because its event filter
 * has to be in place before the main window appears.
 */
#include "tests/app/app_fixture.h"

#include "resources/ids.h"

#include <QApplication>

namespace {

constexpr int kSamplingIds[] = {ID_SAMPLING_250MSEC, ID_SAMPLING_500MSEC, ID_SAMPLING_1SEC,
                                ID_SAMPLING_2SEC,    ID_SAMPLING_5SEC,    ID_SAMPLING_10SEC};

} // namespace

class SettingsLoad : public AppTest {
protected:
    // Both ends belong to the range, and an id without a menu action is skipped. The ids come back
    // in ascending order, which the expected lists must follow because vectors compare element by
    // element.
    std::vector<int> Checked(int first, int last) {
        std::vector<int> ids;
        for (int id = first; id <= last; ++id)
            if (QAction* a = MenuAction(id); a && a->isChecked())
                ids.push_back(id);
        return ids;
    }
    std::vector<int> CheckedSampling() {
        std::vector<int> ids;
        for (int id : kSamplingIds)
            if (MenuAction(id)->isChecked())
                ids.push_back(id);
        return ids;
    }
};

TEST_F(SettingsLoad, CasesGiveTicksCheckMarksAndPanes) {
    // ini is both the input and the text expected in the file after exit. port counts from 0 while
    // portPane counts from 1, so Port=7 shows "COM 8".
    struct Case {
        const char* ini;
        int port;
        int ticks;
        int ohms;
        float kiloOhms;
        std::vector<int> sampling;
        std::vector<int> db;
        const char* dbPane;
        const char* samplingPane;
        const char* portPane;
    };
    // Tick count and pane text are read independently: Current=40 under the text "  5 SEC" runs at
    // 38 ticks, checks the 2 SEC item and still shows "  5 SEC". A stored 38 also runs at 38 but
    // checks nothing.
    const Case cases[] = {
        {"", 1, 16, 600, 0.6f, {ID_SAMPLING_1SEC}, {ID_DB_600OHM}, " 600 Ohm", "  1 SEC", "COM 2"},
        {"[Sampling Time]\nCurrent=38\nUse display=\"  2 SEC\"\n",
         1,
         38,
         600,
         0.6f,
         {},
         {ID_DB_600OHM},
         " 600 Ohm",
         "  2 SEC",
         "COM 2"},
        {"[Sampling Time]\nCurrent=40\nUse display=\"  5 SEC\"\n",
         1,
         38,
         600,
         0.6f,
         {ID_SAMPLING_2SEC},
         {ID_DB_600OHM},
         " 600 Ohm",
         "  5 SEC",
         "COM 2"},
        {"[Sampling Time]\nCurrent=1\n",
         1,
         1,
         600,
         0.6f,
         {},
         {ID_DB_600OHM},
         " 600 Ohm",
         "  1 SEC",
         "COM 2"},
        {"[Db]\nRef=123\n",
         1,
         16,
         123,
         0.123f,
         {ID_SAMPLING_1SEC},
         {},
         " 123 Ohm",
         "  1 SEC",
         "COM 2"},
        {"[COMM]\nPort=7\n",
         7,
         16,
         600,
         0.6f,
         {ID_SAMPLING_1SEC},
         {ID_DB_600OHM},
         " 600 Ohm",
         "  1 SEC",
         "COM 8"},
        {"[Db]\nRef=2\n[COMM]\nPort=0\n",
         0,
         16,
         2,
         0.002f,
         {ID_SAMPLING_1SEC},
         {ID_DB_2OHM},
         "   2 Ohm",
         "  1 SEC",
         "COM 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        m_settings = std::make_unique<TempSettings>(c.ini);
        Start();
        Frame()->RunUpdatePass();
        CKeloView* view = View();
        EXPECT_EQ(view->Core().m_portParams.m_nPort, c.port);
        EXPECT_EQ(view->Core().m_com.m_nPortIndex, c.port);
        EXPECT_EQ(view->Core().m_portParams.m_nSamplingTicks, c.ticks);
        EXPECT_EQ(view->Core().m_com.m_nReloadTicks, c.ticks);
        EXPECT_EQ(view->Core().m_nDbRefOhms, c.ohms);
        // The comparison is exact, without a tolerance, so the core has to arrive at the same
        // float as the literal, such as 0.123f for 123 ohms.
        EXPECT_EQ(view->Core().m_fDbRefKOhms, c.kiloOhms);
        EXPECT_EQ(CheckedSampling(), c.sampling);
        EXPECT_EQ(Checked(ID_DB_2OHM, ID_DB_1000OHM), c.db);
        EXPECT_EQ(Pane(ID_INDICATOR_FILE), "NONAME");
        EXPECT_EQ(Pane(ID_INDICATOR_DBREF), c.dbPane);
        EXPECT_EQ(Pane(ID_INDICATOR_SAMPLING), c.samplingPane);
        EXPECT_EQ(Pane(ID_INDICATOR_PORT), c.portPane);
        Stop();
        // Nothing is written at start-up or at exit but the platform's own keys.
        EXPECT_EQ(SettingsText(), c.ini);
        m_settings.reset();
    }
}

namespace {

// Notes the panes the main window shows at the moment it is first shown.
class ShowProbe : public QObject {
public:
    QString dbPaneAtShow;
    int shows = 0;

protected:
    // Installed on the application, the filter sees events for its objects before they do. The
    // cast picks out the main window, the counter lets the first show alone set the text, and
    // false passes the event on.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* frame = qobject_cast<CMainFrame*>(watched); frame && shows++ == 0)
                dbPaneAtShow = frame->StatusPaneText(ID_INDICATOR_DBREF);
        return false;
    }
};

} // namespace

TEST_F(SettingsLoad, PanesAreSetBeforeTheMainWindowIsFirstShown) {
    m_settings = std::make_unique<TempSettings>("[Db]\nRef=75\n");
    ShowProbe probe;
    qApp->installEventFilter(&probe);
    m_app = std::make_unique<CKeloApp>();
    ASSERT_TRUE(m_app->InitInstance());
    qApp->removeEventFilter(&probe);
    // Without a show the recorded text would stay empty, so this tells a window that never
    // appeared from one with a wrong pane.
    EXPECT_GE(probe.shows, 1);
    EXPECT_EQ(probe.dbPaneAtShow, "  75 Ohm");
}
