#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// kelo's command line: its own options (a table of rows, below), the toolkit's options
// (-platform, -style, -display, ...), which are left to the toolkit, and the data files to
// open, each in a window of its own.
enum class KeloCommand { Run, Help, Version, Error };

struct KeloOption {
    std::string_view name; // the long name, without its two dashes
    char shortName;        // 0 for none
    bool takesValue;       // the next argument is its value
    KeloCommand command;   // Help and Version answer at once; Run goes on to the window
    const char* valueName; // for the usage text: "FILE"; nullptr without a value
    const char* help;
};

struct KeloCommandLine {
    KeloCommand command = KeloCommand::Run;
    std::vector<std::string> files; // as given, in order
    // The values of the options that take one, in order: (name, value).
    std::vector<std::pair<std::string, std::string>> values;
    std::string error;
};

// The program's own options, in the order --help lists them.
std::span<const KeloOption> KeloOptions();

KeloCommandLine ParseKeloCommandLine(int argc, char** argv);

// The --help text; helpPage is where the user guide is (or should be).
std::string KeloUsageText(const std::string& helpPage, bool helpFound);
