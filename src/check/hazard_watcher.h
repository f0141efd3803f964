// A sink for the converter that writes nothing: from what the converter
// tells it (where each input character lands, and what became of it) it
// reports the places where the conversion changes what a fixed-form
// compiler reads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "check/finding.h"
#include "convert/fortran_reading.h"
#include "check/hazard_detectors.h"
#include "check/line_columns.h"
#include "convert/fixed_layout.h"
#include "textio/buffered_run.h"

namespace tab2fixed {

// The line length of the build: statement text past it is not read, and a
// shorter line is padded with blanks up to it. 0 stands for no limit. The
// messages count the input's columns in `unit`, as the report does.
struct CheckSettings {
  std::int64_t line_length = layout::DEFAULT_LINE_LENGTH;
  ColumnUnit unit = ColumnUnit::display;
};

class HazardWatcher {
 public:
  // Hands every finding to `report` in input order, once it is known: at
  // the latest when its line ends, since TABs that follow each other are
  // one finding.
  HazardWatcher(const CheckSettings& settings, std::function<void(const Finding&)> report)
      : line_length_(settings.line_length), unit_(settings.unit), report_(std::move(report)) {}

  // Reads the first block of the text, before it is converted; returns
  // false when it is no tab-form text at all, which is then reported and
  // needs no conversion. A NUL in it leaves out every finding before it.
  bool begin(std::string_view first_block);

  // The calls of a LayoutSink.
  void page() {
    ++line_.input_column;
    line_.columns.take('\f');
  }
  void directive() { line_.directive = true; }
  void copy(int c, std::int64_t column, std::int64_t source) { take(c, column, 1, Treatment::copied, source); }
  void copy_run(BufferedRun run, std::int64_t column, std::int64_t source);
  void fill(std::int64_t column, std::int64_t width);
  void mark(int c, int written, std::int64_t column, std::int64_t source);
  void drop(int c, std::int64_t column, std::int64_t source) { take(c, column, 0, Treatment::dropped, source); }
  void fit_line() { line_.fitted = true; }
  void expand_tab(std::int64_t column, std::int64_t width, std::int64_t source) {
    take(TAB, column, width, Treatment::expanded, source);
  }
  void align_bang(int c, std::int64_t column, std::int64_t width, std::int64_t source) {
    take(c, column, width, Treatment::aligned, source);
  }
  void end_line();

  // Ends a last line that has no LF.
  void finish();

  // After finish(): the text ended at a SUB with text after it, which the
  // conversion drops; drawn at the line where the SUB stands.
  void text_after_end();

  // The number of findings reported so far.
  std::int64_t findings() const { return findings_; }

 private:
  // What the watcher knows of the line being read; a new line starts from
  // the defaults.
  struct LineState {
    std::int64_t input_column = 0;  // of the latest input character
    LineColumns columns;            // the same, in characters and on screen
    // Where a compiler that reads tab form itself puts the latest input
    // character, as the converter tells it.
    std::int64_t source_column = 0;
    std::int64_t output_end = 0;    // the last output column written
    int column_1 = 0;               // what column 1 holds, 0 while nothing
    int column_6 = SPACE;
    bool kind_known = false;
    LineKind kind = LineKind::initial;
    bool after_mark = false;        // the latest character was the continuation mark
    bool directive = false;         // a preprocessor line, never Fortran
    bool fitted = false;            // the converter fitted its statement text
    bool bang_in_text = false;      // a "!" inside a constant was read in it
    std::array<bool, HAZARD_COUNT> drawn{};  // the classes found in the line
  };

  // A finding held back while the run it covers may go on.
  struct HeldFinding {
    Finding finding;
    std::int64_t run_length = 0;    // 0 when nothing is held
    std::int64_t last_input_column = 0;
    std::int64_t run_output_column = 0;
    Treatment treatment = Treatment::copied;
    Region region = Region::code;
  };

  // Takes the next input character `c`, which tab form put in column
  // `source` and the conversion in output columns [column, column +
  // width), as `treatment` says; a mark's is counted in the line's columns
  // by mark(), which knows it (a TAB is written as a SPACE).
  void take(int c, std::int64_t column, std::int64_t width, Treatment treatment, std::int64_t source);
  // Takes `c`, a character of the statement field.
  void take_statement_character(int c, std::int64_t column, std::int64_t width, Treatment treatment);
  // Learns what columns 1 and 6 of the output hold from a character
  // written at `column`.
  void note_fixed_columns(int c, std::int64_t column);
  // Decides how a compiler reads the line, once its statement field begins.
  void decide_line_kind();
  // Hands `event` to every class's detector, and holds what they find.
  void dispatch(HazardEvent& event);
  // True when `event` goes on the run of the finding held for `hazard`.
  bool continues_held(Hazard hazard, const HazardEvent& event) const;
  // Reports the finding held, if any.
  void flush();

  const std::int64_t line_length_;
  const ColumnUnit unit_;
  std::function<void(const Finding&)> report_;
  std::int64_t findings_ = 0;
  FortranReading context_;
  std::int64_t line_number_ = 1;
  LineState line_;
  HeldFinding held_;
  bool quiet_ = false;    // a NUL is coming: nothing before it is reported
  bool stopped_ = false;  // no tab-form text: nothing more is checked
};

}  // namespace tab2fixed
