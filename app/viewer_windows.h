#pragma once

#include "acquisition/limits.h"

#include <QString>

#include <vector>

class CViewerWindow;
class QWidget;

// Opens the viewer of long runs on path, as a window of its own owned by owner (closed with
// it); shows it and gives it, or tells the user in one sentence why the file is no run and
// gives nullptr.
// The limits in force show in the viewer as bands.
CViewerWindow* OpenViewer(const QString& path, QWidget* owner, const Limits& limits = {});
// The viewer windows open now, oldest first.
std::vector<CViewerWindow*> ViewerWindows();
// The newest recording in the recordings folder (the run in progress, if one records); the
// folder itself when it holds none.
QString NewestRecording();
