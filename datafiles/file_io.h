#pragma once

#include <string>
#include <string_view>

namespace datafiles {

// The whole file; false with the system's reason when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);

// Writes the file through a temporary beside it that replaces the file only once every byte is
// down, so a failed save never damages the file that was there (in a folder where no
// temporary can be made, a writable file is written in place). False with the reason.
bool WriteWholeFile(const std::string& path, std::string_view bytes, std::string& error);

} // namespace datafiles
