#pragma once

#include <string>

// A password or token kept in a file of its own: the whole file less one final line break.
// False with a reason (naming the file, never its content) when it cannot be read, is empty or
// is too long to be a secret. warning says when others may read the file.
bool ReadSecretFile(const std::string& path, std::string& secret, std::string& error,
                    std::string& warning);
