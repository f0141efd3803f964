#include "convert/fortran_reading.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "convert/fixed_layout.h"
#include "textio/characters.h"

namespace tab2fixed {
namespace {

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// A digit after one of these continues a name or a number, so it cannot
// begin the count of a Hollerith constant.
bool continues_token(int c) { return is_letter(c) || is_digit(c) || c == '_' || c == '$'; }

// Counts past this are no Hollerith constant anyone wrote.
constexpr std::int64_t LONGEST_HOLLERITH = 1 << 20;

// The first words of statements that declare types, as far as they are
// told apart from others: DOUBLE stands for DOUBLE PRECISION and DOUBLE
// COMPLEX.
constexpr std::string_view TYPE_KEYWORDS[] = {"REAL", "INTEGER", "LOGICAL", "COMPLEX", "CHARACTER",
                                              "DOUBLE", "BYTE", "IMPLICIT"};

// The first words of DEC's I/O statements, whose control list may give a
// record number after the unit and an apostrophe: READ (1'5), WRITE (U'R).
constexpr std::string_view DIRECT_ACCESS_KEYWORDS[] = {"READ", "WRITE", "FIND"};

int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

bool is_octal_digit(int c) { return c >= '0' && c <= '7'; }

}  // namespace

LineKind line_kind(int column_1, int column_6) {
  if (column_1 != 0 && layout::compiler_skips_line(column_1)) return LineKind::comment;
  if (!is_blank(column_6) && column_6 != '0') return LineKind::continuation;
  return LineKind::initial;
}

void FortranReading::start_line(LineKind kind) {
  if (kind != LineKind::initial) return;
  state_ = State::code;
  previous_ = 0;
  count_ = -1;
  keyword_length_ = 0;
  keyword_done_ = false;
  declares_types_ = false;
  length_follows_ = false;
  octal_possible_ = false;
  octal_digits_seen_ = false;
  control_list_ = ControlList::none;
}

void FortranReading::take_keyword_letter(int c) {
  keyword_[keyword_length_++] = static_cast<char>(upper(c));
  if (keyword_length_ == static_cast<int>(sizeof keyword_)) end_keyword(c);
}

void FortranReading::end_keyword(int c) {
  keyword_done_ = true;
  const std::string_view word(keyword_, static_cast<std::size_t>(keyword_length_));
  for (std::string_view keyword : TYPE_KEYWORDS) {
    if (word.starts_with(keyword)) declares_types_ = true;
  }
  // READ (, WRITE ( and FIND ( open a control list; READX = 1 or READ 10
  // do not.
  for (std::string_view keyword : DIRECT_ACCESS_KEYWORDS) {
    if (word == keyword && c == '(') control_list_ = ControlList::unit_expected;
  }
}

namespace {

// The characters of code that may start or end something: quotes, "!",
// digits (a Hollerith count) and "*" (a length in a declaration).
constexpr auto DECIDES = [] {
  std::array<bool, 256> table{};
  for (int c : {'\'', '"', '!', '*'}) table[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  return table;
}();

}  // namespace

void FortranReading::take_run(const char8_t* p, const char8_t* end) {
  while (p < end) {
    // A comment runs to the end of the line, a constant to its quote, a
    // Hollerith constant for its count.
    if (state_ == State::comment) return;
    if (state_ == State::quoted && !octal_possible_) {
      const void* quote = std::memchr(p, quote_, static_cast<std::size_t>(end - p));
      if (quote == nullptr) return;
      p = static_cast<const char8_t*>(quote);
    } else if (state_ == State::hollerith) {
      const std::int64_t taken = std::min<std::int64_t>(hollerith_left_, end - p);
      p += taken;
      hollerith_left_ -= taken;
      if (hollerith_left_ == 0) state_ = State::code;
      continue;
    } else if (state_ == State::code && keyword_done_ && count_ < 0 && !length_follows_ &&
               control_list_ == ControlList::none) {
      // Letters, operators and blanks between decisions only leave the
      // last of them that is no blank as the character before the next.
      const char8_t* stop = p;
      while (stop < end && !DECIDES[*stop]) ++stop;
      for (const char8_t* back = stop; back > p;) {
        if (!is_blank(*--back)) {
          previous_ = *back;
          break;
        }
      }
      p = stop;
      if (p == end) break;
    }
    next(*p++);
  }
}

void FortranReading::end_line() {
  // A '"' and octal digits at the end of a line are taken for DEC's octal
  // constant, not for a character constant continued on the next line:
  // MODE = "20 ends a statement far more often than a constant holds
  // nothing but octal digits up to a line's end.
  if (state_ == State::quoted && octal_possible_ && octal_digits_seen_) state_ = State::code;
  if (state_ == State::comment || state_ == State::hollerith) state_ = State::code;
  octal_possible_ = false;
  count_ = -1;
}

// DEC reads '"' and octal digits as an octal constant ("20 is 16), where
// other compilers read a character constant. The text after the digits
// decides, and the choice is stated here: a letter, a digit after a blank,
// an 8 or 9, '_' or '$' make it a character constant ("12 apples"); so
// does a '"' right after the digits, which closes it ("17"). Anything else
// (an operator, a parenthesis, a comma, a "!", the end of the line) makes
// it an octal constant, whatever follows: MODE = "20, IF (M .EQ. "20 ).
// Until then the digits are told as a character constant's, and the
// blanks after them as code: a blank there is changed by the conversion
// only before a "!", which makes the constant octal, so a TAB in
// "12<TAB>apples" is the one change this leaves untold.
Region FortranReading::next_after_octal_digits(int c) {
  if (is_octal_digit(c) && !octal_blank_seen_) {
    octal_digits_seen_ = true;
    return Region::character;
  }
  if (octal_digits_seen_ && is_blank(c)) {
    octal_blank_seen_ = true;
    return Region::code;
  }
  const bool text = !octal_digits_seen_ || continues_token(c) || c == quote_;
  octal_possible_ = false;
  if (text) return next_in_text(c);
  state_ = State::code;
  previous_ = '0';
  return next_in_code(c);
}

Region FortranReading::next_in_text(int c) {
  switch (state_) {
    case State::comment:
      return Region::comment;
    case State::hollerith:
      if (--hollerith_left_ == 0) state_ = State::code;
      return Region::hollerith;
    case State::quoted:
      if (octal_possible_) return next_after_octal_digits(c);
      if (c == quote_) state_ = State::quote_seen;
      return Region::character;
    case State::quote_seen:
      // A quote right after the closing one is a quote inside the constant.
      if (c == quote_) {
        state_ = State::quoted;
        return Region::character;
      }
      state_ = State::code;
      break;
    case State::code:
      break;
  }
  return next_in_code(c);
}

Region FortranReading::next_in_code(int c) {
  if (is_blank(c)) return Region::code;
  if (!keyword_done_) {
    if (is_letter(c)) {
      take_keyword_letter(c);
    } else {
      end_keyword(c);
    }
  }
  // DEC's record number: READ (1'5) reads record 5 of unit 1, and the
  // apostrophe opens no constant. Only right after the unit, a name or a
  // number alone, is it taken so: READ (1, '(A)') keeps its format.
  if (c == '\'' && control_list_ == ControlList::unit_read) {
    control_list_ = ControlList::none;
    count_ = -1;
    previous_ = c;
    return Region::code;
  }
  if (control_list_ != ControlList::none) {
    control_list_ = continues_token(c) ? ControlList::unit_read
                    : c == '(' && control_list_ == ControlList::unit_expected ? control_list_
                                                                                : ControlList::none;
  }
  if (c == '\'' || c == '"') {
    state_ = State::quoted;
    quote_ = c;
    octal_possible_ = c == '"';
    octal_digits_seen_ = false;
    octal_blank_seen_ = false;
    count_ = -1;
    previous_ = c;
    return Region::character;
  }
  if (c == '!') {
    state_ = State::comment;
    return Region::comment;
  }
  if (is_digit(c)) {
    if (count_ >= 0) {
      if (count_ < LONGEST_HOLLERITH) count_ = count_ * 10 + (c - '0');
    } else if (!continues_token(previous_) && !length_follows_) {
      count_ = c - '0';
    }
    previous_ = c;
    return Region::code;
  }
  // In a type declaration, REAL*8, NAME*8 and A(10)*8 give lengths; a
  // repeat count such as the 2 of 2*4HABCD still leaves a Hollerith count.
  length_follows_ = c == '*' && declares_types_ && (is_letter(previous_) || previous_ == ')');
  if ((c == 'H' || c == 'h') && count_ > 0) {
    state_ = State::hollerith;
    hollerith_left_ = count_;
  }
  count_ = -1;
  previous_ = c;
  return Region::code;
}

}  // namespace tab2fixed
