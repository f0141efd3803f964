// The classes of the hazard report, each one record: its name, what it
// reports, what to do about it, and two examples the tests run, one that
// must draw it and one that must not. Help text, --list-classes, notes and
// the SARIF rules are all printed from this table.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tab2fixed {

enum class Hazard {
  past_line_length,       // statement text pushed past the line length
  padded_constant,        // a continued character constant padded otherwise
  tab_in_text,            // a TAB inside a character or Hollerith constant changed
  blank_dropped_in_text,  // the blank after a continuation mark dropped from a constant
  bang_blank_in_text,     // a blank before "!" inside a constant changed by the comment rules
  letter_mark,            // a non-digit after the label's TAB made a continuation mark
  zero_mark,              // a 0 after the label's TAB put in column 6
  text_after_end,         // text after the Ctrl-Z that ends the text, which the conversion drops
  not_tab_form,           // NUL bytes or a byte-order mark: no tab-form text at all
};

// The number of classes: not_tab_form is the last. The class table is
// checked against it when it is compiled.
inline constexpr std::size_t HAZARD_COUNT = static_cast<std::size_t>(Hazard::not_tab_form) + 1;

struct HazardClass {
  Hazard hazard;
  std::string_view name;      // as findings show it: "tab-in-text"
  std::string_view summary;   // one line: what is reported
  std::string_view remedy;    // the note printed after each finding
  std::string_view example;   // a source that draws it ("⇥" a TAB, "·" a SPACE)
  std::string_view near_miss; // a source close to it that must not
};

// Every class, in the order of the Hazard values.
std::span<const HazardClass, HAZARD_COUNT> hazard_classes();

// The record of `hazard`.
const HazardClass& hazard_class(Hazard hazard);

// The class named `name`, or nullptr when there is none.
const HazardClass* find_hazard_class(std::string_view name);

}  // namespace tab2fixed
