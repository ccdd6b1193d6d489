/*
 * Helpers for the print tests: they pick text items out of a draw list and build numbered logs.
 */
#pragma once

#include "charts/draw_primitives.h"
#include "tests/charts/chart_lines.h"

#include <algorithm>
#include <string>
#include <vector>

inline std::vector<TextPrimitive> Texts(const DrawList& list) {
    std::vector<TextPrimitive> out;
    for (const DrawPrimitive& p : list)
        if (const auto* t = std::get_if<TextPrimitive>(&p))
            out.push_back(*t);
    return out;
}

// Returns the first exact match or null; the pointer is into the list, which must outlive it.
inline const TextPrimitive* FindText(const DrawList& list, const std::string& text) {
    for (const DrawPrimitive& p : list)
        if (const auto* t = std::get_if<TextPrimitive>(&p); t && t->text == text)
            return t;
    return nullptr;
}

// A DCV log of n lines whose value text is the line's index, e.g. "  12.0".
inline CReadingLog NumberedLog(int n) {
    CReadingLog log;
    for (int i = 0; i < n; ++i) {
        std::string v = std::to_string(i % 1000) + ".0";
        // Pads to six characters: "12.0" gets two blanks. The min keeps the unsigned subtraction
        // from wrapping.
        v.insert(0, 6 - std::min<std::size_t>(v.size(), 6), ' ');
        log.Append(ChartLine("DCV", v.substr(0, 6)));
    }
    return log;
}
