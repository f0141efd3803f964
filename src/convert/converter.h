// Rewrites Fortran source in tab form into the fixed-column layout: label in
// columns 1-5, continuation mark in column 6, statement from column 7, TABs
// expanded on 8-column stops, "!" comments lined up at column 49.
//
// The line head (form feed, line kind, label, fill, continuation column) is
// decided character by character. The body is copied in runs: the text up
// to the next stop (a TAB, an LF, a "!", a CR, the end of what is buffered)
// holds nothing the rules change, so it goes out whole; each stop is then
// decided by its rule. A CR is no character of the text: the run stops at
// it and get() passes over it.
//
// Every step is inlined into the one loop of its caller, which holds the
// stream cursors and the state as locals: they stay in registers, where a
// call that took their address would force them into memory at every
// character.
#pragma once

#include <cstddef>
#include <cstdint>

#include "convert/conversion_options.h"
#include "convert/fixed_layout.h"
#include "convert/layout_sink.h"
#include "convert/tab_stop.h"
#include "textio/byte_scan.h"
#include "textio/text_input.h"
#include "textio/text_output.h"

namespace tab2fixed {

// The whole state of a conversion; the columns are 64-bit so no line is long
// enough to wrap them.
struct ConverterState {
  std::int64_t column = 1;     // output column of the next character written
  std::int64_t tab_shift = 0;  // added to column when the next TAB is expanded
  int ch = END_OF_INPUT;       // the current character
  int ahead = END_OF_INPUT;    // the lookahead character
  std::int64_t tab_stop = 0;   // the column right after the TAB being expanded
};

// Converts all of `in` into `out`, line by line, until the input ends; both
// are borrowed and neither is closed. Failures of the file are left for
// out.close() to report.
void convert_tab_form(TextInput& in, TextOutput& out, const ConversionOptions& options = {});

// Converts all of `in`, telling `sink` what becomes of each input character.
template <LayoutSink Sink>
[[gnu::always_inline]] inline void convert_tab_form(TextInput& in, Sink& sink);

namespace conversion {

using namespace layout;

inline constexpr char8_t LF_BYTE = LF, CR_BYTE = CR;

// Writes s.ch, just read, then the buffered characters from next() up to
// `stop`, takes them, and reads the character after them into s.ch; s.ch
// goes out in the same run when it still stands in the buffer.
template <LayoutSink Sink>
[[gnu::always_inline]] inline void write_run(ConverterState& s, InputCursor& in, Sink& sink, const char8_t* stop) {
  const TakenRun taken = in.take_run_to(stop, s.ch);
  if (!taken.holds_current) [[unlikely]] {
    sink.copy(s.ch, s.column);
    ++s.column;
  }
  sink.copy_run(taken.run, s.column);
  s.column += static_cast<std::int64_t>(taken.run.count);
  s.ch = in.get();
}

// The control characters from TAB to CR (TAB, LF, VT, FF, CR) are looked
// for as one range, which costs a scan less than TAB, LF and CR one by
// one: a VT or FF ends a run early and is then copied as any character.
inline constexpr char8_t FIRST_STOP_CONTROL = TAB, LAST_STOP_CONTROL = CR;

// Copies s.ch and the buffered characters after it up to the next TAB, LF
// or CR; reads the character after them into s.ch.
template <LayoutSink Sink>
[[gnu::always_inline]] inline void copy_label_run(ConverterState& s, InputCursor& in, Sink& sink) {
  write_run(s, in, sink, find_first_in(in.next(), in.end(), FIRST_STOP_CONTROL, LAST_STOP_CONTROL));
}

// What a blank right before a "!" becomes, by its column: the rules that
// line up "!" comments, in one place. Any other blank is what it is: a
// SPACE is copied, a TAB goes to the next stop with the pending shift.
//   blank  column  written as                   tab_shift
//   SPACE  <= 47   a TAB to the next plain stop  cleared
//   SPACE  48      one SPACE                     cleared
//   SPACE  >= 49   one SPACE, copied             kept
//   TAB    <= 47   a TAB to the next stop        taken, then cleared
//   TAB    >= 48   one SPACE                     kept
// "Lined up" marks the rows that the "!" changed.
struct BlankLayout {
  bool expands;       // written as a TAB up to the next stop
  bool clears_shift;  // tab_shift is 0 before the stop is found
  bool lined_up;
};

constexpr BlankLayout blank_before_bang(int blank, std::int64_t column) {
  if (blank == SPACE && column < COMMENT_COLUMN) return {true, true, true};
  if (blank == SPACE && column == COMMENT_COLUMN) return {false, true, true};
  if (blank == SPACE) return {false, false, false};
  if (column >= COMMENT_COLUMN) return {false, false, true};
  return {true, false, false};
}

// Copies s.ch, no blank, and the buffered characters after it up to the
// next stop: a TAB, an LF, a "!" or a CR (or a VT or FF, see
// FIRST_STOP_CONTROL), or the end of what is buffered; reads the character
// after them into s.ch. blank_before_bang() decides a SPACE by what
// follows it, so a SPACE before a "!", or before what is not yet known (a
// CR, which may stand before a "!", or the end of the buffer), is left for
// s.ch.
template <LayoutSink Sink>
[[gnu::always_inline]] inline void copy_body_run(ConverterState& s, InputCursor& in, Sink& sink) {
  const char8_t* stop = find_first_in(in.next(), in.end(), FIRST_STOP_CONTROL, LAST_STOP_CONTROL, u8'!');
  if (stop > in.next() && stop[-1] == SPACE && (stop == in.end() || *stop == '!' || *stop == CR)) --stop;
  write_run(s, in, sink, stop);
}

// Copies the label field up to the TAB that ends it, which is consumed and
// dropped; returns what ended it: TAB, LF (a line without a TAB, which
// passes through as it stands) or END_OF_INPUT.
template <LayoutSink Sink>
[[gnu::always_inline]] inline int copy_label_field(ConverterState& s, InputCursor& in, Sink& sink) {
  while (s.ch != TAB && s.ch != LF && s.ch != END_OF_INPUT) copy_label_run(s, in, sink);
  if (s.ch == TAB) sink.drop(TAB, s.column);
  return s.ch;
}

// Fills the label field out to 5 columns and writes the continuation column;
// leaves in s.ch the first character of the statement body.
template <LayoutSink Sink>
[[gnu::always_inline]] inline void write_statement_head(ConverterState& s, InputCursor& in, Sink& sink) {
  if (s.column < CONTINUATION_COLUMN) {
    sink.fill(s.column, CONTINUATION_COLUMN - s.column);
    s.column = CONTINUATION_COLUMN;
  }
  s.tab_shift = HEAD_TAB_SHIFT;
  s.ch = in.get();     // the first character after the label's TAB
  s.ahead = in.get();  // the one after it
  // ch      ahead           column 6   the body begins with      tab_shift
  // not LF  TAB             ch         what follows ahead        10
  // digit   SPACE           ch         what follows ahead        3
  // digit   anything else   ch         ahead                     2
  // other   anything        SPACE      ch (ahead handed back)    2
  // An LF is never a mark: it ends a line whose body is empty. A TAB taken
  // as the mark is written as a SPACE: column 6 then holds a blank, and
  // the line is an initial line for every reader, as tab form meant it.
  if (s.ch != LF && (s.ahead == TAB || (s.ahead == SPACE && is_digit(s.ch)))) {
    sink.mark(s.ch, s.ch == TAB ? SPACE : s.ch, s.column);
    sink.drop(s.ahead, s.column + 1);
    s.tab_shift += s.ahead == TAB ? MARK_TAB_SHIFT : MARK_SPACE_SHIFT;
    s.ch = in.get();
  } else if (is_digit(s.ch)) {
    sink.mark(s.ch, s.ch, s.column);
    s.ch = s.ahead;
  } else {
    sink.mark(END_OF_INPUT, SPACE, s.column);
    in.unget(s.ahead);
  }
  ++s.column;
}

// Copies a preprocessor line as it stands, TABs included, up to its LF;
// leaves that LF or END_OF_INPUT in s.ch.
template <LayoutSink Sink>
[[gnu::always_inline]] inline void copy_directive(ConverterState& s, InputCursor& in, Sink& sink) {
  sink.directive();
  while (s.ch != LF && s.ch != END_OF_INPUT) {
    write_run(s, in, sink, find_first_in(in.next(), in.end(), LF_BYTE, CR_BYTE));
  }
}

// Writes the body up to the LF or the end of the input that ends it,
// expanding TABs and lining up "!" comments; leaves that LF or END_OF_INPUT
// in s.ch.
template <LayoutSink Sink>
[[gnu::always_inline]] inline void convert_body(ConverterState& s, InputCursor& in, Sink& sink) {
  while (s.ch != LF && s.ch != END_OF_INPUT) {
    if (s.ch != TAB && s.ch != SPACE) {
      copy_body_run(s, in, sink);
      continue;
    }
    // A blank is decided with its lookahead.
    s.ahead = in.get();
    const BlankLayout layout =
        s.ahead == '!' ? blank_before_bang(s.ch, s.column) : BlankLayout{s.ch == TAB, false, false};
    if (layout.clears_shift) s.tab_shift = 0;
    std::int64_t width = 1;
    if (layout.expands) {
      s.tab_stop = next_tab_stop(s.column, s.tab_shift);
      s.tab_shift = 0;
      width = s.tab_stop - s.column;
    }
    if (layout.lined_up) [[unlikely]] {
      sink.align_bang(s.ch, s.column, width);
    } else if (layout.expands) {
      sink.expand_tab(s.column, width);
    } else {
      sink.copy(SPACE, s.column);
    }
    s.column += width;
    // The lookahead is the next character: it is kept, not handed back and
    // read again.
    s.ch = s.ahead;
  }
}

}  // namespace conversion

template <LayoutSink Sink>
[[gnu::always_inline]] inline void convert_tab_form(TextInput& input, Sink& sink) {
  using namespace conversion;
  InputCursor in(input);
  ConverterState s;
  for (;;) {
    s.column = 1;
    s.tab_shift = 0;
    s.ch = in.get();
    if (s.ch == END_OF_INPUT) return;
    // One form feed at the start of a line takes no column; the character
    // after it is the line's first.
    if (s.ch == FF) {
      sink.page();
      s.ch = in.get();
    }
    // A preprocessor line is never Fortran. A label field that ends at an
    // LF or at the end of the input leaves no head to write, and
    // convert_body() then finds its body empty.
    if (s.ch == '#') {
      copy_directive(s, in, sink);
    } else {
      if (!starts_unlabelled_line(s.ch) && copy_label_field(s, in, sink) == TAB) {
        write_statement_head(s, in, sink);
      }
      convert_body(s, in, sink);
    }
    if (s.ch == END_OF_INPUT) return;
    sink.end_line();
  }
}

}  // namespace tab2fixed
