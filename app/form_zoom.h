#pragma once

#include "platform/command_target.h"

#include <QGraphicsView>
#include <QObject>
#include <QPointer>

#include <span>

class QGraphicsProxyWidget;

class QScrollArea;
class QWidget;

// View > Zoom In, Zoom Out and Actual Size: the whole form, drawn larger for a bench seen from
// across the room. Above 100 % the form is shown through a scaled graphics view, so that its
// digits, panes and charts grow alike and clicks still reach its controls; at 100 % it sits in
// the scroll area as it always has. The zoom never outgrows the window: when the window
// shrinks, the form steps down to what it holds, and back up to the chosen step as it grows.
class CFormZoom : public QObject, public CCmdTarget {
    Q_OBJECT
public:
    // The zoom steps, in percent.
    static std::span<const int> Steps();

    CFormZoom(QScrollArea* view, QWidget* form);
    ~CFormZoom() override;

    int Percent() const { return m_nApplied; }
    int ChosenPercent() const { return m_nChosen; }
    bool CanZoomIn() const { return NextStep() != 0; }
    bool CanZoomOut() const { return m_nApplied > 100; }
    void ZoomIn();
    void ZoomOut();
    void ActualSize();
    // The graphics view that shows the form above 100 %; none at 100 %.
    QGraphicsView* ZoomedView() const { return m_zoomed; }

    bool OnUpdateCommand(int id, CCmdUI& ui) const override;
    bool OnCommand(int id) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The step above the one in force that the window holds; 0 when there is none.
    int NextStep() const;
    bool Fits(int percent) const;
    // The chosen step or, when the window holds less, the largest that it holds.
    void Refit();
    void Apply(int percent);
    void Unzoom();

    QPointer<QScrollArea> m_view;
    QPointer<QWidget> m_form;
    QPointer<QGraphicsView> m_zoomed;
    QGraphicsProxyWidget* m_proxy = nullptr;
    int m_nChosen = 100;
    int m_nApplied = 100;
};
