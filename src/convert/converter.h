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
// The fit rule keeps a statement within the build's line length where tab
// form kept it there. Tab form counts columns as its compilers do: the
// label's TAB (one in columns 1-6) leads to column 7, or to 6 when a digit
// follows it, and any other TAB takes one column. A statement line whose
// statement text (up to its first "!") ends within the line length so
// counted, and past it with its TABs expanded, is fitted: each TAB of that
// text after the head is written as a SPACE, and the "!" rules take it for
// one. So is a line whose statement text already runs past the line length
// in tab form, and the blank after its mark is written too (as a SPACE in
// column 7): every character of its text then stands in the column tab
// form gave it, so compilers cut it where they cut the original. Up to the
// first such TAB both ways write the same, so the line is decided there,
// by looking ahead in the input's buffer (see statement_needs_fitting()); a
// line without such a TAB is never looked at twice, and only a line whose
// mark has a blank after it is looked at from its head (see
// text_passes_in_tab_form()).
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
  // Where the line stands; each line starts from a fresh one.
  struct Line {
    std::int64_t column = 1;     // output column of the next character written
    std::int64_t tab_shift = 0;  // added to column when the next TAB is expanded
    // How far right of `column` tab form puts the next input character, as
    // a compiler that reads tab form counts: none in the label field, what
    // the statement head sets, and less by width - 1 after each blank
    // written `width` columns wide (tab form gives every TAB of the body
    // one column).
    std::int64_t tab_form_lag = 0;
    // The column tab form gives the last character other than a blank of
    // the line written before the first TAB of its statement text (label
    // field and mark included; 0 when none has been), which the fit rule
    // reads: a line runs past the line length by any of them.
    std::int64_t text_end = 0;
  } line;
  int ch = END_OF_INPUT;       // the current character
  int ahead = END_OF_INPUT;    // the lookahead character
  std::int64_t tab_stop = 0;   // the column right after the TAB being expanded
};

// Converts all of `in` into `out`, line by line, until the input ends, for
// a build of options.line_length; both are borrowed and neither is closed.
// Failures of the file are left for out.close() to report.
void convert_tab_form(TextInput& in, TextOutput& out, const ConversionOptions& options = {});

// Converts all of `in` as the function above does, telling `sink` what
// becomes of each input character.
template <LayoutSink Sink>
[[gnu::always_inline]] inline void convert_tab_form(TextInput& in, Sink& sink, const ConversionOptions& options);

namespace conversion {

using namespace layout;

inline constexpr char8_t LF_BYTE = LF, CR_BYTE = CR, TAB_BYTE = TAB;

// The column tab form gives the next input character.
[[gnu::always_inline]] inline std::int64_t tab_form_column(const ConverterState& s) {
  return s.line.column + s.line.tab_form_lag;
}

// Writes s.ch, just read, then the buffered characters from next() up to
// `stop`, takes them, and reads the character after them into s.ch; s.ch
// goes out in the same run when it still stands in the buffer. With
// NOTE_TEXT_END, notes in s.line.text_end where the last of them other
// than a SPACE stands in tab form.
template <bool NOTE_TEXT_END = false, LayoutSink Sink>
[[gnu::always_inline]] inline void write_run(ConverterState& s, InputCursor& in, Sink& sink, const char8_t* stop) {
  const TakenRun taken = in.take_run_to(stop, s.ch);
  if (!taken.holds_current) [[unlikely]] {
    sink.copy(s.ch, s.line.column, tab_form_column(s));
    if (NOTE_TEXT_END && s.ch != SPACE) s.line.text_end = tab_form_column(s);
    ++s.line.column;
  }
  sink.copy_run(taken.run, s.line.column, tab_form_column(s));
  if (NOTE_TEXT_END) {
    std::size_t text = taken.run.count;
    while (text > 0 && taken.run.data[text - 1] == SPACE) --text;
    if (text > 0) s.line.text_end = tab_form_column(s) + static_cast<std::int64_t>(text) - 1;
  }
  s.line.column += static_cast<std::int64_t>(taken.run.count);
  s.ch = in.get();
}

// The control characters from TAB to CR (TAB, LF, VT, FF, CR) are looked
// for as one range, which costs a scan less than TAB, LF and CR one by
// one: a VT or FF ends a run early and is then copied as any character.
inline constexpr char8_t FIRST_STOP_CONTROL = TAB, LAST_STOP_CONTROL = CR;

// Copies s.ch and the buffered characters after it up to the next TAB, LF,
// CR or "!"; reads the character after them into s.ch.
template <LayoutSink Sink>
[[gnu::always_inline]] inline void copy_label_run(ConverterState& s, InputCursor& in, Sink& sink) {
  write_run<true>(s, in, sink, find_first_in(in.next(), in.end(), FIRST_STOP_CONTROL, LAST_STOP_CONTROL, u8'!'));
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
// "Lined up" marks the rows that the "!" changed. On a fitted line a TAB
// of the statement text is a SPACE here.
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
template <bool NOTE_TEXT_END = false, LayoutSink Sink>
[[gnu::always_inline]] inline void copy_body_run(ConverterState& s, InputCursor& in, Sink& sink) {
  const char8_t* stop = find_first_in(in.next(), in.end(), FIRST_STOP_CONTROL, LAST_STOP_CONTROL, u8'!');
  if (stop > in.next() && stop[-1] == SPACE && (stop == in.end() || *stop == '!' || *stop == CR)) --stop;
  write_run<NOTE_TEXT_END>(s, in, sink, stop);
}

// Copies the label field up to the TAB that ends it, which is consumed and
// dropped; returns what ended it: TAB, LF (a line without a TAB, which
// passes through as it stands) or END_OF_INPUT. Sets `fit` to
// NO_LINE_LENGTH when a "!" stood in it: the statement text, which a line
// is fitted by, ends there.
template <LayoutSink Sink>
[[gnu::always_inline]] inline int copy_label_field(ConverterState& s, InputCursor& in, Sink& sink,
                                                   std::int64_t& fit) {
  while (s.ch != TAB && s.ch != LF && s.ch != END_OF_INPUT) {
    if (s.ch == '!') fit = NO_LINE_LENGTH;
    copy_label_run(s, in, sink);
  }
  // A label of 6 or more characters puts its TAB right of column 6, where
  // tab form gives it a column of its own; a shorter one's takes none.
  if (s.ch == TAB) sink.drop(TAB, s.line.column, s.line.column - (s.line.column <= CONTINUATION_COLUMN ? 1 : 0));
  return s.ch;
}

// The most bytes a fit decision looks at, from the TAB on: a line whose
// statement text runs on past them (more blanks or CRs after the line
// length than that) is written as it stands. Half the buffer, so that
// what was looked at and one read after it always fit in the buffer.
inline constexpr std::ptrdiff_t FIT_WINDOW = TEXT_BUFFER_SIZE / 2;

// True when the statement text from next() on, whose first character tab
// form puts in `column`, holds a character other than a blank past
// `line_length` in tab form (where every TAB takes one column) before its
// first "!", its LF or the end of the text. Takes nothing: it looks ahead
// in the buffer as statement_needs_fitting() does, FIT_WINDOW bytes at
// most. Most lines are settled at a glance: text that ends within the
// bytes that fit before the line length takes one column a byte at most.
[[gnu::always_inline]] inline bool text_passes_in_tab_form(InputCursor& in, std::int64_t column,
                                                           std::int64_t line_length) {
  const std::ptrdiff_t room = line_length + 1 - column;
  if (room > 0 && room <= in.end() - in.next()) {
    const char8_t* const glance_end = in.next() + room;
    if (find_first_in(in.next(), glance_end, LF_BYTE, LF_BYTE, u8'!') < glance_end) [[likely]] return false;
  }
  for (std::ptrdiff_t looked_at = 0;;) {
    const char8_t* p = in.next() + looked_at;
    const char8_t* const end = in.end() - in.next() < FIT_WINDOW ? in.end() : in.next() + FIT_WINDOW;
    for (; p < end; ++p) {
      const int c = *p;
      if (c == LF || c == '!') return false;
      if (c == CR) continue;
      if (column > line_length && c != SPACE && c != TAB) return true;
      ++column;
    }
    looked_at = p - in.next();
    if (looked_at == FIT_WINDOW || !in.read_ahead()) return false;
  }
}

// Fills the label field out to 5 columns and writes the continuation column;
// leaves in s.ch the first character of the statement body. Sets `fit` to
// NO_LINE_LENGTH when the mark is a "!": the statement text ends there.
template <LayoutSink Sink>
[[gnu::always_inline]] inline void write_statement_head(ConverterState& s, InputCursor& in, Sink& sink,
                                                        std::int64_t& fit) {
  // A label of 6 or more characters puts its TAB right of column 6, where
  // tab form gives it a column of its own.
  const bool short_label = s.line.column <= CONTINUATION_COLUMN;
  if (s.line.column < CONTINUATION_COLUMN) {
    sink.fill(s.line.column, CONTINUATION_COLUMN - s.line.column);
    s.line.column = CONTINUATION_COLUMN;
  }
  s.line.tab_shift = HEAD_TAB_SHIFT;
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
  // Tab form puts the body further right by the blank dropped after a
  // mark, by the column 7 it gives a mark other than a digit after a short
  // label, and by the column of a long label's TAB before a digit; there
  // the mark and the blank dropped after it stand right before the body,
  // one column each.
  //
  // The blank after a mark is kept, as a SPACE in column 7, on a line whose
  // statement text runs past the line length in tab form: there it keeps
  // the columns tab form gave the text (see the fit rule above). The first
  // TAB of the body then goes to the same stop as when the blank is
  // dropped.
  if (s.ch != LF && (s.ahead == TAB || (s.ahead == SPACE && is_digit(s.ch)))) {
    s.line.tab_form_lag = short_label && is_digit(s.ch) ? 1 : 2;
    sink.mark(s.ch, s.ch == TAB ? SPACE : s.ch, s.line.column, tab_form_column(s) - 1);
    const std::int64_t blank_source = tab_form_column(s);
    if (!is_blank(s.ch)) s.line.text_end = blank_source - 1;
    s.line.tab_shift += s.ahead == TAB ? MARK_TAB_SHIFT : MARK_SPACE_SHIFT;
    if (s.ch == '!') fit = NO_LINE_LENGTH;
    if (fit != NO_LINE_LENGTH &&
        (s.line.text_end > fit || text_passes_in_tab_form(in, blank_source + 1, fit))) [[unlikely]] {
      ++s.line.column;
      if (s.ahead == TAB) {
        sink.expand_tab(s.line.column, 1, blank_source);
      } else {
        sink.copy(SPACE, s.line.column, blank_source);
      }
      --s.line.tab_shift;
      --s.line.tab_form_lag;
    } else {
      sink.drop(s.ahead, s.line.column + 1, blank_source);
    }
    s.ch = in.get();
  } else if (is_digit(s.ch)) {
    s.line.tab_form_lag = short_label ? 0 : 1;
    sink.mark(s.ch, s.ch, s.line.column, tab_form_column(s));
    s.line.text_end = tab_form_column(s);
    s.ch = s.ahead;
  } else {
    s.line.tab_form_lag = 0;
    sink.mark(END_OF_INPUT, SPACE, s.line.column, tab_form_column(s));
    in.unget(s.ahead);
  }
  ++s.line.column;
}

// True when the line is to be fitted: its statement text, read on from the
// TAB in s.ch (its first TAB after the head) to the first "!", LF or the
// end of the text, ends past `line_length` with TABs expanded or as tab
// form counts. Takes nothing: it looks ahead in the buffer, reading on into
// it as needed (see InputCursor::read_ahead()). The text before the TAB
// decides only by its end in tab form (s.line.text_end): tab form never puts
// it left of where it is written. It goes from TAB to TAB, the text
// between them in one piece, and stops as soon as the answer is yes: at a
// character other than a blank past the line length either way.
[[gnu::always_inline]] inline bool statement_needs_fitting(const ConverterState& s, InputCursor& in,
                                                           std::int64_t line_length) {
  // Text before the TAB past the line length in tab form: the line is past
  // it whatever follows.
  if (s.line.text_end > line_length) return true;
  // The next character's column written with TAB stops and in tab form.
  std::int64_t column = next_tab_stop(s.line.column, s.line.tab_shift);
  std::int64_t source_column = tab_form_column(s) + 1;
  // Most lines are settled at a glance: text that ends, without another
  // TAB, within what is buffered takes one column a byte at most, written
  // and in tab form.
  const char8_t* const glance_end = in.end() - in.next() < 64 ? in.end() : in.next() + 64;
  const char8_t* const text_end = find_first_in(in.next(), glance_end, TAB_BYTE, LF_BYTE, u8'!');
  const std::int64_t furthest = column > source_column ? column : source_column;
  if (text_end < glance_end && *text_end != TAB && furthest + (text_end - in.next()) - 1 <= line_length) [[likely]] {
    return false;
  }
  for (std::ptrdiff_t looked_at = 0;;) {
    const char8_t* p = in.next() + looked_at;
    const char8_t* const end = in.end() - in.next() < FIT_WINDOW ? in.end() : in.next() + FIT_WINDOW;
    while (p < end) {
      const int c = *p;
      if (c == LF || c == '!') return false;
      if (c == CR) {
        ++p;
        continue;
      }
      if (c == TAB) {
        column = next_tab_stop(column, 0);
        ++source_column;
        ++p;
        continue;
      }
      // The text up to the next TAB or stop, but not far past the line
      // length in tab form: its last character other than a SPACE counts.
      const std::int64_t room = line_length + 1 - source_column;
      const char8_t* const piece_end = room > 0 && room < end - p ? p + room : end;
      const char8_t* const stop = find_first_in(p + 1, piece_end, FIRST_STOP_CONTROL, LAST_STOP_CONTROL, u8'!');
      const char8_t* text = stop;
      while (text > p && text[-1] == SPACE) --text;
      if (text > p && (source_column + (text - p) - 1 > line_length || column + (text - p) - 1 > line_length)) {
        return true;
      }
      column += stop - p;
      source_column += stop - p;
      p = stop;
    }
    looked_at = p - in.next();
    if (looked_at == FIT_WINDOW) return false;
    if (!in.read_ahead()) return false;
  }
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

// The stretch of a body that a loop converts: up to the first TAB of the
// statement text, where the line is decided; the rest of a fitted line's
// statement text, its TABs written as SPACEs; or the rest of the body.
enum class Stretch { undecided, fitted, rest };

// Writes the body's characters, expanding TABs and lining up "!" comments,
// up to the end of `STRETCH`: an LF or the end of the input, left in s.ch
// (where every stretch ends), or, before it, the first "!" of the line
// (undecided and fitted), or the first TAB (undecided), left in s.ch
// unwritten. Each stretch is a loop of its own, so that the rest, where
// the line spends most of its time, keeps no state of the rule.
template <Stretch STRETCH, LayoutSink Sink>
[[gnu::always_inline]] inline void convert_stretch(ConverterState& s, InputCursor& in, Sink& sink) {
  while (s.ch != LF && s.ch != END_OF_INPUT) {
    if (s.ch != TAB && s.ch != SPACE) {
      // The statement text ends at the first "!".
      if (STRETCH != Stretch::rest && s.ch == '!') return;
      // Before the first TAB, where the line is decided, the text's end is
      // noted for the fit rule.
      copy_body_run<STRETCH == Stretch::undecided>(s, in, sink);
      continue;
    }
    if (STRETCH == Stretch::undecided && s.ch == TAB) return;
    // A blank is decided with its lookahead; a fitted TAB is a SPACE.
    s.ahead = in.get();
    const int blank = STRETCH == Stretch::fitted ? SPACE : s.ch;
    const BlankLayout layout =
        s.ahead == '!' ? blank_before_bang(blank, s.line.column) : BlankLayout{blank == TAB, false, false};
    if (layout.clears_shift) s.line.tab_shift = 0;
    std::int64_t width = 1;
    if (layout.expands) {
      s.tab_stop = next_tab_stop(s.line.column, s.line.tab_shift);
      s.line.tab_shift = 0;
      width = s.tab_stop - s.line.column;
    }
    const std::int64_t source = tab_form_column(s);
    if (layout.lined_up) [[unlikely]] {
      sink.align_bang(s.ch, s.line.column, width, source);
    } else if (layout.expands) {
      sink.expand_tab(s.line.column, width, source);
    } else if (STRETCH == Stretch::fitted && s.ch == TAB) {
      sink.expand_tab(s.line.column, 1, source);
    } else {
      sink.copy(SPACE, s.line.column, source);
    }
    s.line.column += width;
    s.line.tab_form_lag -= width - 1;
    // The lookahead is the next character: it is kept, not handed back and
    // read again.
    s.ch = s.ahead;
  }
}

// Writes the body up to the LF or the end of the input that ends it,
// expanding TABs and lining up "!" comments; leaves that LF or END_OF_INPUT
// in s.ch. `fit_length` is the line length that the first TAB of the
// statement text decides the line for, or NO_LINE_LENGTH when there is
// nothing to decide (no line length, or no statement text in the body).
template <LayoutSink Sink>
[[gnu::always_inline]] inline void convert_body(ConverterState& s, InputCursor& in, Sink& sink,
                                                std::int64_t fit_length) {
  if (fit_length != NO_LINE_LENGTH) {
    convert_stretch<Stretch::undecided>(s, in, sink);
    if (s.ch == TAB && statement_needs_fitting(s, in, fit_length)) [[unlikely]] {
      sink.fit_line();
      convert_stretch<Stretch::fitted>(s, in, sink);
    }
  }
  convert_stretch<Stretch::rest>(s, in, sink);
}

}  // namespace conversion

template <LayoutSink Sink>
[[gnu::always_inline]] inline void convert_tab_form(TextInput& input, Sink& sink, const ConversionOptions& options) {
  using namespace conversion;
  InputCursor in(input);
  ConverterState s;
  const std::int64_t line_length = options.line_length;
  for (;;) {
    // Nothing of the line before carries over.
    s.line = ConverterState::Line{};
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
      // Only a statement line whose statement text goes on into its body
      // may be fitted.
      std::int64_t fit = line_length;
      if (starts_unlabelled_line(s.ch) || copy_label_field(s, in, sink, fit) != TAB) {
        fit = NO_LINE_LENGTH;
      } else {
        write_statement_head(s, in, sink, fit);
      }
      convert_body(s, in, sink, fit);
    }
    if (s.ch == END_OF_INPUT) return;
    sink.end_line();
  }
}

}  // namespace tab2fixed
