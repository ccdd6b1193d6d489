#pragma once

#include <string>

// The system's reason for an errno value in English, whatever the user's locale, as the rest of
// the program's messages are.
std::string SystemErrorText(int errnum);
