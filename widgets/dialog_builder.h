#pragma once

#include "resources/dialog_templates.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class QFont;
class QWidget;

// Dialog units to pixels. One horizontal unit is 455/261 pixel and one vertical unit 3/2 pixel,
// each edge rounded to the nearest pixel, so that graph area 1017 (261 x 116 units with a
// one-pixel border) has a client of exactly 453 x 172 pixels.
int DialogUnitsToPixelsX(int du);
int DialogUnitsToPixelsY(int du);
QRect DialogRectToPixels(int x, int y, int w, int h);
QSize DialogSizeToPixels(const DialogTemplate& t);
QPoint DialogPositionToPixels(const DialogTemplate& t);

// The template's font ("MS Sans Serif" 8 points, or the nearest sans face installed).
QFont DialogFont(const DialogTemplate& t);

// Makes a widget of its own for a control, or returns nullptr to let the builder make the
// standard one. The builder still applies geometry, id, enabled state and focus policy.
using ControlFactory = std::function<QWidget*(const ControlTemplate&, QWidget* parent)>;

// The widgets of one built template, looked up by control id. Controls with the id -1 are
// in All() only.
class DialogControls {
public:
    QWidget* Item(int id) const;
    template <class T> T* ItemAs(int id) const { return qobject_cast<T*>(Item(id)); }
    const QList<QWidget*>& All() const { return m_all; }

private:
    friend DialogControls BuildDialog(const DialogTemplate&, QWidget*, const ControlFactory&);
    QList<QWidget*> m_all;
    std::vector<std::pair<int, QWidget*>> m_byId;
};

// Creates the controls of t as children of parent, in template order (later controls lie
// above earlier ones, group boxes lie below everything), gives parent the template's font and
// fixes its size to the template's. Static, group box, button and radio texts are plain text;
// no control without a tab stop takes focus from the Tab key.
DialogControls BuildDialog(const DialogTemplate& t, QWidget* parent,
                           const ControlFactory& custom = {});

// For a top-level dialog: the caption (or none) and the frame buttons the template asks for.
void ApplyDialogFrame(QWidget* window, const DialogTemplate& t);

// The control id the builder gave a widget; 0 for a widget it did not build.
int DialogItemId(const QWidget* item);

// SetDlgItemText and GetDlgItemText: 8-bit text, decoded for display only.
void SetItemText(QWidget* item, std::string_view bytes);
std::string ItemText(const QWidget* item);
