#pragma once

#include "charts/draw_primitives.h"
#include "resources/ids.h"

#include <array>
#include <cstddef>
#include <cstdint>

// The LogicDump: STX, 'Z', then the meter's memory image (or the values of a DumpFile).
using LogicDump = std::array<std::uint8_t, 1024>;

// Geometry of the logic dump display in the 453 x 172 graph area: seven bands of 127 columns
// (column 0 is not drawn), eight traces in bands 0 to 5 and three in band 6, 51 in all.
namespace dump {
constexpr int kBands = 7;
constexpr int kFirstColumn = 1;
constexpr int kLastColumn = 127;

// Bits drawn of the bytes of a band.
constexpr int BitsInBand(int band) {
    return band == kBands - 1 ? 3 : 8;
}
// The byte of m_dump that column c of band r stands for.
constexpr std::size_t ByteIndex(int band, int column) {
    return 128 * static_cast<std::size_t>(band) + static_cast<std::size_t>(column) + 2;
}

struct Cell {
    int left, top, right, bottom; // Rectangle coordinates
    bool operator==(const Cell&) const = default;
};
constexpr Cell CellOf(int band, int column, int bit) {
    return {3 * column + 36, 24 * band + 7 + 3 * bit, 3 * column + 39, 24 * band + 10 + 3 * bit};
}
} // namespace dump

// The marker the display puts into the dump before it draws it: byte 66 (column 64 of band 0)
// is cleared, and when bytes 276 to 285 do not sum to 0 modulo 256, a few bits in column 64
// (and 65 of trace 8) are set. The bytes summed and the bytes marked do not overlap, so doing it
// again changes nothing.
void ApplyDumpMarker(LogicDump& dump);

// What DrawLogicDump draws of a dump whose marker has been applied: the green background,
// then a blue three-by-three cell with a black outline for every set bit, band by band,
// column by column, bit by bit.
DrawList LogicDumpPrimitives(const LogicDump& dump);
