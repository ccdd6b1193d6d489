#pragma once

#include <span>

// Toolbar bitmap 2: one strip of six 16 x 15 images in 16 colours, as XPM text, and the
// eight-entry button table.
inline constexpr int kToolbarImageWidth = 16;
inline constexpr int kToolbarImageHeight = 15;
inline constexpr int kToolbarImageCount = 6;
// The button face colour of the strip, shown as the button's own background.
inline constexpr unsigned kToolbarFaceRgb = 0xC0C0C0;

enum ToolbarImage {
    kImageOpen,  // an opening folder
    kImageSave,  // a floppy disk
    kImagePrint, // a printer
    kImageStart, // a black right-pointing triangle
    kImageStop,  // a green square
    kImagePause, // two green vertical bars
};

struct ToolbarButton {
    int id;    // 0 for a separator
    int image; // -1 for a separator
};

const char* const* ToolbarStripXpm();
std::span<const ToolbarButton> ToolbarButtons();
