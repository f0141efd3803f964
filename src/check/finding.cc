/*
 * Turns a finding into its one-line warning text, with the hazard's class name looked up by a
 * switch.
 */
#include "check/finding.h"

namespace tab2fixed {

std::string_view hazard_name(Hazard hazard) {
  switch (hazard) {
    case Hazard::past_column_72: return "past-column-72";
    case Hazard::tab_in_text: return "tab-in-text";
    case Hazard::blank_dropped_in_text: return "blank-dropped-in-text";
    case Hazard::bang_blank_in_text: return "bang-blank-in-text";
    case Hazard::letter_mark: return "letter-mark";
    case Hazard::zero_mark: return "zero-mark";
  }
  return "unknown";
}

std::string format_finding(std::string_view file, const Finding& finding) {
  std::string line(file);
  line += ':' + std::to_string(finding.line) + ':' + std::to_string(finding.column) + ": warning: ";
  line += finding.message;
  line += " [";
  line += hazard_name(finding.hazard);
  line += ']';
  return line;
}

}  // namespace tab2fixed
