/*
 * Decides how many pieces a job is worth, where each begins and which thread runs it, keeping no
 * state between calls.
 */
#include "platform/parallel_pieces.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

unsigned PiecesFor(std::size_t bytes) {
    constexpr std::size_t kPieceBytes = std::size_t(8) << 20;
    // hardware_concurrency may return 0 when the count is unknown.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t worth = std::max<std::size_t>(1, bytes / kPieceBytes);
    return static_cast<unsigned>(std::min<std::size_t>({worth, cores, 8}));
}

std::size_t PieceStart(std::size_t count, std::size_t grain, unsigned index, unsigned pieces) {
    if (index >= pieces)
        return count;
    // The remainder falls to the last piece: count 10, grain 3 and two pieces give 0 to 3 and 3 to
    // 10.
    const std::size_t grains = count / grain;
    // grains * index / pieces without overflowing
    const std::size_t share = grains / pieces * index + grains % pieces * index / pieces;
    return share * grain;
}

void RunPieces(unsigned pieces, const std::function<void(unsigned)>& work) {
    std::vector<std::thread> threads;
    // Reserved up front so that the vector never has to grow while threads are running.
    threads.reserve(pieces > 0 ? pieces - 1 : 0);
    unsigned started = 1;
    try {
        for (; started < pieces; ++started)
            threads.emplace_back([&work, started] { work(started); });
    } catch (const std::system_error&) {
        // no more threads: the rest run here, after the first
    }
    if (pieces > 0)
        work(0);
    // A failed start leaves its index in started, so no piece is skipped or run twice.
    for (unsigned i = started; i < pieces; ++i)
        work(i);
    for (std::thread& t : threads)
        t.join();
}
