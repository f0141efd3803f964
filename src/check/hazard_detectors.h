// One small function per hazard class. The watcher records each moment of
// the conversion that may draw a finding as one event; every class's
// function reads it and says whether its class is drawn there, and what
// happens.
//
// A new class is a Hazard value and its row (hazard_class.*), and here a
// function and its entry in the detector table; the tests then run the
// row's two examples. The manual page and the README list the classes, and
// tests/check/every_class.for draws each: the tests compare all three with
// --list-classes. Only a class that needs a moment or a field the event
// record lacks changes the watcher.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "convert/fortran_reading.h"
#include "check/hazard_class.h"

namespace tab2fixed {

// What became of an input character.
enum class Treatment { copied, marked, dropped, expanded, aligned };

// The moments a class may be drawn at.
enum class Moment {
  start,      // before the first line: `text` holds the first block of the file
  character,  // a character of the statement field that the conversion changed
              // inside a constant, or that lands past the line length
  mark,       // the character written in the continuation column
  line_end,   // the end of a statement line that leaves a character constant open
  nul,        // a NUL byte, anywhere
  text_end,   // the text ended at a SUB with more than padding after it
};

// One event as every detector reads it. The fields a moment does not set
// keep their defaults.
struct HazardEvent {
  Moment moment = Moment::character;
  int c = 0;                        // the input character; at a mark, the one written in column 6
  std::int64_t input_column = 0;    // its column in the input line, in bytes
  std::int64_t shown_column = 0;    // the same as messages count it, in the report's unit
  std::int64_t column = 0;          // the first output column it takes
  std::int64_t width = 0;           // how many output columns it takes
  Treatment treatment = Treatment::copied;
  Region region = Region::code;     // where Fortran reads it
  bool after_mark = false;          // it came right after the continuation mark
  // Where a compiler reading tab form puts it; at a line end, the line's
  // last column in tab form.
  std::int64_t source_column = 0;
  std::int64_t output_end = 0;      // at a line end: the last output column written
  bool skipped_line = false;        // at a mark: compilers skip the line by its first character
  std::int64_t line_length = 0;     // the build's; 0 for no limit
  bool fitted_line = false;         // the converter fitted the line's statement text to it
  bool bang_in_text = false;        // a "!" inside a constant stood earlier in the line
  bool drawn_in_line = false;       // the detector's class was drawn earlier in the line
  // The run this character ends: the characters right before it, of the
  // same treatment and region, that drew the same class, and itself.
  std::int64_t run_length = 1;
  std::int64_t run_input_column = 0;   // where the run begins in the input line
  std::int64_t run_shown_column = 0;   // the same as messages count it
  std::int64_t run_output_column = 0;  // and in the output
  std::string_view text;            // at the start: the first block
};

// What a detector found: the message, the output columns it concerns (0
// and 0 when none in particular), and whether nothing after it is checked.
struct Draft {
  std::string message;
  std::int64_t first_output_column = 0;
  std::int64_t last_output_column = 0;
  bool ends_check = false;
};

struct HazardDetector {
  Hazard hazard;
  // The draft when `event` draws the class, nothing otherwise.
  std::optional<Draft> (*detect)(const HazardEvent& event);
  // The moments it reads, as a set of moment_bit() values: it is handed
  // no other.
  unsigned moments;
};

constexpr unsigned moment_bit(Moment moment) { return 1u << static_cast<unsigned>(moment); }

// The detectors that read `moment`, in the order they read one event:
// what happens to a character is said before where it lands.
std::span<const HazardDetector> hazard_detectors(Moment moment);

}  // namespace tab2fixed
