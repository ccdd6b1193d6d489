/*
 * Builds Qt widgets from dialog templates and checks them against the template and against fixed
 * pixel numbers. BuildDialog converts dialog units, creates the controls as children of the given
 * parent and returns a DialogControls, through which they are found by template position or by id.
 * Title and window flags come separately from ApplyDialogFrame, called before the dialog is shown.
 * Item texts are 8-bit strings on the caller's side and Unicode in the widgets.
 */
#include "resources/ids.h"
#include "widgets/dialog_builder.h"

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

TEST(DialogUnits, ConversionOfEdges) {
    // The y column fits a factor of 1.5 with halves rounded away from zero: 3 gives 4.5 and so 5,
    // -3 gives -5. 351 and 119 are the far edges of the rectangle below, 90 + 261 and 3 + 116; 612
    // - 157 = 455 and 179 - 5 = 174 match its size.
    const struct {
        int du, x, y;
    } cases[] = {
        {0, 0, 0},       {1, 2, 2},       {2, 3, 3},       {3, 5, 5},
        {4, 7, 6},       {90, 157, 135},  {261, 455, 392}, {351, 612, 527},
        {116, 202, 174}, {119, 207, 179}, {-3, -5, -5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DialogUnitsToPixelsX(c.du), c.x) << c.du;
        EXPECT_EQ(DialogUnitsToPixelsY(c.du), c.y) << c.du;
    }
    EXPECT_EQ(DialogRectToPixels(90, 3, 261, 116), QRect(157, 5, 455, 174));
}

TEST(DialogBuilder, GraphAreaClientIs453By172) {
    QWidget form;
    const DialogControls items = BuildDialog(FormTemplate(), &form);
    auto* graph = items.ItemAs<QLabel>(IDC_GRAPH);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->geometry(), QRect(157, 5, 455, 174));
    // A frame of one pixel on each side leaves 453 by 172 of the 455 by 174.
    EXPECT_EQ(graph->contentsRect().size(), QSize(kGraphWidth, kGraphHeight));
    EXPECT_EQ(form.size(), QSize(617, 378));
}

TEST(DialogBuilder, EveryControlFollowsTheConversion) {
    for (const DialogTemplate* t : {&AboutDialogTemplate(), &FormTemplate(),
                                    &SampleRangeDialogTemplate(), &CommPortDialogTemplate()}) {
        QWidget parent;
        const DialogControls items = BuildDialog(*t, &parent);
        EXPECT_EQ(parent.size(), DialogSizeToPixels(*t)) << t->id;
        // Fatal on a mismatch, because the loop below indexes the built list by template position.
        ASSERT_EQ(items.All().size(), static_cast<qsizetype>(t->controlCount)) << t->id;
        for (std::size_t i = 0; i < t->controlCount; ++i) {
            const ControlTemplate& c = t->controls[i];
            QWidget* w = items.All()[static_cast<qsizetype>(i)];
            EXPECT_EQ(w->geometry(), DialogRectToPixels(c.x, c.y, c.w, c.h)) << c.id;
            EXPECT_EQ(DialogItemId(w), c.id);
            EXPECT_EQ(w->parentWidget(), &parent);
            // Labels may share IDC_STATIC, so that id names no single widget and they are reached
            // by position.
            if (c.id != IDC_STATIC) {
                EXPECT_EQ(items.Item(c.id), w);
            }
            EXPECT_EQ(ItemText(w), c.text) << t->id << " " << c.id;
            // This check and the next work in both directions: a control without the style must
            // lack the behaviour as well.
            EXPECT_EQ(w->focusPolicy() == Qt::StrongFocus, (c.style & kCtlTabStop) != 0) << c.id;
            EXPECT_EQ(w->isEnabled(), (c.style & kCtlDisabled) == 0) << c.id;
        }
    }
}

TEST(DialogBuilder, FormControlsAreWhatTheUserSees) {
    QWidget form;
    const DialogControls items = BuildDialog(FormTemplate(), &form);
    EXPECT_EQ(items.Item(-1), nullptr);
    EXPECT_EQ(items.Item(4711), nullptr);

    auto* rel = items.ItemAs<QPushButton>(IDC_REL);
    ASSERT_NE(rel, nullptr);
    EXPECT_EQ(rel->text(), "REL");
    for (int id : {IDC_REL_GROUP, IDC_DB_GROUP, IDC_PEAK_GROUP}) {
        auto* g = items.ItemAs<QGroupBox>(id);
        ASSERT_NE(g, nullptr) << id;
        EXPECT_FALSE(g->isEnabled());
    }
    EXPECT_EQ(items.ItemAs<QGroupBox>(IDC_PEAK_GROUP)->title(), "PEAK HOLD");

    auto* list = items.ItemAs<QListWidget>(IDC_LOG_LIST);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);

    auto* value = items.ItemAs<QLabel>(IDC_VALUE);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_FALSE(value->wordWrap());
    EXPECT_EQ(items.ItemAs<QLabel>(IDC_AUX_VALUE)->alignment(), Qt::AlignRight | Qt::AlignTop);
    EXPECT_EQ(items.ItemAs<QLabel>(IDC_DB_REF_TEXT)->alignment(), Qt::AlignHCenter | Qt::AlignTop);

    // The reading controls lie over the graph area and must stay visible above it.
    const QList<QObject*> order = form.children();
    // In Qt a later child is drawn above its earlier siblings, so the order of creation decides
    // what covers the graph.
    EXPECT_LT(order.indexOf(items.Item(IDC_GRAPH)), order.indexOf(items.Item(IDC_VALUE)));

    // Texts are 8-bit and shown decoded; markup stays text.
    SetItemText(items.Item(IDC_UNIT), "m\xB5V");
    EXPECT_EQ(items.ItemAs<QLabel>(IDC_UNIT)->text(), QString::fromUtf8("m\xC2\xB5V"));
    EXPECT_EQ(ItemText(items.Item(IDC_UNIT)), "m\xB5V");
    // The literal is split because the C would be read as another hex digit after \xB0. With
    // automatic format detection a QLabel would draw the tags as bold text.
    SetItemText(items.Item(IDC_AUX_UNIT), "<b>\xB0"
                                          "C</b>");
    EXPECT_EQ(items.ItemAs<QLabel>(IDC_AUX_UNIT)->textFormat(), Qt::PlainText);
    SetItemText(items.Item(IDC_PEAK_GROUP), "MAX/MIN/AVG");
    EXPECT_EQ(items.ItemAs<QGroupBox>(IDC_PEAK_GROUP)->title(), "MAX/MIN/AVG");
}

TEST(DialogBuilder, CustomControlKeepsTemplateGeometry) {
    QWidget form;
    QWidget* made = nullptr;
    const DialogControls items =
        BuildDialog(FormTemplate(), &form, [&](const ControlTemplate& c, QWidget* parent) {
            // Returning null leaves the control to the builder's own choice. The cast gives both
            // returns the type QWidget*, which a lambda without a declared return type needs.
            if (c.id != IDC_GRAPH)
                return static_cast<QWidget*>(nullptr);
            made = new QFrame(parent);
            return made;
        });
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(items.Item(IDC_GRAPH), made);
    // The callback sets no position or id, so both must come from BuildDialog.
    EXPECT_EQ(made->geometry(), QRect(157, 5, 455, 174));
    EXPECT_EQ(DialogItemId(made), IDC_GRAPH);
}

TEST(DialogBuilder, CommPortRadiosAreOneGroupAndClickable) {
    QDialog dialog;
    ApplyDialogFrame(&dialog, CommPortDialogTemplate());
    const DialogControls items = BuildDialog(CommPortDialogTemplate(), &dialog);
    EXPECT_EQ(dialog.windowTitle(), "COMM PORT SET");
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    QRadioButton* radios[4];
    for (int i = 0; i < 4; ++i) {
        radios[i] = items.ItemAs<QRadioButton>(IDC_COM1 + i);
        ASSERT_NE(radios[i], nullptr);
        EXPECT_FALSE(radios[i]->isChecked());
        EXPECT_EQ(radios[i]->focusPolicy(), Qt::ClickFocus);
    }
    // Gives the click something to undo: choosing one radio must clear the other.
    radios[1]->setChecked(true);
    // A real click, through whatever lies on top at that point of the dialog.
    const QPoint inside = radios[3]->geometry().topLeft() + QPoint(6, 6);
    // childAt finds the topmost child at that point, so a group box lying over the radio would
    // take the click and fail the test.
    QWidget* hit = dialog.childAt(inside);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&dialog, inside));
    EXPECT_TRUE(radios[3]->isChecked());
    EXPECT_FALSE(radios[1]->isChecked());

    auto* ok = items.ItemAs<QPushButton>(IDOK);
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->focusPolicy(), Qt::StrongFocus);
}

TEST(DialogBuilder, AboutBoxHasCloseButtonAndTitle) {
    QDialog dialog;
    ApplyDialogFrame(&dialog, AboutDialogTemplate());
    BuildDialog(AboutDialogTemplate(), &dialog);
    EXPECT_EQ(dialog.windowTitle(), "About...");
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.size(), QSize(284, 105));
}
