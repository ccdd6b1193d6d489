/*
 * Holds the toolbar artwork and the button order as constant tables and hands out views of them. A
 * button's image number picks a 16-pixel column of the strip: image 4, the stop square, covers
 * pixels 64 to 79. The strip and the ToolbarImage values therefore have to change together.
 * Separators carry image -1, so a caller has to test for them before working out an offset.
 */
#include "resources/toolbar.h"

#include "resources/ids.h"

namespace {

// The sixteen colours of the old 4-bit palette; light grey is the button face.
// clang-format off
const char* const kStrip[] = {
    "96 15 16 1",
    ". c #000000",
    "r c #800000",
    "g c #008000",
    "y c #808000",
    "b c #000080",
    "m c #800080",
    "c c #008080",
    "s c #C0C0C0",
    "d c #808080",
    "R c #FF0000",
    "G c #00FF00",
    "Y c #FFFF00",
    "B c #0000FF",
    "M c #FF00FF",
    "C c #00FFFF",
    "w c #FFFFFF",
    "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss",
    "sssssssssssssssss..............ssss.........ssssssss.sssssssssssssssssssssssssssssssssssssssssss",
    "ss....sssssssssss.b.wwwwwwww.b.ssss.wwwwwww.ssssssss..sssssssssssss..........ssssss....ss....sss",
    "s.wYYY.ssssssssss.b.wwwwwwww.b.ssss.w.....w.ssssssss...ssssssssssss.GGGGGGGG.ssssss.GG.ss.GG.sss",
    "s.wYYY.......ssss.b.wwwwwwww.b.ssss.wwwwwww.ssssssss....sssssssssss.GGGGGGGG.ssssss.GG.ss.GG.sss",
    "s.wYYYYYYYYY.ssss.b.wwwwwwww.b.ssss.w....ww.ssssssss.....ssssssssss.GGGGGGGG.ssssss.GG.ss.GG.sss",
    "s.wYYYYYYYYY.ssss.b..........b.ss.............ssssss......sssssssss.GGGGGGGG.ssssss.GG.ss.GG.sss",
    "s.wYYY..........s.bbbbbbbbbbbb.s.wwwwwwwwwwww.dsssss.......ssssssss.GGGGGGGG.ssssss.GG.ss.GG.sss",
    "s.wYY.yyyyyyyyy.s.bbb......bbb.s.dddddddddGGd.dsssss......sssssssss.GGGGGGGG.ssssss.GG.ss.GG.sss",
    "s.wY.yyyyyyyyy.ss.bbb.dd.d.bbb.s.dddddddddddd.dsssss.....ssssssssss.GGGGGGGG.ssssss.GG.ss.GG.sss",
    "s.Y.yyyyyyyyy.sss.bbb.dd.d.bbb.s..............dsssss....sssssssssss.GGGGGGGG.ssssss.GG.ss.GG.sss",
    "s..yyyyyyyyy.ssss.bbb.dd.d.bbb.ss.wwwwwwwwww.ddsssss...ssssssssssss..........ssssss....ss....sss",
    "s...........sssss.bbb.dddd.bbb.ss.w........w.dssssss..ssssssssssssssssssssssssssssssssssssssssss",
    "sssssssssssssssss..............ss............sssssss.sssssssssssssssssssssssssssssssssssssssssss",
    "ssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssssss",
};
// clang-format on

constexpr ToolbarButton kButtons[] = {
    {ID_FILE_OPEN, kImageOpen},   {ID_FILE_SAVE, kImageSave},  {ID_SEPARATOR, -1},
    {ID_FILE_PRINT, kImagePrint}, {ID_SEPARATOR, -1},          {ID_RUN_START, kImageStart},
    {ID_RUN_STOP, kImageStop},    {ID_RUN_PAUSE, kImagePause},
};

} // namespace

// The result points at 32 strings in static storage: the header, 16 colour lines and 15 pixel
// rows. No null pointer ends the array, so a reader takes the counts from the header "96 15 16 1",
// whose last number is the characters per pixel.
const char* const* ToolbarStripXpm() {
    return kStrip;
}

// The span views a static array, so it stays valid for the whole run and nobody frees it.
std::span<const ToolbarButton> ToolbarButtons() {
    return kButtons;
}
