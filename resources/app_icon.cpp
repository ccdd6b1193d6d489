/*
 * Holds the program's icon as XPM text in constant storage and hands out a pointer to its first
 * line. The first string is the header: width, height, number of colours and characters per pixel.
 * The next 16 strings each bind one character to a colour, with the space as the transparent one,
 * and the last 32 are the pixel rows, 49 strings in all. A change to the rows or colours must keep
 * the header in step, as an XPM reader takes its counts from there.
 */
#include "resources/app_icon.h"

namespace {

// clang-format off
const char* const kIcon[] = {
    "32 32 16 1",
    "  c None",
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
    "C c #00FFFF",
    "w c #FFFFFF",
    "                                ",
    "     ......................     ",
    "     .wYYYYYYYYYYYYYYYYYYY.     ",
    "     .wY................YY.     ",
    "     .wY.gggggggggggggg.YY.     ",
    "     .wY.ggGGGGggGGGGgg.YY.     ",
    "     .wY.ggGggGggGggGgg.YY.     ",
    "     .wY.ggGGGGggGGGGgg.YY.     ",
    "     .wY.ggGggGggGggGgg.YY.     ",
    "     .wY.ggGGGGGgGGGGgg.YY.     ",
    "     .wY.gggggggggggggg.YY.     ",
    "     .wY................YY.     ",
    "     .wYYYYYYYYYYYYYYYYYYY.     ",
    "     .wYYYYYY......YYYYYYY.     ",
    "     .wYYYYY.dddddd.YYYYYY.     ",
    "     .wYYYY.ddddddww.YYYYY.     ",
    "     .wYYY.ddddddwwdd.YYYY.     ",
    "     .wYYY.dddddwwddd.YYYY.     ",
    "     .wYYY.dddd..dddd.YYYY.     ",
    "     .wYYY.dddd..dddd.YYYY.     ",
    "     .wYYY.dddddddddd.YYYY.     ",
    "     .wYYY.dddddddddd.YYYY.     ",
    "     .wYYYY.dddddddd.YYYYY.     ",
    "     .wYYYYY.dddddd.YYYYYY.     ",
    "     .wYYYYYY......YYYYYYY.     ",
    "     .wY...YYYY...YYYRRRYY.     ",
    "     .wY.d.YYYY.d.YYYRrRYY.     ",
    "     .wY...YYYY...YYYRRRYY.     ",
    "     .wYYYYYYYYYYYYYYYYYYY.     ",
    "     ......................     ",
    "         .            R         ",
    "         .            R         ",
};
// clang-format on

} // namespace

// The pointer carries no length and no null entry ends the array, so a reader must stop after the
// 1 + 16 + 32 strings that the header announces. The strings live as long as the program; the
// caller must not free them.
const char* const* AppIconXpm() {
    return kIcon;
}
