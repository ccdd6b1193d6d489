#pragma once

#include <cstddef>
#include <functional>

// Work on a large buffer cut into pieces that run at once, one a core: touching tens of
// megabytes from one thread waits on memory more than it computes.

// How many pieces a job over this many bytes is worth: one under 16 MiB, then one for each
// 8 MiB, at most one a core and eight.
unsigned PiecesFor(std::size_t bytes);

// The first of [0, count) that piece `index` of `pieces` starts at, a multiple of grain; the
// piece ends where the next one starts, the last at count.
std::size_t PieceStart(std::size_t count, std::size_t grain, unsigned index, unsigned pieces);

// work(index) for every index below pieces, the first on the calling thread and each other on
// a thread of its own (on the calling thread, too, where no thread can be started); returns
// once every piece is done. work must not throw: on another thread that ends the program.
void RunPieces(unsigned pieces, const std::function<void(unsigned)>& work);
