#pragma once

#include "acquisition/log_record.h"

#include <cstddef>
#include <new>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

// Told about every change of a CReadingLog, so that a list model over it can follow. Line
// indexes are inclusive ranges, as list models count rows.
class CReadingLogListener {
public:
    virtual ~CReadingLogListener() = default;
    virtual void BeginInsertLines(std::size_t first, std::size_t last) = 0;
    virtual void EndInsertLines() = 0;
    virtual void BeginRemoveLines(std::size_t first, std::size_t last) = 0;
    virtual void EndRemoveLines() = 0;
    virtual void BeginReset() = 0;
    virtual void EndReset() = 0;
};

// Memory for the log's slots. Growing into it does not zero it, since every slot is written
// before it is read: a file is read into it as it grows.
template <typename T> struct SlotAllocator {
    using value_type = T;
    SlotAllocator() = default;
    template <typename U> SlotAllocator(const SlotAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) { ::operator delete(p); }
    template <typename U> void construct(U* p) { ::new (static_cast<void*>(p)) U; }
    template <typename U, typename... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    bool operator==(const SlotAllocator&) const { return true; }
};

// The reading log's only storage: LogLines in the order added, in one contiguous buffer of
// 68-byte slots, so a log of a million lines costs 68 MB and no allocation per line. A slot is
// the line's record as a LogFile holds it: a line of 67 bytes and a line feed, or a shorter
// line, a line feed and NULs. So a LogFile is read straight into the slots and saved from
// them. A line keeps the bytes of its text up to the first NUL, at most 67: a line never holds
// a NUL, and a longer text is cut.
class CReadingLog {
public:
    using Slots = std::vector<char, SlotAllocator<char>>;
    // After each appended sample the log holds fewer lines than this.
    static constexpr std::size_t kSampleLimit = 500;

    // nullptr stops the notifications; the log does not own the listener.
    void SetListener(CReadingLogListener* listener) { m_listener = listener; }

    std::size_t Count() const { return m_bytes.size() / kLogRecordSize - m_nFirstSlot; }
    bool Empty() const { return Count() == 0; }
    // The line's bytes; an index at or beyond Count() gives an empty view. The view stays valid
    // until the log next changes.
    std::string_view Line(std::size_t index) const;

    // A line at the end.
    void Append(std::string_view line);
    // A logged sample: appended, then the first line goes when the log holds kSampleLimit or
    // more, so that a run's log stays at 499 lines.
    void AppendSample(std::string_view line);
    // Lines before the line at pos (pos at or beyond Count() appends them).
    void Insert(std::size_t pos, std::span<const std::string_view> lines);
    // The log becomes exactly these lines, in one allocation (loading a file).
    void ReplaceAll(std::span<const std::string_view> lines);
    // The log becomes these slots, each written by EncodeSlot (a LogFile read into them).
    void AdoptSlots(Slots&& slots);
    // The slots of the lines, first to last: the log as a LogFile.
    std::string_view Records() const;
    void RemoveFirst();
    void Clear();

    void Reserve(std::size_t lines);
    // Bytes the buffer holds allocated, whatever is in use.
    std::size_t CapacityBytes() const { return m_bytes.capacity(); }

    // The part of a text that a line keeps.
    static std::string_view Stored(std::string_view text);
    // Writes the slot of a line; the line may be the slot's own first bytes.
    static void EncodeSlot(char* slot, std::string_view line);

private:
    static constexpr std::size_t kMinGrowthSlots = 64;

    void MakeRoom(std::size_t slots);
    void Compact();

    Slots m_bytes;                // whole slots; the first m_nFirstSlot are dropped lines
    std::size_t m_nFirstSlot = 0; // dropping the first line only moves this on
    CReadingLogListener* m_listener = nullptr;
};
