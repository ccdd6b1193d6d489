#include "app/view_fonts.h"

GdiFont MakeViewFont(ViewFont font) {
    const char* face = "Courier New";
    switch (font) {
    case ViewFont::m_fontValue:
        return MakeGdiFont(80, 40, 0, 700, false, kAnsiCharset, face);
    case ViewFont::m_fontLarge:
        return MakeGdiFont(40, 20, 0, 700, false, kAnsiCharset, face);
    case ViewFont::m_fontMedium:
        return MakeGdiFont(30, 15, 0, 400, false, kGreekCharset, face);
    case ViewFont::m_fontLargeGreek:
        return MakeGdiFont(40, 20, 0, 700, false, kGreekCharset, face);
    case ViewFont::m_fontAxis:
        return MakeGdiFont(13, 10, 900, 600, false, kGreekCharset, face);
    case ViewFont::m_fontList:
        break;
    }
    return MakeGdiFont(14, 10, 0, 600, false, kGreekCharset, face);
}
