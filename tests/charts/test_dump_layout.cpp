/*
 * Tests how a logic dump becomes cells on the graph area. The local Draw helper applies the marker
 * to the dump, replays the resulting primitives into a PixelGrid and returns it, and the tests
 * then probe single pixels, count pixels that differ from a colour, or collect the shown cells as
 * a set of band, column and bit. One test checks the grid's own rectangle and line rules first,
 * because the pixel checks rest on them.
 */
#include "charts/dump_layout.h"
#include "tests/charts/pixel_grid.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace {

using CellKey = std::tuple<int, int, int>; // band, column, bit

// What DrawLogicDump does to the graph area: marker on the dump, then the cells.
PixelGrid Draw(LogicDump& d) {
    // This changes the caller's dump, not a copy, which is why tests can look at d after drawing.
    ApplyDumpMarker(d);
    PixelGrid grid;
    grid.Replay(LogicDumpPrimitives(d));
    return grid;
}

// A cell's centre pixel is blue exactly when its bit is drawn.
bool CellShown(const PixelGrid& g, int band, int column, int bit) {
    const dump::Cell c = dump::CellOf(band, column, bit);
    // A cell is 3 x 3 pixels with a black outline, so only its centre tells the fill. For the high
    // bits of band 6 the probe lands on background or outside the grid, and neither is blue.
    return g.At(c.left + 1, c.top + 1) == kCellBlue;
}

std::set<CellKey> ShownCells(const PixelGrid& g) {
    std::set<CellKey> shown;
    for (int band = 0; band < dump::kBands; ++band)
        for (int column = dump::kFirstColumn; column <= dump::kLastColumn; ++column)
            for (int bit = 0; bit < 8; ++bit)
                if (CellShown(g, band, column, bit))
                    shown.insert({band, column, bit});
    return shown;
}

// Both corners are included.
int CountNot(const PixelGrid& g, Rgb colour, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            n += !(g.At(x, y) == colour);
    return n;
}

TEST(PixelGrid, RectangleAndLineFollowTheOldPlatform) {
    PixelGrid g;
    // The rectangle covers x 2..4 and y 2..5, so its interior is x 3 and y 3..4.
    g.Replay({RectanglePrimitive{2, 2, 5, 6, kCellBlue, kBlack},
              LinePrimitive{10, 10, 10, 13, kBlack}, PixelPrimitive{20, 20, kCellBlue}});
    EXPECT_EQ(g.At(2, 2), kBlack);
    EXPECT_EQ(g.At(4, 5), kBlack) << "the outline stops at r-1, b-1";
    EXPECT_EQ(g.At(5, 5), PixelGrid::kUntouched);
    EXPECT_EQ(g.At(4, 6), PixelGrid::kUntouched);
    EXPECT_EQ(g.At(3, 3), kCellBlue);
    EXPECT_EQ(g.At(3, 4), kCellBlue);
    EXPECT_EQ(g.At(10, 12), kBlack);
    EXPECT_EQ(g.At(10, 13), PixelGrid::kUntouched) << "LineTo leaves out its end point";
    EXPECT_EQ(g.At(20, 20), kCellBlue);
}

TEST(DumpLayout, GeometryOfBandsAndColumns) {
    // These values fit index = 2 + 128 * band + column: 2 + 768 + 127 = 897. The cell corner
    // follows 36 + 3 * column and 7 + 24 * band + 3 * bit, which gives 417 and 157 for the last
    // one.
    EXPECT_EQ(dump::ByteIndex(0, 1), 3u);
    EXPECT_EQ(dump::ByteIndex(6, 127), 897u);
    EXPECT_EQ(dump::CellOf(0, 1, 0), (dump::Cell{39, 7, 42, 10}));
    EXPECT_EQ(dump::CellOf(6, 127, 2), (dump::Cell{417, 157, 420, 160}));
    EXPECT_EQ(dump::BitsInBand(5), 8);
    EXPECT_EQ(dump::BitsInBand(6), 3);
}

TEST(DumpLayout, ASingleSetBitDrawsOneCell) {
    LogicDump d{};
    d[3] = 0x01;
    const PixelGrid g = Draw(d);
    // A black outline over 39..41 x 7..9 with a blue centre.
    for (int y = 7; y <= 9; ++y)
        for (int x = 39; x <= 41; ++x)
            EXPECT_EQ(g.At(x, y), (x == 40 && y == 8) ? kCellBlue : kBlack) << x << "," << y;
    // The rest of the inside is green, the frame of the area black.
    EXPECT_EQ(CountNot(g, kGraphGreen, 1, 1, 451, 170), 9);
    EXPECT_EQ(g.At(0, 0), kBlack);
    EXPECT_EQ(g.At(452, 171), kBlack);
    EXPECT_EQ(g.At(452, 100), kBlack);
    EXPECT_EQ(ShownCells(g), (std::set<CellKey>{{0, 1, 0}}));
}

TEST(DumpLayout, AllOnesLeaveColumn64OfBand0Blank) {
    LogicDump d;
    d.fill(0xFF);
    const PixelGrid g = Draw(d);
    EXPECT_EQ(d[66], 0);
    int shown = 0;
    for (int band = 0; band < dump::kBands; ++band)
        for (int column = dump::kFirstColumn; column <= dump::kLastColumn; ++column)
            for (int bit = 0; bit < 8; ++bit) {
                const bool expected = bit < dump::BitsInBand(band) && !(band == 0 && column == 64);
                EXPECT_EQ(CellShown(g, band, column, bit), expected)
                    << band << " " << column << " " << bit;
                shown += expected;
            }
    // Six bands of 8 bits plus 3 bits make 51 traces over 127 columns, less the 8 bits of the
    // cleared byte 66.
    EXPECT_EQ(shown, 51 * 127 - 8);
    // Column 64 spans x 228..230 between the outlines of its neighbours, over all of band 0.
    EXPECT_EQ(CountNot(g, kGraphGreen, 228, 7, 230, 30), 0);
    EXPECT_EQ(g.At(227, 7), kBlack);
    EXPECT_EQ(g.At(231, 7), kBlack);
    // Nothing below the last trace.
    EXPECT_EQ(CountNot(g, kGraphGreen, 1, 160, 451, 170), 0);
}

struct MarkerCase {
    const char* name;
    std::vector<std::pair<std::size_t, std::uint8_t>> bytes;
    std::set<CellKey> cells;
};

// The first two rows show that the sum wraps at 256: 1 sets the markers, 128 + 128 does not. Bytes
// such as 771, or the seven outside the bands, are nonzero and still set none, so they take no
// part in the sum.
const MarkerCase kMarkerCases[] = {
    {"NonZeroSumSetsTheMarkers",
     {{276, 0x01}},
     {{2, 18, 0}, {1, 64, 0}, {1, 65, 0}, {2, 64, 1}, {3, 64, 3}, {4, 64, 5}, {5, 64, 7}}},
    {"SumOf256CountsAsZero", {{276, 128}, {277, 128}}, {{2, 18, 7}, {2, 19, 7}}},
    {"Byte66IsClearedEvenWithAZeroSum", {{66, 0xFF}, {67, 0x01}}, {{0, 65, 0}}},
    {"BytesOutsideTheBandsDrawNothing",
     {{0, 0xFF}, {1, 0xFF}, {2, 0xFF}, {130, 0xFF}, {258, 0xFF}, {898, 0xFF}, {1023, 0xFF}},
     {}},
    {"Band6ShowsOnlyThreeBits", {{771, 0xFF}}, {{6, 1, 0}, {6, 1, 1}, {6, 1, 2}}},
};

class DumpMarker : public testing::TestWithParam<MarkerCase> {};

TEST_P(DumpMarker, ShowsExactlyTheseCells) {
    LogicDump d{};
    for (const auto& [index, value] : GetParam().bytes)
        d[index] = value;
    EXPECT_EQ(ShownCells(Draw(d)), GetParam().cells);
}

INSTANTIATE_TEST_SUITE_P(Table, DumpMarker, testing::ValuesIn(kMarkerCases),
                         [](const testing::TestParamInfo<MarkerCase>& info) {
                             return info.param.name;
                         });

TEST(DumpLayout, DrawingTwiceGivesTheSameImage) {
    LogicDump d;
    unsigned seed = 12345;
    for (auto& b : d) {
        // A fixed seed and wrapping unsigned arithmetic give the same bytes on each run. The shift
        // skips the low bits, which repeat quickly in such a generator.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    const PixelGrid first = Draw(d);
    const LogicDump afterFirst = d;
    const PixelGrid second = Draw(d);
    EXPECT_EQ(d, afterFirst) << "the marker step changes nothing the second time";
    EXPECT_TRUE(first == second);
}

TEST(DumpLayout, PrimitivesAreTheBackgroundThenOneRectanglePerCell) {
    LogicDump d{};
    // Bits 0 and 2 give two cells, and the marker step is not run here, so the list holds exactly
    // three entries.
    d[3] = 0x05;
    const DrawList list = LogicDumpPrimitives(d);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(std::get<RectanglePrimitive>(list[0]),
              (RectanglePrimitive{0, 0, 453, 172, kGraphGreen, kBlack}));
    EXPECT_EQ(std::get<RectanglePrimitive>(list[2]),
              (RectanglePrimitive{39, 13, 42, 16, kCellBlue, kBlack}));
}

} // namespace
