// The form's commands from the keyboard, their on/off state on the form and in the menu, and
// what the accessibility tree tells a screen reader of each.
#include "tests/app/app_fixture.h"

#include "resources/ids.h"
#include "widgets/menu_builder.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QMenuBar>
#include <QTest>

#include <cstring>
#include <map>

namespace {

struct FormCommand {
    int id;
    const char* text;
    Qt::Key key;
    std::int32_t DerivedFigures::*flag;
};
const FormCommand kCommands[] = {
    {IDC_REL, "REL", Qt::Key_R, &DerivedFigures::m_bRel},
    {IDC_PEAK_HOLD, "P-H", Qt::Key_H, &DerivedFigures::m_bPeakHold},
    {IDC_MIN_MAX, "M/M", Qt::Key_M, &DerivedFigures::m_bMinMax},
    {IDC_DB, "dB", Qt::Key_D, &DerivedFigures::m_bDb},
};

// The accessible buttons below root, by name, with whether each says it is checked.
void CollectButtons(QAccessibleInterface* root, std::map<QString, QAccessible::State>& out) {
    if (!root)
        return;
    if (root->role() == QAccessible::Button || root->role() == QAccessible::CheckBox)
        out[root->text(QAccessible::Name)] = root->state();
    for (int i = 0; i < root->childCount(); ++i)
        CollectButtons(root->child(i), out);
}

class FormCommands : public AppTest {
protected:
    QAbstractButton* Button(int id) const {
        return qobject_cast<QAbstractButton*>(View()->Item(id));
    }
    void PressKey(Qt::Key key) {
        QTest::keyClick(Frame(), key, Qt::ControlModifier);
        ProcessEvents();
    }
    // Whether each command is on, as the view's flags, the form's buttons, the menu and the
    // accessibility tree each tell it.
    void ExpectOn(const std::vector<bool>& on) {
        Frame()->RunUpdatePass();
        std::map<QString, QAccessible::State> tree;
        CollectButtons(QAccessible::queryAccessibleInterface(View()->Form()), tree);
        for (std::size_t i = 0; i < std::size(kCommands); ++i) {
            const FormCommand& c = kCommands[i];
            SCOPED_TRACE(c.text);
            QAbstractButton* button = Button(c.id);
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(View()->*c.flag != 0, on[i]);
            EXPECT_EQ(button->isChecked(), on[i]);
            EXPECT_EQ(MenuAction(c.id)->isChecked(), on[i]);
            const auto found = tree.find(button->accessibleName());
            ASSERT_NE(found, tree.end())
                << "the tree holds " << button->accessibleName().toStdString();
            EXPECT_TRUE(found->second.checkable);
            EXPECT_EQ(bool(found->second.checked), on[i]);
        }
    }
};

TEST_F(FormCommands, EachHasANameAndAStateForScreenReaders) {
    Start();
    for (const FormCommand& c : kCommands) {
        SCOPED_TRACE(c.text);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(Button(c.id));
        ASSERT_NE(iface, nullptr);
        const QString name = iface->text(QAccessible::Name);
        EXPECT_TRUE(name.startsWith(QString::fromLatin1(c.text))) << name.toStdString();
        EXPECT_GT(name.size(), qsizetype(std::strlen(c.text))) << "a name says what it is";
        EXPECT_FALSE(iface->text(QAccessible::Description).isEmpty());
        EXPECT_TRUE(iface->state().checkable);
        EXPECT_FALSE(iface->state().checked);
        EXPECT_FALSE(iface->state().disabled);
        EXPECT_EQ(Button(c.id)->text(), c.text) << "the printed text stays";
    }
    ExpectOn({false, false, false, false});
}

TEST_F(FormCommands, TheKeysSwitchThemAndTheFormShowsItWithoutMovingAnything) {
    Start();
    Frame()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    std::vector<QRect> places;
    for (QWidget* w : View()->Form()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        places.push_back(w->geometry());
    const QImage before = Button(IDC_REL)->grab().toImage();

    PressKey(Qt::Key_R);
    ExpectOn({true, false, false, false});
    EXPECT_NE(Button(IDC_REL)->grab().toImage(), before) << "REL is drawn pressed in";
    EXPECT_TRUE(View()->Item(IDC_REL_GROUP)->isEnabled());
    PressKey(Qt::Key_H);
    ExpectOn({true, true, false, false});
    // M/M and P-H are never on together: the one switched on puts the other out.
    PressKey(Qt::Key_M);
    ExpectOn({true, false, true, false});
    PressKey(Qt::Key_D);
    ExpectOn({true, false, true, true});
    // A click on the form does the same as its key.
    QTest::mouseClick(Button(IDC_DB), Qt::LeftButton);
    ProcessEvents();
    ExpectOn({true, false, true, false});
    // And the menu item.
    MenuAction(IDC_REL)->trigger();
    ProcessEvents();
    ExpectOn({false, false, true, false});
    PressKey(Qt::Key_M);
    ExpectOn({false, false, false, false});
    EXPECT_EQ(Button(IDC_REL)->grab().toImage(), before) << "off again, drawn as before";

    std::vector<QRect> after;
    for (QWidget* w : View()->Form()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        after.push_back(w->geometry());
    EXPECT_EQ(after, places) << "nothing on the form moved";
    EXPECT_TRUE(m_messages.empty());
}

} // namespace
