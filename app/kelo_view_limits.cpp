// The view's part in limits: the dialog, the reading's colour, the limit pane and the beep.
#include "app/kelo_view.h"

#include "app/limits_dlg.h"
#include "resources/ids.h"
#include "widgets/display_text.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>

namespace {

// Shows how the reading stands against its limits, through the colour of the big figure and two
// labels over the graph area. ShowLimit stores the state and fills the labels, then
// UpdateLimitPane decides from that state and the view mode whether they are seen. The view's tick
// calls UpdateLimitPane too, so a mode change takes effect without a new state. Until
// CreateLimitPane has run, only the figure's colour changes.
const QColor kReadingBlack(0, 0, 0);
const QColor kReadingIn(0, 0, 170);
const QColor kReadingOut(210, 0, 0);
const QColor kPaneIn(0, 110, 0);

QString PaneDescription(LimitState state) {
    switch (state) {
    case LimitState::In:
        return QStringLiteral("The reading is within its limits");
    case LimitState::Low:
        return QStringLiteral("The reading is below its low limit");
    case LimitState::High:
        return QStringLiteral("The reading is above its high limit");
    case LimitState::None:
        break;
    }
    return QStringLiteral("No limits for this reading");
}

// Setting a palette makes the widget repaint, so an unchanged colour returns early.
void Colour(QWidget* widget, QPalette::ColorRole role, const QColor& colour) {
    if (!widget)
        return;
    QPalette palette = widget->palette();
    if (palette.color(role) == colour)
        return;
    palette.setColor(role, colour);
    widget->setPalette(palette);
}

} // namespace

void CKeloView::CreateLimitPane() {
    // At the top left of the graph area, which the live reading leaves free.
    m_limitPane = new QLabel(m_form);
    m_limitPane->setObjectName(QStringLiteral("limitPane"));
    m_limitPane->setAccessibleName(QStringLiteral("Limits"));
    m_limitPane->setAlignment(Qt::AlignCenter);
    m_limitPane->setGeometry(DialogRectToPixels(93, 6, 46, 14));
    m_limitPane->setAutoFillBackground(true);
    QFont bold = m_limitPane->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    m_limitPane->setFont(bold);
    // Hidden explicitly, so that showing the form does not bring up an empty pane.
    m_limitPane->hide();

    m_limitCount = new QLabel(m_form);
    m_limitCount->setObjectName(QStringLiteral("limitCount"));
    m_limitCount->setAccessibleName(QStringLiteral("Samples out of limits since Start"));
    m_limitCount->setAlignment(Qt::AlignCenter);
    // In dialog units the pane spans 6 to 20 vertically, so starting at 21 leaves a gap of one.
    m_limitCount->setGeometry(DialogRectToPixels(93, 21, 46, 9));
    QPalette palette = m_limitCount->palette();
    palette.setColor(QPalette::Window, QColor(0, 255, 0));
    palette.setColor(QPalette::WindowText, kReadingBlack);
    m_limitCount->setPalette(palette);
    m_limitCount->setAutoFillBackground(true);
    m_limitCount->hide();
}

bool CKeloView::RunLimitsDialog(LimitSettings& settings) {
    // The leading :: reaches the free function; the bare name would find this two-line member,
    // which takes one argument.
    return ::RunLimitsDialog(this, settings);
}

void CKeloView::ShowLimit(LimitState state, long outCount) {
    m_limitShown = state;
    // Low and High share one colour; the pane's text tells them apart.
    Colour(Item(IDC_VALUE), QPalette::WindowText,
           state == LimitState::None ? kReadingBlack
           : state == LimitState::In ? kReadingIn
                                     : kReadingOut);
    if (!m_limitPane)
        return;
    m_limitPane->setText(FromWin1253(LimitPaneText(state)));
    m_limitPane->setAccessibleDescription(PaneDescription(state));
    // None also falls to the red here, but UpdateLimitPane keeps the pane hidden in that state.
    Colour(m_limitPane, QPalette::Window, state == LimitState::In ? kPaneIn : kReadingOut);
    Colour(m_limitPane, QPalette::WindowText, QColor(255, 255, 255));
    m_limitCount->setText(QStringLiteral("out: %1").arg(outCount));
    UpdateLimitPane();
}

void CKeloView::UpdateLimitPane() {
    if (!m_limitPane)
        return;
    // The state outlives a mode change: with High stored, leaving mode 1 hides the pane and
    // returning shows it again.
    const bool shown = m_limitShown != LimitState::None && m_core.m_nViewMode == 1;
    // Equality means the pane's hidden flag disagrees with what is wanted, so ticks that change
    // nothing do no work. isHidden() reads the label's own flag, whereas isVisible() would also be
    // false while the window is hidden.
    if (m_limitPane->isHidden() == shown) {
        m_limitPane->setVisible(shown);
        m_limitCount->setVisible(shown);
        if (shown) {
            m_limitPane->raise();
            m_limitCount->raise();
        }
    }
}

void CKeloView::LimitBeep() {
    QApplication::beep();
}
