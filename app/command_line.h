#pragma once

#include <string>

// kelo's command line: --help and --version, answered before any window exists; the
// toolkit's own options (-platform, -style, -display, ...) are left to the toolkit.
enum class KeloCommand { Run, Help, Version, Error };

KeloCommand ParseKeloCommandLine(int argc, char** argv, std::string& error);

// The --help text; helpPage is where the user guide is (or should be).
std::string KeloUsageText(const std::string& helpPage, bool helpFound);
