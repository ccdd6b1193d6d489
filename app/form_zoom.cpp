/*
 * Enlarges a form by moving it from its scroll area into a scaled graphics view, and back at 100
 * %. The commands and the resize filter pick a step, and Apply carries it out. The step chosen and
 * the step applied are kept apart, since a small window may hold less than was chosen.
 */
#include "app/form_zoom.h"

#include "resources/ids.h"

#include <QEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QScrollArea>

namespace {

// Ascending, which the searches below rely on.
constexpr int kSteps[] = {100, 125, 150, 175, 200, 250, 300, 400};

// Rounds up, so that no part of a pixel is cut off: 333 at 125 % is 416.25 and gives 417.
QSize Scaled(QSize size, int percent) {
    return {(size.width() * percent + 99) / 100, (size.height() * percent + 99) / 100};
}

} // namespace

std::span<const int> CFormZoom::Steps() {
    return kSteps;
}

CFormZoom::CFormZoom(QScrollArea* view, QWidget* form) : QObject(view), m_view(view), m_form(form) {
    view->installEventFilter(this);
}

CFormZoom::~CFormZoom() = default;

bool CFormZoom::Fits(int percent) const {
    if (!m_view || !m_form)
        return false;
    // The room without scroll bars, so bars now showing do not count against a step.
    const QSize room = m_view->maximumViewportSize();
    const QSize need = Scaled(m_form->size(), percent);
    return need.width() <= room.width() && need.height() <= room.height();
}

int CFormZoom::NextStep() const {
    for (int step : kSteps)
        if (step > m_nApplied)
            return Fits(step) ? step : 0;
    return 0;
}

void CFormZoom::ZoomIn() {
    if (const int next = NextStep()) {
        m_nChosen = next;
        Apply(next);
    }
}

// Steps down from the applied percentage, not the chosen one: with 200 chosen but 150 applied,
// both become 125.
void CFormZoom::ZoomOut() {
    int lower = 100;
    for (int step : kSteps)
        if (step < m_nApplied)
            lower = step;
    m_nChosen = lower;
    Apply(lower);
}

void CFormZoom::ActualSize() {
    m_nChosen = 100;
    Apply(100);
}

void CFormZoom::Refit() {
    int best = 100;
    // m_nChosen stays as it is, so a larger window can return to it. With 200 chosen and room for
    // 150, 150 is applied; 100 is used even if it does not fit.
    for (int step : kSteps)
        if (step <= m_nChosen && Fits(step))
            best = step;
    if (best != m_nApplied)
        Apply(best);
}

void CFormZoom::Apply(int percent) {
    if (!m_view || !m_form)
        return;
    m_nApplied = percent;
    if (percent == 100) {
        Unzoom();
        return;
    }
    if (!m_zoomed) {
        // The form leaves the scroll area for a scene of its own, with nothing around it.
        QWidget* form = m_view->takeWidget();
        auto* zoomed = new QGraphicsView;
        zoomed->setObjectName(QStringLiteral("zoomedForm"));
        auto* scene = new QGraphicsScene(zoomed);
        zoomed->setScene(scene);
        zoomed->setFrameStyle(QFrame::NoFrame);
        zoomed->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        zoomed->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        zoomed->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        zoomed->setRenderHints(QPainter::TextAntialiasing);
        m_proxy = scene->addWidget(form);
        m_zoomed = zoomed;
        m_view->setWidget(zoomed);
    }
    const double scale = percent / 100.0;
    m_zoomed->setTransform(QTransform::fromScale(scale, scale));
    m_zoomed->setSceneRect(QRectF(QPointF(0, 0), QSizeF(m_form->size())));
    // Scroll bars are off, so the view itself needs the full scaled size: 800 x 600 at 150 % takes
    // 1200 x 900.
    m_zoomed->setFixedSize(Scaled(m_form->size(), percent));
    m_form->update();
}

void CFormZoom::Unzoom() {
    if (!m_zoomed)
        return;
    // The form goes back into the scroll area, just as it was before any zoom.
    m_view->takeWidget();
    // The proxy must let go of the form first, or it would delete the form along with the scene.
    if (m_proxy)
        m_proxy->setWidget(nullptr);
    m_proxy = nullptr;
    m_view->setWidget(m_form);
    m_form->show();
    // Takes the scene and proxy along and clears m_zoomed, so the next zoom builds a new view.
    delete m_zoomed.data();
}

bool CFormZoom::OnUpdateCommand(int id, CCmdUI& ui) const {
    switch (id) {
    case ID_VIEW_ZOOM_IN:
        ui.Enable(CanZoomIn());
        return true;
    case ID_VIEW_ZOOM_OUT:
    case ID_VIEW_ZOOM_RESET:
        ui.Enable(CanZoomOut());
        return true;
    default:
        return false;
    }
}

bool CFormZoom::OnCommand(int id) {
    switch (id) {
    case ID_VIEW_ZOOM_IN:
        ZoomIn();
        return true;
    case ID_VIEW_ZOOM_OUT:
        ZoomOut();
        return true;
    case ID_VIEW_ZOOM_RESET:
        ActualSize();
        return true;
    default:
        return false;
    }
}

// The resize is only observed; the scroll area still receives it.
bool CFormZoom::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::Resize)
        Refit();
    return QObject::eventFilter(watched, event);
}
