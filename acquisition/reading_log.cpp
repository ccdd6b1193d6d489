#include "acquisition/reading_log.h"

#include "platform/tick_path.h"

#include <algorithm>
#include <cstring>

KELO_TICK std::string_view CReadingLog::Stored(std::string_view text) {
    const std::size_t nul = text.find('\0');
    return text.substr(0,
                       std::min(nul == std::string_view::npos ? text.size() : nul, kLogLineLength));
}

std::string_view CReadingLog::Line(std::size_t index) const {
    if (index >= Count())
        return {};
    const char* slot = m_bytes.data() + (m_nFirstSlot + index) * kLogRecordSize;
    if (slot[kLogLineLength] == '\n')
        return {slot, kLogLineLength};
    // A shorter line: its text, a line feed, then the first NUL.
    const auto* nul = static_cast<const char*>(std::memchr(slot, '\0', kLogRecordSize));
    return {slot, static_cast<std::size_t>(nul - slot) - 1};
}

KELO_TICK void CReadingLog::EncodeSlot(char* slot, std::string_view line) {
    const std::string_view kept = Stored(line);
    std::memmove(slot, kept.data(), kept.size());
    slot[kept.size()] = '\n';
    if (kept.size() < kLogLineLength)
        std::memset(slot + kept.size() + 1, '\0', kLogLineLength - kept.size());
}

std::string_view CReadingLog::Records() const {
    return {m_bytes.data() + m_nFirstSlot * kLogRecordSize, Count() * kLogRecordSize};
}

void CReadingLog::AdoptSlots(Slots&& slots) {
    slots.resize(slots.size() / kLogRecordSize * kLogRecordSize);
    if (m_listener)
        m_listener->BeginReset();
    m_bytes.swap(slots);
    m_nFirstSlot = 0;
    if (m_listener)
        m_listener->EndReset();
    // The old lines go once nobody is told about them any more.
    Slots().swap(slots);
}

KELO_TICK void CReadingLog::MakeRoom(std::size_t slots) {
    const std::size_t need = m_bytes.size() + slots * kLogRecordSize;
    if (need <= m_bytes.capacity())
        return;
    // Lines dropped from the front are reused once they make up an eighth of the log, so a
    // rolling log stays in its buffer instead of doubling it.
    if (m_nFirstSlot >= slots && m_nFirstSlot * 8 >= Count()) {
        Compact();
        return;
    }
    // Grow by an eighth: still few reallocations, but a million-line log does not double.
    const std::size_t grown =
        m_bytes.size() + m_bytes.size() / 8 + kMinGrowthSlots * kLogRecordSize;
    m_bytes.reserve(std::max(need, grown));
}

KELO_TICK void CReadingLog::Append(std::string_view line) {
    // The text may be a line of this log, which moving the buffer would invalidate.
    char copy[kLogLineLength];
    const std::string_view kept = Stored(line);
    std::memcpy(copy, kept.data(), kept.size());

    const std::size_t index = Count();
    if (m_listener)
        m_listener->BeginInsertLines(index, index);
    MakeRoom(1);
    const std::size_t end = m_bytes.size();
    m_bytes.resize(end + kLogRecordSize);
    EncodeSlot(m_bytes.data() + end, {copy, kept.size()});
    if (m_listener)
        m_listener->EndInsertLines();
}

KELO_TICK void CReadingLog::AppendSample(std::string_view line) {
    Append(line);
    if (Count() >= kSampleLimit)
        RemoveFirst();
}

void CReadingLog::Insert(std::size_t pos, std::span<const std::string_view> lines) {
    if (lines.empty())
        return;
    // Slots are written aside first: the texts may be lines of this log.
    Slots slots(lines.size() * kLogRecordSize);
    char* slot = slots.data();
    for (std::string_view line : lines) {
        EncodeSlot(slot, line);
        slot += kLogRecordSize;
    }

    pos = std::min(pos, Count());
    if (m_listener)
        m_listener->BeginInsertLines(pos, pos + lines.size() - 1);
    Compact();
    MakeRoom(lines.size());
    m_bytes.insert(m_bytes.begin() + static_cast<std::ptrdiff_t>(pos * kLogRecordSize),
                   slots.begin(), slots.end());
    if (m_listener)
        m_listener->EndInsertLines();
}

void CReadingLog::ReplaceAll(std::span<const std::string_view> lines) {
    Slots slots(lines.size() * kLogRecordSize);
    char* slot = slots.data();
    for (std::string_view line : lines) {
        EncodeSlot(slot, line);
        slot += kLogRecordSize;
    }
    AdoptSlots(std::move(slots));
}

KELO_TICK void CReadingLog::RemoveFirst() {
    if (Empty())
        return;
    if (m_listener)
        m_listener->BeginRemoveLines(0, 0);
    ++m_nFirstSlot;
    if (Empty()) {
        m_bytes.clear();
        m_nFirstSlot = 0;
    }
    if (m_listener)
        m_listener->EndRemoveLines();
}

void CReadingLog::Clear() {
    if (m_listener)
        m_listener->BeginReset();
    // A large opened file's buffer goes back; a run's few hundred lines keep theirs.
    if (m_bytes.capacity() > 4 * kSampleLimit * kLogRecordSize)
        Slots().swap(m_bytes);
    else
        m_bytes.clear();
    m_nFirstSlot = 0;
    if (m_listener)
        m_listener->EndReset();
}

void CReadingLog::Reserve(std::size_t lines) {
    Compact();
    m_bytes.reserve(lines * kLogRecordSize);
}

void CReadingLog::Compact() {
    if (m_nFirstSlot == 0)
        return;
    m_bytes.erase(m_bytes.begin(),
                  m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nFirstSlot * kLogRecordSize));
    m_nFirstSlot = 0;
}
