// A sink for the converter that writes nothing: it watches where each input
// character lands and reports the places where the conversion changes what
// a fixed-form compiler reads, or leaves a TAB in the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "check/finding.h"
#include "check/fortran_context.h"

namespace tab2fixed {

class HazardWatcher {
 public:
  // Hands every finding to `report` as soon as it is known, in input order.
  explicit HazardWatcher(std::function<void(const Finding&)> report) : report_(std::move(report)) {}

  // The calls of a LayoutSink.
  void page();
  void directive() { directive_ = true; }
  void copy(int c, std::int64_t) { place(c, 1, Treatment::copied); }
  void copy_run(const char8_t* run, std::size_t count, std::int64_t column);
  void fill(std::int64_t column, std::int64_t width);
  void mark(int c, int written, std::int64_t column);
  void drop(int c, std::int64_t) { place(c, 0, Treatment::dropped); }
  void expand_tab(std::int64_t, std::int64_t width) { place('\t', width, Treatment::expanded); }
  void align_bang(int c, std::int64_t, std::int64_t width) { place(c, width, Treatment::aligned); }
  void end_line();

  // Ends a last line that has no LF.
  void finish();

 private:
  enum class Treatment { copied, marked, dropped, expanded, aligned };

  // Takes the next input character `c`, written in `width` output columns
  // from the current one as `treatment` says.
  void place(int c, std::int64_t width, Treatment treatment);
  // Reports the hazards of `c`, a character of the statement field.
  void check_statement_character(int c, std::int64_t width, Treatment treatment, Region region);
  void check_mark(int c);
  // Decides, once column 6 has been written, how a compiler reads the line.
  void decide_line_kind();
  // Reports `hazard` at the latest input character.
  void report(Hazard hazard, std::string message);

  std::function<void(const Finding&)> report_;
  FortranContext context_;
  std::int64_t line_ = 1;
  std::int64_t input_column_ = 0;   // of the latest input character
  std::int64_t output_column_ = 1;  // where the next output character goes
  int column_1_ = 0;                // what column 1 holds, 0 while nothing
  int column_6_ = ' ';
  bool kind_known_ = false;
  LineKind kind_ = LineKind::initial;
  bool after_mark_ = false;         // the latest call wrote a continuation mark
  bool reported_past_72_ = false;
  bool directive_ = false;          // a preprocessor line, never Fortran
};

}  // namespace tab2fixed
