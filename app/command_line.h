#pragma once

#include <string>
#include <vector>

// kelo's command line: --help and --version, answered before any window exists; the
// toolkit's own options (-platform, -style, -display, ...) are left to the toolkit.
enum class KeloCommand { Run, Help, Version, Error };

KeloCommand ParseKeloCommandLine(int argc, char** argv, std::string& error);

// One of kelo's own options that take a value, as given: "--view FILE" or "--view=FILE".
struct KeloValue {
    std::string option; // without its dashes
    std::string value;
};
// The same, with the values of kelo's own options in the order given.
KeloCommand ParseKeloCommandLine(int argc, char** argv, std::string& error,
                                 std::vector<KeloValue>& values);

// The --help text; helpPage is where the user guide is (or should be).
std::string KeloUsageText(const std::string& helpPage, bool helpFound);
