#pragma once

// A tool's options as getopt_long takes them, built from the tool's own table of rows, so the
// parse and the help come from one list.

#include <getopt.h>
#include <string>
#include <vector>

struct GetoptRow {
    const char* name; // the long name, after "--"; none for a row that is not an option
    char letter;      // the short option, or 0
    bool takesValue;
};

class GetoptTable {
public:
    // flags lead the option string: ':' tells a missing value from an unknown option, a '+'
    // before it leaves the arguments in their order.
    GetoptTable(const char* flags, std::vector<GetoptRow> rows);

    const char* ShortOptions() const { return m_shortOptions.c_str(); }
    const option* LongOptions() const { return m_longOptions.data(); }

    // The index of the row that getopt_long's answer c stands for; -1 for '?', ':' or a
    // letter of no row.
    int RowOf(int c) const;

private:
    std::vector<GetoptRow> m_rows;
    std::string m_shortOptions;
    std::vector<option> m_longOptions;
};
