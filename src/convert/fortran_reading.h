// Where a character of a fixed-form statement stands, by Fortran's own
// reading: in code, in a character constant ('...' or "...", doubled quotes
// inside), in a Hollerith constant (nH and n characters), or in a "!"
// comment, across continuation lines. It also reads the two DEC forms that
// look like an open constant: an octal constant ("20) and the record
// number of a direct-access I/O list (READ (1'5)). It knows nothing of tab
// form or of the conversion, so the converter and the report read alike.
#pragma once

#include <cstdint>

namespace tab2fixed {

enum class Region { code, character, hollerith, comment };

enum class LineKind {
  comment,       // skipped by its first character, or blank
  initial,       // continuation column blank or 0: a new statement
  continuation,  // anything else there: the statement goes on
};

// How a fixed-form compiler reads a line whose column 1 holds `column_1`
// (0 for a line with nothing there) and whose continuation column holds
// `column_6`; the columns and the first characters are those of
// convert/fixed_layout.h.
LineKind line_kind(int column_1, int column_6);

// Follows the statement field of the lines of a source, one character at
// a time; a character constant left open at the end of a line goes on in
// a continuation line.
class FortranReading {
 public:
  // Begins a line of `kind`; an initial line ends whatever was left open.
  // Comment lines leave the reading as it was.
  void start_line(LineKind kind);

  // Returns the region that `c`, the next character of the statement
  // field, stands in, and takes it into account.
  Region next(int c) {
    if (state_ == State::code) return next_in_code(c);
    return next_in_text(c);
  }

  // Takes the characters [p, end) of the statement field, as next() would
  // one by one: runs of code that hold nothing to decide are passed over.
  void take_run(const char8_t* p, const char8_t* end);

  // Ends the line: a "!" comment, a Hollerith constant and an octal
  // constant end with it.
  void end_line();

  // True when a character constant is open, so that the next character of
  // the statement field belongs to it.
  bool in_character_constant() const { return state_ == State::quoted && !(octal_possible_ && octal_digits_seen_); }

 private:
  enum class State { code, quoted, quote_seen, hollerith, comment };
  // Where an I/O statement's control list stands, for DEC's record number.
  enum class ControlList { none, unit_expected, unit_read };

  // The code of a statement: quotes, "!" and the digits of an nH.
  Region next_in_code(int c);
  // A character of a constant or a comment, or the one after a quote.
  Region next_in_text(int c);
  // A character after a '"' and octal digits only: decides whether they
  // were an octal constant or the start of a character constant.
  Region next_after_octal_digits(int c);
  // Takes `c`, a letter, into the statement's first word.
  void take_keyword_letter(int c);
  // Ends the statement's first word at `c`, and learns whether it declares
  // types or opens an I/O control list.
  void end_keyword(int c);

  State state_ = State::code;
  int quote_ = 0;
  // In a constant opened by '"': only octal digits (and blanks after
  // them) so far, at least one, so it may still be DEC's octal constant.
  bool octal_possible_ = false;
  bool octal_digits_seen_ = false;
  bool octal_blank_seen_ = false;
  // The last character of code that was not a blank, and the value of the
  // run of digits that began a token, or -1 when none is being read.
  int previous_ = 0;
  std::int64_t count_ = -1;
  std::int64_t hollerith_left_ = 0;
  // The statement's leading letters, blanks skipped, as far as they tell
  // whether it declares types (REAL*8, CHARACTER NAME*8, IMPLICIT ...):
  // there the digits after a "*" that follows a name are a length, never
  // the count of a Hollerith constant.
  char keyword_[10] = {};
  int keyword_length_ = 0;
  bool keyword_done_ = false;
  bool declares_types_ = false;
  bool length_follows_ = false;
  ControlList control_list_ = ControlList::none;
};

}  // namespace tab2fixed
