/*
 * Turns a dialog template into live Qt widgets. BuildDialog prepares the parent, offers each
 * control to the caller's factory, falls back to MakeStandard, and then gives the widget its
 * geometry, id, enabled state and focus policy whichever of the two made it. The id is kept twice:
 * in DialogControls for lookup by number, and as a property on the widget so that DialogItemId can
 * go the other way. The parent owns the widgets; DialogControls holds plain pointers that are
 * valid no longer than they are. SetItemText and ItemText convert between 8-bit text and whichever
 * text property the widget type has.
 */
#include "widgets/dialog_builder.h"

#include "resources/ids.h"
#include "widgets/display_text.h"
#include "widgets/gdi_font.h"
#include "widgets/group_frame.h"

#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

namespace {

constexpr const char* kIdProperty = "keloDialogItemId";

// du * num / den rounded half away from zero, as MulDiv does.
int Scale(int du, int num, int den) {
    // Numerator and denominator are doubled so that adding den adds exactly one half. For du = 3
    // at 3/2: v = 18, d = 4, (18 + 2) / 4 = 5; for du = -3 the negated branch gives -5. The
    // product is formed in long long so that it cannot overflow int.
    const long long v = static_cast<long long>(du) * num * 2;
    const long long d = 2LL * den;
    return static_cast<int>(v >= 0 ? (v + den) / d : -((-v + den) / d));
}

// The later test wins: a style with both centre and right bits is right-aligned.
Qt::Alignment StaticAlignment(unsigned style) {
    Qt::Alignment a = Qt::AlignLeft;
    if (style & kCtlCenter)
        a = Qt::AlignHCenter;
    if (style & (kCtlRight | kCtlExRight))
        a = Qt::AlignRight;
    a |= (style & kCtlCenterVertical) ? Qt::AlignVCenter : Qt::AlignTop;
    return a;
}

void SetBorder(QFrame* frame, unsigned style) {
    if (style & kCtlBorder) {
        frame->setFrameStyle(QFrame::Box | QFrame::Plain);
        frame->setLineWidth(1);
    } else {
        frame->setFrameStyle(QFrame::NoFrame);
    }
}

QWidget* MakeStandard(const ControlTemplate& c, QWidget* parent) {
    const QString text = FromWin1253(c.text ? c.text : "");
    switch (c.kind) {
    case ControlKind::Static: {
        auto* label = new QLabel(parent);
        // Set before the text, so that a label containing something like markup is shown
        // literally.
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(StaticAlignment(c.style));
        label->setWordWrap(!(c.style & kCtlNoWordWrap));
        label->setText(text);
        SetBorder(label, c.style);
        return label;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
        auto* button = new QPushButton(text, parent);
        button->setDefault(c.kind == ControlKind::DefPushButton);
        return button;
    }
    case ControlKind::AutoRadioButton: {
        auto* radio = new QRadioButton(text, parent);
        // Exclusion works among radio buttons with the same parent. All controls here are direct
        // children of the dialog, so a group box does not separate one set of radios from another.
        radio->setAutoExclusive(true);
        return radio;
    }
    case ControlKind::GroupBox:
        return new CGroupFrame(text, parent);
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(text, parent);
        edit->setFrame(c.style & kCtlBorder);
        return edit;
    }
    case ControlKind::ListBox: {
        auto* list = new QListWidget(parent);
        SetBorder(list, c.style);
        // Without kCtlVScroll there is no bar; with it the bar comes when needed, and
        // kCtlDisableNoScroll keeps it visible even when the list is short.
        Qt::ScrollBarPolicy v = Qt::ScrollBarAlwaysOff;
        if (c.style & kCtlVScroll)
            v = (c.style & kCtlDisableNoScroll) ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded;
        list->setVerticalScrollBarPolicy(v);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setUniformItemSizes(true);
        // Lines wider than the box are clipped, not shortened with an ellipsis.
        list->setTextElideMode(Qt::ElideNone);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        return list;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        // Entries as long as a device's stable name keep the box's own width.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return combo;
    }
    }
    // A kind not handled above becomes an empty QWidget, so BuildDialog has a widget to place in
    // either case.
    return new QWidget(parent);
}

Qt::FocusPolicy FocusFor(const ControlTemplate& c) {
    if (c.kind == ControlKind::Static || c.kind == ControlKind::GroupBox)
        return Qt::NoFocus;
    // ClickFocus still lets the mouse focus a control that Tab passes over.
    return (c.style & kCtlTabStop) ? Qt::StrongFocus : Qt::ClickFocus;
}

} // namespace

int DialogUnitsToPixelsX(int du) {
    return Scale(du, 455, 261);
}
int DialogUnitsToPixelsY(int du) {
    return Scale(du, 3, 2);
}

// Converts the edges and subtracts, instead of converting the size, so that controls touching in
// dialog units also touch in pixels. With x = 1 and w = 1 the edges are 2 and 3, giving a width of
// 1, while w converted alone would give 2 and overlap a neighbour at x = 2.
QRect DialogRectToPixels(int x, int y, int w, int h) {
    const int left = DialogUnitsToPixelsX(x);
    const int top = DialogUnitsToPixelsY(y);
    return QRect(left, top, DialogUnitsToPixelsX(x + w) - left, DialogUnitsToPixelsY(y + h) - top);
}

QSize DialogSizeToPixels(const DialogTemplate& t) {
    return QSize(DialogUnitsToPixelsX(t.w), DialogUnitsToPixelsY(t.h));
}

QPoint DialogPositionToPixels(const DialogTemplate& t) {
    return QPoint(DialogUnitsToPixelsX(t.x), DialogUnitsToPixelsY(t.y));
}

QFont DialogFont(const DialogTemplate& t) {
    QFont font(SubstituteFace(t.fontFace));
    // Points at the 96 dpi the dialog units assume, whatever the screen says.
    font.setPixelSize((t.fontPointSize * 4 + 1) / 3);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Returns nullptr for an unknown id; when an id occurs twice, the control that comes first in the
// template is found.
QWidget* DialogControls::Item(int id) const {
    for (const auto& [itemId, widget] : m_byId)
        if (itemId == id)
            return widget;
    return nullptr;
}

DialogControls BuildDialog(const DialogTemplate& t, QWidget* parent, const ControlFactory& custom) {
    DialogControls out;
    // Children inherit this font, including those a factory makes without setting one. The parent
    // must not be null.
    parent->setFont(DialogFont(t));
    parent->setFixedSize(DialogSizeToPixels(t));
    QList<QWidget*> groups;
    for (const ControlTemplate& c : t.Controls()) {
        QWidget* w = custom ? custom(c, parent) : nullptr;
        if (w == nullptr)
            w = MakeStandard(c, parent);
        // A factory may have ignored the parent it was given. This has to precede setGeometry,
        // whose coordinates are relative to the parent.
        w->setParent(parent);
        w->setGeometry(DialogRectToPixels(c.x, c.y, c.w, c.h));
        w->setProperty(kIdProperty, c.id);
        w->setEnabled(!(c.style & kCtlDisabled));
        w->setFocusPolicy(FocusFor(c));
        if (c.kind == ControlKind::GroupBox)
            groups.append(w);
        out.m_all.append(w);
        if (c.id != IDC_STATIC)
            out.m_byId.emplace_back(c.id, w);
    }
    // A group box only frames the controls beside it; it must not take their clicks.
    for (QWidget* g : groups)
        g->lower();
    return out;
}

void ApplyDialogFrame(QWidget* window, const DialogTemplate& t) {
    // CustomizeWindowHint switches off the default decorations, so the window asks for just the
    // hints added below.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if (t.style & kDlgCaption)
        flags |= Qt::WindowTitleHint;
    else
        flags |= Qt::FramelessWindowHint;
    if (t.style & kDlgSysMenu)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Changing the flags hides a window that is already visible, so this belongs before show().
    window->setWindowFlags(flags);
    window->setWindowTitle(t.caption ? FromWin1253(t.caption) : QString());
}

int DialogItemId(const QWidget* item) {
    if (item == nullptr)
        return 0;
    bool ok = false;
    // A widget without the property yields an invalid variant, for which toInt clears ok and the
    // result is 0.
    const int id = item->property(kIdProperty).toInt(&ok);
    return ok ? id : 0;
}

// The first matching type decides which property is set; QAbstractButton covers push and radio
// buttons, QGroupBox covers CGroupFrame. Other widgets store the text as their window title, where
// ItemText finds it again. A null item is ignored.
void SetItemText(QWidget* item, std::string_view bytes) {
    const QString text = FromWin1253(bytes);
    if (auto* label = qobject_cast<QLabel*>(item))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(item))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(item))
        group->setTitle(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(item))
        edit->setText(text);
    else if (item != nullptr)
        item->setWindowTitle(text);
}

// Tests the types in the same order as SetItemText, so both use the same property. A null item
// gives an empty string.
std::string ItemText(const QWidget* item) {
    if (auto* label = qobject_cast<const QLabel*>(item))
        return ToWin1253(label->text());
    if (auto* button = qobject_cast<const QAbstractButton*>(item))
        return ToWin1253(button->text());
    if (auto* group = qobject_cast<const QGroupBox*>(item))
        return ToWin1253(group->title());
    if (auto* edit = qobject_cast<const QLineEdit*>(item))
        return ToWin1253(edit->text());
    return item ? ToWin1253(item->windowTitle()) : std::string();
}
