#pragma once

#include <string>

// Without a display the toolkit gives up with a screenful of its own and aborts. The guard
// stands around the application's construction: the toolkit's words are held back meanwhile,
// and should it fail, one line says why and the program ends with status 1.
class CDisplayGuard {
public:
    // argv: the program's arguments, in which the toolkit's -platform may name the platform.
    CDisplayGuard(int argc, char** argv);
    // The held-back words go to where they would have gone, now that a display was found.
    ~CDisplayGuard();
    CDisplayGuard(const CDisplayGuard&) = delete;
    CDisplayGuard& operator=(const CDisplayGuard&) = delete;
};

// The one line, for what the environment and the -platform argument (may be empty) say of the
// display.
std::string NoDisplayText(const std::string& platformArgument);
