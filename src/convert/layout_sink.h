// What the converter tells the writer it is generic over: every input
// character of a line (CRs aside) reaches the sink exactly once, in input
// order, through one of these calls, and so do the SPACEs that stand for no
// input character. Each call says where its output lands (`column`, the
// output column of its first character, as the converter counts it),
// where tab form had its input (`source`, the column a compiler that
// reads tab form gives its first input character: the label's TAB leads
// to column 7, or to 6 before a digit, and every other TAB takes one
// column; for one that takes no column there, that of the character
// before it) and what became of the input: copied, marked, dropped,
// expanded or lined up.
// A sink that writes the file turns the calls into bytes and ignores the
// columns; one that watches the conversion reports from them and never
// works a rule out again.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

#include "textio/buffered_run.h"

namespace tab2fixed {

template <class Sink>
concept LayoutSink = requires(Sink sink, BufferedRun run, std::int64_t column, std::int64_t width,
                              std::int64_t source, int c) {
  // The form feed that starts a line, written; it takes no column.
  sink.page();
  // The line that starts here is a preprocessor line ("#" first): its
  // characters follow as copies, TABs included, and are never Fortran.
  sink.directive();
  // An input character written as it stands at `column` (never an LF).
  sink.copy(c, column, source);
  // The input characters of `run`, written as they stand from `column`; no
  // LF among them, with a BufferedRun's slack past them.
  sink.copy_run(run, column, source);
  // `width` SPACEs from `column` that stand for no input character: the
  // fill of a short label.
  sink.fill(column, width);
  // The continuation column at `column`: `c` is the input character taken
  // as its mark (END_OF_INPUT when there is none, and a SPACE is written),
  // `written` the character put there: c itself, or a SPACE for a TAB.
  // With no mark, `source` is the column right before the body's.
  sink.mark(c, c, column, source);
  // The input character `c` read and not written, where the next output
  // character goes to `column`: the TAB that ends the label field, or the
  // TAB or SPACE that follows a continuation mark.
  sink.drop(c, column, source);
  // The statement line whose body follows is fitted to the line length:
  // each TAB of its statement text comes as an expand_tab() of width 1.
  // Called once, before the first of them.
  sink.fit_line();
  // An input TAB expanded to `width` SPACEs from `column`: up to the next
  // tab stop, or one SPACE on a fitted line.
  sink.expand_tab(column, width, source);
  // The input blank `c` (SPACE or TAB) right before a "!", written as
  // `width` SPACEs from `column` by the rules that line up comments.
  sink.align_bang(c, column, width, source);
  // The input LF that ends the line, written as the line end.
  sink.end_line();
};

}  // namespace tab2fixed
