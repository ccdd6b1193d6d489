#pragma once

#include <string>

// The release of the build (the project's version) and the --version text of its programs.
const char* ProgramVersion();

// "kelo-log (Pirandel 2) 3.1", then the copyright and licence lines, each ending in a newline.
std::string VersionText(const char* program);
