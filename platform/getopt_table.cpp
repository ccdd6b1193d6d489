#include "platform/getopt_table.h"

#include <utility>

namespace {
// getopt_long's answer for a long option: its row's index past every character of a letter.
constexpr int kFirstLongId = 1000;
} // namespace

GetoptTable::GetoptTable(const char* flags, std::vector<GetoptRow> rows)
    : m_rows(std::move(rows)), m_shortOptions(flags) {
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const GetoptRow& row = m_rows[i];
        if (!row.name)
            continue;
        m_longOptions.push_back({row.name, row.takesValue ? required_argument : no_argument,
                                 nullptr, kFirstLongId + static_cast<int>(i)});
        if (row.letter) {
            m_shortOptions += row.letter;
            if (row.takesValue)
                m_shortOptions += ':';
        }
    }
    m_longOptions.push_back({nullptr, 0, nullptr, 0});
}

int GetoptTable::RowOf(int c) const {
    if (c >= kFirstLongId && c - kFirstLongId < static_cast<int>(m_rows.size()))
        return c - kFirstLongId;
    if (c == '?' || c == ':')
        return -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].name && m_rows[i].letter == c)
            return static_cast<int>(i);
    return -1;
}
