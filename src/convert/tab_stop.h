// The tab-stop arithmetic of the fixed-column layout.
#pragma once

#include <cstdint>

namespace tab2fixed {

// The column right after a TAB at `column` (at least 1): the first tab stop
// (8k + 1) right of column + tab_shift, so a TAB always moves at least one
// column. Counted unsigned, the division by 8 is a shift.
constexpr std::int64_t next_tab_stop(std::int64_t column, std::int64_t tab_shift) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(column + tab_shift + 7) / 8 * 8 + 1);
}

}  // namespace tab2fixed
