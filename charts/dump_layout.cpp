/*
 * Turns a logic dump into a drawing in two steps: ApplyDumpMarker rewrites marker bits in the
 * caller's dump, then LogicDumpPrimitives turns the set bits into cells. The second does not call
 * the first, so the caller must keep that order.
 */
#include "charts/dump_layout.h"

void ApplyDumpMarker(LogicDump& d) {
    unsigned sum = 0;
    for (std::size_t i = 276; i <= 285; ++i)
        sum += d[i];
    d[66] = 0;
    if (sum % 256 == 0)
        return;
    d[194] |= 0x01;
    d[195] |= 0x01;
    d[322] |= 0x02;
    d[450] |= 0x08;
    d[578] |= 0x20;
    d[706] |= 0x80;
}

DrawList LogicDumpPrimitives(const LogicDump& d) {
    DrawList out;
    out.push_back(RectanglePrimitive{0, 0, kGraphWidth, kGraphHeight, kGraphGreen, kBlack});
    for (int band = 0; band < dump::kBands; ++band) {
        for (int column = dump::kFirstColumn; column <= dump::kLastColumn; ++column) {
            const unsigned b = d[dump::ByteIndex(band, column)];
            for (int bit = 0; bit < dump::BitsInBand(band); ++bit) {
                if (!(b & (1u << bit)))
                    continue;
                // For example, bit 0 of byte 194 (band 1, column 64) gives the cell 228, 31, 231,
                // 34.
                const dump::Cell c = dump::CellOf(band, column, bit);
                out.push_back(
                    RectanglePrimitive{c.left, c.top, c.right, c.bottom, kCellBlue, kBlack});
            }
        }
    }
    return out;
}
