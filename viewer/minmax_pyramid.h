#pragma once

// The minimum, maximum, count and sums of any stretch of a trace in a few steps, whatever its
// length: blocks of 16 samples, then blocks of two blocks, and so on. A pixel column of a
// zoomed-out view asks for its samples' extremes, so no spike between pixels is lost, and the
// statistics of the visible range cost no more than one column.

#include "viewer/run_samples.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace viewer {

struct RangeSummary {
    float min = 0, max = 0;    // of the values that are numbers; meaningless while count is 0
    std::uint32_t count = 0;   // samples that are numbers
    double sum = 0, sumSq = 0; // of value - Reference(), which keeps the digits of a large offset
};
static_assert(sizeof(RangeSummary) == 32);

class MinMaxPyramid {
public:
    static constexpr std::size_t kBlock = 16;

    // The next sample of the trace (samples only ever grow at the end).
    void Append(float value);
    // Over samples [first, last) of the trace whose values were appended in order.
    RangeSummary Summary(std::span<const ViewSample> samples, std::size_t first,
                         std::size_t last) const;
    // The value every sum is taken from: the first number appended.
    double Reference() const { return m_reference; }
    std::size_t Samples() const { return m_nSamples; }
    std::size_t Bytes() const;
    void Reserve(std::size_t samples);
    void ShrinkToFit();

private:
    void AddBlock(const RangeSummary& block);

    std::vector<std::vector<RangeSummary>> m_levels; // level k: blocks of 16 << k samples
    RangeSummary m_open;                             // the block being filled
    std::size_t m_nSamples = 0;
    double m_reference = 0;
    bool m_bReferenceSet = false;
};

// The summary of a and b together.
RangeSummary Merged(const RangeSummary& a, const RangeSummary& b);

} // namespace viewer
