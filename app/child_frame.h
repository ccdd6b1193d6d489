#pragma once

#include "platform/command_target.h"

#include <QMdiSubWindow>

// The measurement window's frame. A plain one: it has its place on the command route, between
// the document and the application, and handles none of the program's commands.
class CChildFrame : public QMdiSubWindow, public CCmdTarget {
    Q_OBJECT
public:
    using QMdiSubWindow::QMdiSubWindow;

    bool OnUpdateCommand(int, CCmdUI&) const override { return false; }
    bool OnCommand(int) override { return false; }
};
