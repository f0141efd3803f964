// The places where the conversion changes what a compiler reads, as data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tab2fixed {

enum class Hazard {
  past_column_72,         // statement text pushed past column 72
  tab_in_text,            // a TAB inside a character or Hollerith constant changed
  blank_dropped_in_text,  // the blank after a continuation mark dropped from a constant
  bang_blank_in_text,     // a blank before "!" inside a constant changed by the comment rules
  letter_mark,            // a non-digit after the label's TAB made a continuation mark
  zero_mark,              // a 0 after the label's TAB put in column 6
};

// The short name of `hazard`, as findings show it: "past-column-72" and so on.
std::string_view hazard_name(Hazard hazard);

// One place in the input: its line and column (1-based; the column counts
// the bytes of the line, CRs not counted), the hazard and what happens.
struct Finding {
  std::int64_t line = 0;
  std::int64_t column = 0;
  Hazard hazard = Hazard::past_column_72;
  std::string message;

  bool operator==(const Finding&) const = default;
};

// Returns `finding` in the form compilers use:
// "FILE:LINE:COLUMN: warning: MESSAGE [CLASS]", without a line end.
std::string format_finding(std::string_view file, const Finding& finding);

}  // namespace tab2fixed
