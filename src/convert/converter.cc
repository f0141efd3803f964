#include "convert/converter.h"

#include "convert/tab_stop.h"

namespace tab2fixed {
namespace {

constexpr std::int64_t CONTINUATION_COLUMN = 6;
// A "!" is lined up when the SPACE before it is at or left of this column,
// and pulled in when the TAB before it is at or right of it.
constexpr std::int64_t COMMENT_COLUMN = 48;
// The first TAB of a statement body is expanded as if the line stood further
// right, nearer where its statement began in tab form: 2 columns after a
// plain head, 8 more when a TAB followed the continuation mark, 1 more when
// a SPACE did.
constexpr std::int64_t HEAD_TAB_SHIFT = 2;
constexpr std::int64_t MARK_TAB_SHIFT = 8;
constexpr std::int64_t MARK_SPACE_SHIFT = 1;

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Comment lines and empty lines have no label field and no continuation
// column; every other first character is a label character.
bool starts_unlabelled_line(int c) { return c == 'C' || c == 'c' || c == '!' || c == LF; }

// Copies the label field up to the TAB that ends it, which is consumed and
// not written; returns what ended it: TAB, LF (a line without a TAB, which
// passes through as it stands) or END_OF_INPUT.
int copy_label_field(ConverterState& s, TextReader& in, TextWriter& out) {
  while (s.ch != TAB && s.ch != LF && s.ch != END_OF_INPUT) {
    out.put(s.ch);
    s.ch = in.get();
    ++s.column;
  }
  return s.ch;
}

// Fills the label field out to 5 columns and writes the continuation column;
// leaves in s.ch the first character of the statement body.
void write_statement_head(ConverterState& s, TextReader& in, TextWriter& out) {
  while (s.column < CONTINUATION_COLUMN) {
    out.put(SPACE);
    ++s.column;
  }
  s.tab_shift = HEAD_TAB_SHIFT;
  s.ch = in.get();     // the first character after the label's TAB
  s.ahead = in.get();  // the one after it
  // ch      ahead           column 6   the body begins with      tab_shift
  // not LF  TAB             ch         what follows ahead        10
  // digit   SPACE           ch         what follows ahead        3
  // digit   anything else   ch         ahead                     2
  // other   anything        SPACE      ch (ahead handed back)    2
  // An LF is never a mark: it ends a line whose body is empty.
  if (s.ch != LF && (s.ahead == TAB || (s.ahead == SPACE && is_digit(s.ch)))) {
    out.put(s.ch);
    s.tab_shift += s.ahead == TAB ? MARK_TAB_SHIFT : MARK_SPACE_SHIFT;
    s.ch = in.get();
  } else if (is_digit(s.ch)) {
    out.put(s.ch);
    s.ch = s.ahead;
  } else {
    out.put(SPACE);
    in.unget(s.ahead);
  }
  ++s.column;
}

// Writes the body up to the LF or the end of the input that ends it,
// expanding TABs and lining up "!" comments; leaves that LF or END_OF_INPUT
// in s.ch.
//
// Every character is read one ahead, also where only a SPACE or a TAB needs
// the lookahead: which characters those are follows the text, and testing
// for them first costs more in mispredicted branches than the read saves.
void convert_body(ConverterState& s, TextReader& in, TextWriter& out) {
  while (s.ch != LF && s.ch != END_OF_INPUT) {
    s.ahead = in.get();
    // Only a SPACE or a TAB right before "!" is changed. A SPACE at or left
    // of the comment column becomes a TAB on the plain stops; a TAB at or
    // right of it (a SPACE at column 48 included) becomes one SPACE.
    if (s.ahead == '!') {
      if (s.ch == SPACE && s.column <= COMMENT_COLUMN) {
        s.ch = TAB;
        s.tab_shift = 0;
      }
      if (s.ch == TAB && s.column >= COMMENT_COLUMN) s.ch = SPACE;
    }
    if (s.ch == TAB) {
      s.tab_stop = next_tab_stop(s.column, s.tab_shift);
      s.tab_shift = 0;
      while (s.column < s.tab_stop) {
        out.put(SPACE);
        ++s.column;
      }
    } else {
      out.put(s.ch);
      ++s.column;
    }
    // The lookahead is the next character: it is kept, not handed back and
    // read again.
    s.ch = s.ahead;
  }
}

}  // namespace

void convert_tab_form(TextInput& input, TextOutput& output) {
  TextReader in(input);
  TextWriter out(output);
  ConverterState s;
  for (;;) {
    s.column = 1;
    s.tab_shift = 0;
    s.ch = in.get();
    if (s.ch == END_OF_INPUT) return;
    // One form feed at the start of a line takes no column; the character
    // after it is the line's first.
    if (s.ch == FF) {
      out.put(FF);
      s.ch = in.get();
    }
    // A label field that ends at an LF or at the end of the input leaves no
    // head to write, and convert_body() then finds its body empty.
    if (!starts_unlabelled_line(s.ch) && copy_label_field(s, in, out) == TAB) {
      write_statement_head(s, in, out);
    }
    convert_body(s, in, out);
    if (s.ch == END_OF_INPUT) return;
    out.put(LF);
  }
}

}  // namespace tab2fixed
