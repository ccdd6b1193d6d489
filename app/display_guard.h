#pragma once

// Without a display the toolkit gives up with a screenful of its own and aborts. The guard
// stands around the application's construction: the toolkit's words are held back meanwhile,
// and should it fail, one line says why and the program ends with status 1.
class CDisplayGuard {
public:
    CDisplayGuard();
    // The held-back words go to where they would have gone, now that a display was found.
    ~CDisplayGuard();
    CDisplayGuard(const CDisplayGuard&) = delete;
    CDisplayGuard& operator=(const CDisplayGuard&) = delete;
};

// The one line, for what the environment says of the display.
const char* NoDisplayText();
