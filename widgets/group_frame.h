#pragma once

#include <QGroupBox>

// A group box laid out the way dialog templates expect: the frame's top line runs through the
// middle of the title, so controls placed just under the title sit inside the frame. (The
// toolkit's own box draws the title above a lower frame, on top of those controls.)
class CGroupFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;
};
