#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

// What waits for a server that is away. It never holds more than its limit: a new item pushes
// out the oldest, so what is kept is the newest stretch, and every item pushed out is counted.
// Not thread-safe: its owner locks around it.
template <typename T> class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t limit) : m_limit(limit == 0 ? 1 : limit) {}

    std::size_t Limit() const { return m_limit; }
    std::size_t Size() const { return m_items.size(); }
    bool Empty() const { return m_items.empty(); }
    std::uint64_t Dropped() const { return m_dropped; }

    void Push(T item) {
        m_items.push_back(std::move(item));
        Trim();
    }

    // Up to n of the oldest items, taken out.
    std::vector<T> Take(std::size_t n) {
        std::vector<T> out;
        while (n-- > 0 && !m_items.empty()) {
            out.push_back(std::move(m_items.front()));
            m_items.pop_front();
        }
        return out;
    }

    // Items that were taken and could not be delivered go back before the rest, in their order;
    // what no longer fits goes, oldest first, and is counted.
    void PutBack(std::vector<T> items) {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            m_items.push_front(std::move(*it));
        Trim();
    }

private:
    void Trim() {
        while (m_items.size() > m_limit) {
            m_items.pop_front();
            ++m_dropped;
        }
    }

    std::size_t m_limit;
    std::deque<T> m_items;
    std::uint64_t m_dropped = 0;
};
