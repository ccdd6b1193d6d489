// Cutting work into pieces that run at once.
#include "platform/parallel_pieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace {

struct PieceCase {
    std::size_t count;
    std::size_t grain;
    unsigned pieces;
};

// Every piece starts on a whole grain, the pieces follow each other without a gap or an
// overlap, and together they are the whole count, even near the largest size.
TEST(ParallelPieces, PiecesCoverTheWholeOnWholeGrains) {
    constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max();
    const PieceCase cases[] = {
        {68'000'000, 68, 8}, {68'000'037, 68, 8}, {5, 68, 4},        {0, 1, 3},
        {1000, 1, 1},        {1000, 1, 7},        {kMax - 5, 68, 8}, {kMax, 1u << 20, 3},
    };
    for (const PieceCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " by " << c.grain << " in " << c.pieces);
        EXPECT_EQ(PieceStart(c.count, c.grain, 0, c.pieces), 0u);
        EXPECT_EQ(PieceStart(c.count, c.grain, c.pieces, c.pieces), c.count);
        std::size_t before = 0;
        for (unsigned i = 1; i < c.pieces; ++i) {
            const std::size_t start = PieceStart(c.count, c.grain, i, c.pieces);
            EXPECT_EQ(start % c.grain, 0u) << i;
            EXPECT_GE(start, before) << i;
            EXPECT_LE(start, c.count) << i;
            before = start;
        }
    }
    // Even shares, to a grain: 68 MB in eight pieces of 125,000 records each.
    EXPECT_EQ(PieceStart(68'000'000, 68, 1, 8), 8'500'000u);
    EXPECT_EQ(PieceStart(68'000'000, 68, 7, 8), 59'500'000u);
}

TEST(ParallelPieces, EveryPieceRunsOnceTheFirstOnTheCallingThread) {
    for (unsigned pieces : {0u, 1u, 3u, 8u}) {
        std::vector<std::atomic<int>> runs(pieces);
        std::thread::id first{};
        RunPieces(pieces, [&](unsigned i) {
            ++runs[i];
            if (i == 0)
                first = std::this_thread::get_id();
        });
        for (unsigned i = 0; i < pieces; ++i)
            EXPECT_EQ(runs[i], 1) << i << " of " << pieces;
        if (pieces > 0) {
            EXPECT_EQ(first, std::this_thread::get_id());
        }
    }
}

TEST(ParallelPieces, SmallJobsStayInOnePiece) {
    EXPECT_EQ(PiecesFor(0), 1u);
    EXPECT_EQ(PiecesFor((8u << 20) - 1), 1u);
    const unsigned large = PiecesFor(std::size_t(1) << 30);
    EXPECT_GE(large, 1u);
    EXPECT_LE(large, 8u);
    EXPECT_LE(large, std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace
