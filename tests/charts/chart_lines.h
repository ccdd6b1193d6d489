#pragma once

#include "acquisition/function_table.h"
#include "acquisition/log_line.h"
#include "acquisition/reading_log.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

// LogLines for chart fixtures: the fields that the chart reads at their columns, blanks
// elsewhere.
inline std::string ChartLine(std::string_view label, std::string_view valueText,
                             std::string_view unit = " Vdc", std::string_view auxValue = "      ") {
    std::string line(kLogLineLength, ' ');
    line.replace(logline::kTime, 8, "12:00:00");
    line.replace(logline::kValueField, valueText.size(), valueText);
    line.replace(logline::kUnit, unit.size(), unit);
    line.replace(logline::kAuxValue, auxValue.size(), auxValue);
    line.replace(logline::kLabel, label.size(), label);
    line.replace(logline::kValueText, valueText.size(), valueText);
    return line;
}

// The function table's own label of a meter function letter.
inline std::string_view LabelOf(char letter) {
    const FunctionRow* row = FindFunctionRow(letter);
    return row ? row->label : std::string_view();
}

inline CReadingLog LogOf(std::initializer_list<std::string> lines) {
    CReadingLog log;
    for (const std::string& l : lines)
        log.Append(l);
    return log;
}
