#pragma once

#include "log_options.h"

#include <string>
#include <vector>

// kelo-log's options parsed from words as a shell would hand them over, after the program name.
inline kelolog::LogParse Parse(std::vector<std::string> args, kelolog::LogOptions& o,
                               std::string& error) {
    args.insert(args.begin(), "kelo-log");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return kelolog::ParseLogOptions(static_cast<int>(args.size()), argv.data(), o, error);
}
