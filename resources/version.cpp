/*
 * Builds both the bare release and the banner from KELO_VERSION, so the two cannot disagree;
 * program must not be null.
 */
#include "resources/version.h"

const char* ProgramVersion() {
    return KELO_VERSION;
}

std::string VersionText(const char* program) {
    return std::string(program) + " (Pirandel 2) " + KELO_VERSION +
           "\n"
           "Copyright (C) 2026 the Pirandel 2 developers. All rights reserved.\n"
           "No licence to copy, change or pass on this program is granted.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}
