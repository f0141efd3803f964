// Paths as messages show them.
#pragma once

#include <cstddef>

namespace tab2fixed {

// Room for a shown path of any length a message needs; a longer one is cut.
inline constexpr std::size_t SHOWN_PATH_SIZE = 4 * 4096 + 4;

// Writes `path` into `shown` (SHOWN_PATH_SIZE bytes, NUL-terminated) with
// every control byte (below 0x20, and 0x7F) as an escape (\n, \t, \033 and
// the like), so that a message stays one line and a crafted name cannot
// steer the terminal; other bytes stand as they are. Returns `shown`.
const char* shown_path(const char* path, char* shown);

}  // namespace tab2fixed
