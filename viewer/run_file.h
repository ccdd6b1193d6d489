#pragma once

// A run's file read into its model a piece at a time, so that opening a long run holds little
// more than its samples.

#include "viewer/run_model.h"

#include <string>
#include <string_view>

namespace viewer {

// Reads the file at path (named name for the user) into model; false with one sentence when
// it cannot be read or is no run, and model is then as it was.
bool ReadRunFile(const std::string& path, std::string_view name, RunModel& model,
                 std::string& refusal);

} // namespace viewer
