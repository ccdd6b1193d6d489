/*
 * Keeps summaries of a growing trace in levels of blocks and joins a few of them to answer for any
 * range. Append fills an open block and hands each full one to AddBlock, which carries it upward.
 * Summary reads loose samples from the caller's span and whole blocks from the levels, so the span
 * must hold the same values that were appended.
 */
#include "viewer/minmax_pyramid.h"

#include <cmath>

namespace viewer {

// An empty side is passed over, since its min and max of 0 are no readings.
RangeSummary Merged(const RangeSummary& a, const RangeSummary& b) {
    if (a.count == 0)
        return b;
    if (b.count == 0)
        return a;
    return {std::fmin(a.min, b.min), std::fmax(a.max, b.max), a.count + b.count, a.sum + b.sum,
            a.sumSq + b.sumSq};
}

namespace {

void AddValue(RangeSummary& s, float value, double reference) {
    if (std::isnan(value))
        return;
    const double d = double(value) - reference;
    if (s.count == 0) {
        s.min = s.max = value;
    } else {
        s.min = std::fmin(s.min, value);
        s.max = std::fmax(s.max, value);
    }
    ++s.count;
    s.sum += d;
    s.sumSq += d * d;
}

} // namespace

void MinMaxPyramid::Append(float value) {
    // Leading NaN samples do not set the reference, but they count toward the block's 16, so
    // blocks stay aligned with sample indices.
    if (!m_bReferenceSet && !std::isnan(value)) {
        m_reference = value;
        m_bReferenceSet = true;
    }
    AddValue(m_open, value, m_reference);
    if (++m_nSamples % kBlock == 0) {
        AddBlock(m_open);
        m_open = {};
    }
}

void MinMaxPyramid::AddBlock(const RangeSummary& block) {
    RangeSummary carry = block;
    for (std::size_t level = 0;; ++level) {
        if (level == m_levels.size())
            m_levels.emplace_back();
        std::vector<RangeSummary>& blocks = m_levels[level];
        blocks.push_back(carry);
        // A pair completes a block of the level above.
        if (blocks.size() % 2 != 0)
            return;
        // Works like a binary counter: the fourth block of level 0 completes the second of level
        // 1, which completes the first of level 2.
        carry = Merged(blocks[blocks.size() - 2], blocks.back());
    }
}

RangeSummary MinMaxPyramid::Summary(std::span<const ViewSample> samples, std::size_t lo,
                                    std::size_t hi) const {
    RangeSummary out;
    auto raw = [&](std::size_t i) {
        RangeSummary one;
        AddValue(one, samples[i].value, m_reference);
        out = Merged(out, one);
    };
    // The loose samples at both ends, then whole blocks from the finest level up.
    while (lo < hi && lo % kBlock != 0)
        raw(lo++);
    while (lo < hi && hi % kBlock != 0)
        raw(--hi);
    // Samples [10, 70) leave blocks [1, 4) here: level 0 gives block 1, level 1 gives its block 1,
    // which spans blocks 2 and 3. Samples of the unfilled block were read one by one above.
    lo /= kBlock;
    hi /= kBlock;
    for (std::size_t level = 0; lo < hi && level < m_levels.size(); ++level) {
        const std::vector<RangeSummary>& blocks = m_levels[level];
        if (lo & 1)
            out = Merged(out, blocks[lo++]);
        if (hi & 1)
            out = Merged(out, blocks[--hi]);
        lo >>= 1;
        hi >>= 1;
    }
    return out;
}

std::size_t MinMaxPyramid::Bytes() const {
    std::size_t bytes = sizeof(*this);
    for (const auto& level : m_levels)
        bytes += level.capacity() * sizeof(RangeSummary);
    return bytes;
}

void MinMaxPyramid::ShrinkToFit() {
    for (auto& level : m_levels)
        level.shrink_to_fit();
}

void MinMaxPyramid::Reserve(std::size_t samples) {
    std::size_t blocks = samples / kBlock;
    for (std::size_t level = 0; blocks > 0; ++level, blocks /= 2) {
        if (level == m_levels.size())
            m_levels.emplace_back();
        m_levels[level].reserve(blocks);
    }
}

} // namespace viewer
