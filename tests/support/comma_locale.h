#pragma once

#include <clocale>
#include <cstring>

// Switches the C locale to one that writes numbers with a decimal comma, as Qt does for a
// German user; returns false when the machine has none (kelo.sh generates de_DE.UTF-8).
inline bool UseDecimalCommaLocale() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
            return true;
    }
    std::setlocale(LC_ALL, "C");
    return false;
}
