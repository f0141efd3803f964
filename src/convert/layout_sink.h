// What the converter tells the writer it is generic over: every input
// character of a line (CRs aside) reaches the sink exactly once, in input
// order, through one of these calls, and so do the SPACEs that stand for no
// input character. A sink that writes the file turns them into bytes; one
// that watches the conversion learns where each input character landed.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>

namespace tab2fixed {

template <class Sink>
concept LayoutSink = requires(Sink sink, const char8_t* run, std::size_t count, std::int64_t width, int c) {
  // The form feed that starts a line, written; it takes no column.
  sink.page();
  // An input character written as it stands (never an LF).
  sink.copy(c);
  // `count` input characters at `run`, written as they stand; no LF among them.
  sink.copy_run(run, count);
  // `width` SPACEs that stand for no input character: the fill of a short
  // label, or the SPACE of a continuation column without a mark.
  sink.fill(width);
  // The input character `c` written to the continuation column as its mark.
  sink.mark(c);
  // The input character `c` read and not written: the TAB that ends the
  // label field, or the TAB or SPACE that follows a continuation mark.
  sink.drop(c);
  // An input TAB expanded to `width` SPACEs, up to the next tab stop.
  sink.expand_tab(width);
  // The input blank `c` (SPACE or TAB) right before a "!", written as `width`
  // SPACEs by the rules that line up comments.
  sink.align_bang(c, width);
  // The input LF that ends the line, written as the line end.
  sink.end_line();
};

}  // namespace tab2fixed
