#pragma once

#include <QFont>

#include <string>

// A font asked for the way the old platform's CreateFont does: height, width and escapement
// in logical units of the surface it is drawn on, weight 100..900, a character set and a face.
//
// Height > 0 asks for that cell height (ascent + descent), height < 0 for that character
// height (the em), 0 for a default size. Width 0 keeps the face's own proportions; otherwise
// the glyphs are stretched to that average character width. Escapement is in tenths of a
// degree, counter-clockwise: 900 runs the text upward.
struct GdiFont {
    int height = 0;
    int width = 0;
    int escapement = 0;
    int weight = 400;
    bool italic = false;
    int charset = 0;
    std::string face;

    // The font realised for a device where one logical unit is unitScale device pixels.
    QFont Realize(double unitScale = 1.0) const;
    // Realize(1): the font for widgets and screen drawing.
    QFont font;
};

inline constexpr int kAnsiCharset = 0;
inline constexpr int kGreekCharset = 161;

// The installed face that stands in for a face of the old platform.
QString SubstituteFace(const std::string& face);

GdiFont MakeGdiFont(int height, int width, int escapement, int weight, bool italic, int charset,
                    const std::string& face);
