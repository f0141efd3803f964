// A sink for the converter that writes nothing: from what the converter
// tells it (where each input character lands, and what became of it) it
// reports the places where the conversion changes what a fixed-form
// compiler reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "check/finding.h"
#include "check/fortran_context.h"
#include "convert/fixed_layout.h"
#include "textio/buffered_run.h"

namespace tab2fixed {

// The line length of the build: statement text past it is not read, and a
// shorter line is padded with blanks up to it. 0 stands for no limit.
struct CheckSettings {
  std::int64_t line_length = layout::DEFAULT_LINE_LENGTH;
};

class HazardWatcher {
 public:
  // Hands every finding to `report` as soon as it is known, in input order.
  HazardWatcher(const CheckSettings& settings, std::function<void(const Finding&)> report)
      : line_length_(settings.line_length), report_(std::move(report)) {}

  // The calls of a LayoutSink.
  void page() { ++input_column_; }
  void directive() { directive_ = true; }
  void copy(int c, std::int64_t column) { take(c, column, 1, Treatment::copied); }
  void copy_run(BufferedRun run, std::int64_t column);
  void fill(std::int64_t column, std::int64_t width);
  void mark(int c, int written, std::int64_t column);
  void drop(int c, std::int64_t column) { take(c, column, 0, Treatment::dropped); }
  void expand_tab(std::int64_t column, std::int64_t width) { take(TAB_CHARACTER, column, width, Treatment::expanded); }
  void align_bang(int c, std::int64_t column, std::int64_t width) { take(c, column, width, Treatment::aligned); }
  void end_line();

  // Ends a last line that has no LF.
  void finish();

  // Reports `hazard` at `line` and input column `column`, for what is
  // found of the text before it is converted.
  void report_in_line(std::int64_t line, std::int64_t column, Hazard hazard, std::string message);

  // The number of findings reported so far.
  std::int64_t findings() const { return findings_; }

 private:
  enum class Treatment { copied, marked, dropped, expanded, aligned };
  static constexpr int TAB_CHARACTER = '\t';

  // Takes the next input character `c`, which the conversion put in
  // output columns [column, column + width) as `treatment` says.
  void take(int c, std::int64_t column, std::int64_t width, Treatment treatment);
  // Reports the hazards of `c`, a character of the statement field.
  void check_statement_character(int c, std::int64_t column, std::int64_t width, Treatment treatment);
  // Reports a mark that a compiler reading tab form takes otherwise.
  void check_mark(int written);
  // Learns what columns 1 and 6 of the output hold from a character
  // written at `column`.
  void note_fixed_columns(int c, std::int64_t column);
  // Decides how a compiler reads the line, once its statement field begins.
  void decide_line_kind();
  // Reports a constant left open at the end of the line whose padding the
  // conversion changes.
  void check_line_end();
  void report(Hazard hazard, std::string message, std::int64_t first = 0, std::int64_t last = 0);

  const std::int64_t line_length_;
  std::function<void(const Finding&)> report_;
  std::int64_t findings_ = 0;
  FortranContext context_;
  std::int64_t line_ = 1;
  std::int64_t input_column_ = 0;  // of the latest input character
  // Where a compiler that reads tab form itself puts the latest input
  // character: the label's TAB leads to column 7 (6 for a digit that
  // continues the line), and every other TAB takes one column.
  std::int64_t source_column_ = 0;
  std::int64_t output_end_ = 0;    // the last output column written
  int column_1_ = 0;               // what column 1 holds, 0 while nothing
  int column_6_ = ' ';
  bool kind_known_ = false;
  LineKind kind_ = LineKind::initial;
  bool after_mark_ = false;        // the latest character was the continuation mark
  bool reported_past_end_ = false;
  bool directive_ = false;         // a preprocessor line, never Fortran
  bool stopped_ = false;           // no tab-form text: nothing more is checked
};

}  // namespace tab2fixed
