// One place where the conversion changes what a compiler reads, as data.
#pragma once

#include <cstdint>
#include <string>

#include "check/hazard_class.h"

namespace tab2fixed {

// A place in the input: its line and column (1-based; `column` counts the
// bytes of the line, CRs not counted, and the character and display
// columns count as line_columns.h says), the hazard, what happens, and the
// output columns it concerns (0 and 0 when none in particular).
struct Finding {
  std::int64_t line = 0;
  std::int64_t column = 0;
  Hazard hazard = Hazard::past_line_length;
  std::string message;
  std::int64_t first_output_column = 0;
  std::int64_t last_output_column = 0;
  std::int64_t character_column = 0;
  std::int64_t display_column = 0;

  bool operator==(const Finding&) const = default;
};

}  // namespace tab2fixed
