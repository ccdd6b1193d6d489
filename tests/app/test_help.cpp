/*
 * Drives the help commands by key press, menu item and direct routing, then reads from the help
 * window which page, anchor and text it shows. Each index case gets its own Start and Stop, so a
 * window left by one case cannot satisfy the next. The second test follows a help window past the
 * closing of the measurement window.
 */
#include "tests/app/app_fixture.h"

#include "app/help_window.h"
#include "resources/ids.h"

#include <QTest>
#include <QUrl>

class Help : public AppTest {};

TEST_F(Help, EveryIndexCommandOpensTheGuideAtItsIndex) {
    struct Case {
        const char* name;
        int id;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
    };
    const Case cases[] = {
        {"Read Me", ID_HELP_INDEX, Qt::Key_unknown, Qt::NoModifier},
        {"F1", ID_HELP, Qt::Key_F1, Qt::NoModifier},
        {"Shift+F1", ID_CONTEXT_HELP, Qt::Key_F1, Qt::ShiftModifier},
        {"57671", ID_DEFAULT_HELP, Qt::Key_unknown, Qt::NoModifier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        // Qt::Key_unknown marks a case without a key. F1 and Shift+F1 differ only in their
        // modifiers, so those must reach keyClick too.
        if (c.key != Qt::Key_unknown) {
            Frame()->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
            QTest::keyClick(Frame(), c.key, c.mods);
        } else if (c.id == ID_HELP_INDEX) {
            MenuAction(c.id)->trigger();
        } else {
            EXPECT_TRUE(Frame()->Route(c.id));
        }
        CHelpWindow* help = Frame()->HelpWindow();
        ASSERT_NE(help, nullptr);
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->source().fileName(), "kelo.html");
        EXPECT_EQ(help->source().fragment(), "index");
        EXPECT_TRUE(help->toPlainText().contains("Pirandel 2"));
        EXPECT_TRUE(m_messages.empty());
        Stop();
    }
}

TEST_F(Help, UsingHelpOpensItsPageAndTheWindowGoesWithTheProgram) {
    Start();
    MenuAction(ID_HELP_USING)->trigger();
    QPointer<CHelpWindow> help = Frame()->HelpWindow();
    ASSERT_FALSE(help.isNull());
    EXPECT_EQ(help->source().fileName(), "using-help.html");
    EXPECT_TRUE(help->toPlainText().contains("Using Help"));
    // isAncestorOf stops at window boundaries, so this holds for help shown in a window of its
    // own.
    EXPECT_FALSE(Frame()->isAncestorOf(help));
    View()->parentWidget()->close();
    ProcessEvents();
    EXPECT_FALSE(help->isVisible());
}
