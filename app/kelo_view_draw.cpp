// Drawing into the graph area through its Surface.
#include "app/kelo_view.h"

#include "app/graph_area.h"
#include "platform/message_box.h"
#include "widgets/surface.h"

#include <QPainter>
#include <QTimer>

namespace {

// Turns the core's draw lists into pixels of the graph area. PaintGraphArea opens a Surface on the
// widget's image, Replay issues the calls for each primitive, and the widget is then asked to
// repaint. Later primitives cover earlier ones, so list order matters.
QColor Colour(const Rgb& c) {
    return QColor(c.r, c.g, c.b);
}

} // namespace

void CKeloView::Replay(Surface& dc, const DrawList& primitives) const {
    for (const DrawPrimitive& p : primitives) {
        if (const auto* r = std::get_if<RectanglePrimitive>(&p)) {
            dc.SelectPen(Colour(r->pen));
            dc.SelectSolidBrush(Colour(r->brush));
            dc.Rectangle(r->left, r->top, r->right, r->bottom);
        } else if (const auto* l = std::get_if<LinePrimitive>(&p)) {
            dc.SelectPen(Colour(l->pen));
            dc.MoveTo(l->x0, l->y0);
            dc.LineTo(l->x1, l->y1);
        } else if (const auto* px = std::get_if<PixelPrimitive>(&p)) {
            dc.SetPixel(px->x, px->y, Colour(px->colour));
        } else if (const auto* t = std::get_if<TextPrimitive>(&p)) {
            // A text without a font of its own selects the default font explicitly, or it would
            // inherit the one chosen for the text before it.
            if (t->font)
                dc.SelectFont(ViewFont(*t->font));
            else
                dc.SelectDefaultFont();
            dc.SetTextColor(Colour(t->colour));
            dc.SetBkColor(Colour(t->background));
            dc.SetBkMode(t->bOpaque ? Surface::BkMode::Opaque : Surface::BkMode::Transparent);
            dc.TextOut(t->x, t->y, t->text);
        }
    }
}

void CKeloView::PaintGraphArea(const DrawList& primitives) {
    if (!m_graph)
        return;
    {
        // The painter lives only in this block, so it has let go of the image before the widget is
        // told to update.
        QPainter painter(&m_graph->Image());
        Surface dc(painter);
        dc.SetBkMode(Surface::BkMode::Opaque);
        Replay(dc, primitives);
    }
    m_graph->update();
}

void CKeloView::ShowNoDataMessage() {
    // A modal box cannot open inside a repaint; it follows once the repaint is over.
    if (m_bPainting) {
        // Passing the view as context drops the pending message if the view is destroyed first.
        QTimer::singleShot(0, this, [] { KeloMessageBox("Data not exist !"); });
        return;
    }
    CKeloScreen::ShowNoDataMessage();
}
