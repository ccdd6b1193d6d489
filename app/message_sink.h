#pragma once

class QWidget;

// Every warning of the windowed program: a modal box with the caption "Pirandel 2", the
// warning icon and OK over the main window. Ticks go on in its loop.
void InstallWidgetMessageSink(QWidget* owner);
