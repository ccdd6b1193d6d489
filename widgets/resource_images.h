#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

// The toolbar strip and the program's icon as Qt images.
QImage ToolbarStripImage();
// Image index (ToolbarImage) cut from the strip, with the button face made transparent.
QImage ToolbarButtonImage(int image);
QIcon ToolbarIcon(int image);
// The program's icon at every size rendered from its drawing.
QIcon AppIcon();
