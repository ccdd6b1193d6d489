#pragma once

#include "acquisition/kelo_core.h"

#include <QFont>

// The view's six fonts: "Courier New" at the heights, widths, escapements, weights and
// character sets the panel asks for.
struct ViewFontSpec {
    int height;
    int width;
    int escapement; // tenths of a degree
    int weight;
    int charSet; // 0 ANSI, 161 Greek
};

ViewFontSpec ViewFontSpecFor(KeloFont font);
QFont MakeViewFont(KeloFont font);
