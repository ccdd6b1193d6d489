/*
 * Maps each of the view's font kinds to a fixed set of font measures, with one shared return at
 * the end for the list font.
 */
#include "app/view_fonts.h"

GdiFont MakeViewFont(KeloFont font) {
    const char* face = "Courier New";
    switch (font) {
    case KeloFont::Value:
        return MakeGdiFont(80, 40, 0, 700, false, kAnsiCharset, face);
    case KeloFont::Large:
        return MakeGdiFont(40, 20, 0, 700, false, kAnsiCharset, face);
    case KeloFont::Medium:
        return MakeGdiFont(30, 15, 0, 400, false, kGreekCharset, face);
    case KeloFont::LargeGreek:
        return MakeGdiFont(40, 20, 0, 700, false, kGreekCharset, face);
    case KeloFont::Axis:
        // The escapement is in tenths of a degree, so 900 turns the text a quarter circle.
        return MakeGdiFont(13, 10, 900, 600, false, kGreekCharset, face);
    case KeloFont::List:
        break;
    }
    return MakeGdiFont(14, 8, 0, 600, false, kGreekCharset, face);
}
