// Paths as messages show them.
#pragma once

#include <string>

namespace tab2fixed {

// Returns `path` with every control byte (below 0x20, and 0x7F) written as an
// escape (\n, \t, \033 and the like), so that a message stays one line and
// a crafted name cannot steer the terminal; other bytes stand as they are.
std::string shown_path(const char* path);

}  // namespace tab2fixed
