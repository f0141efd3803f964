#include "convert/fortran_reading.h"

#include <algorithm>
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

// One bit a keyword: the type keywords first, then those of I/O.
constexpr std::uint32_t TYPE_BITS = (std::uint32_t{1} << std::size(TYPE_KEYWORDS)) - 1;

constexpr std::string_view keyword_by_bit(std::size_t k) {
  return k < std::size(TYPE_KEYWORDS) ? TYPE_KEYWORDS[k] : DIRECT_ACCESS_KEYWORDS[k - std::size(TYPE_KEYWORDS)];
}

// The keywords that begin with each capital letter, one bit each.
struct FirstLetters {
  std::uint32_t bits[26] = {};
  constexpr FirstLetters() {
    for (std::size_t k = 0; k < std::size(TYPE_KEYWORDS) + std::size(DIRECT_ACCESS_KEYWORDS); ++k) {
      bits[keyword_by_bit(k)[0] - 'A'] |= std::uint32_t{1} << k;
    }
  }
};
constexpr FirstLetters FIRST_LETTERS;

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
  candidates_ = 0;
  keyword_done_ = false;
  declares_types_ = false;
  length_follows_ = false;
  octal_possible_ = false;
  octal_digits_seen_ = false;
  control_list_ = ControlList::none;
}

void FortranReading::take_keyword_letter(int c) {
  // The keywords the word so far still begins: a word that can become
  // none of them is settled at once, as end_keyword() would settle it.
  const int letter = upper(c);
  const auto index = static_cast<std::size_t>(keyword_length_);
  std::uint32_t left = 0;
  if (index == 0) {
    left = FIRST_LETTERS.bits[letter - 'A'];
  } else {
    for (std::uint32_t bits = candidates_; bits != 0; bits &= bits - 1) {
      const auto k = static_cast<std::size_t>(__builtin_ctz(bits));
      const std::string_view keyword = keyword_by_bit(k);
      if (index < keyword.size() && keyword[index] == letter) left |= std::uint32_t{1} << k;
    }
  }
  candidates_ = left;
  ++keyword_length_;
  // A word that begins with a type keyword declares types, whatever
  // letters follow (DOUBLEPRECISION, REAL8 aside: a digit ends the word).
  for (std::uint32_t bits = left & TYPE_BITS; bits != 0; bits &= bits - 1) {
    if (TYPE_KEYWORDS[static_cast<std::size_t>(__builtin_ctz(bits))].size() == static_cast<std::size_t>(keyword_length_)) {
      declares_types_ = true;
      keyword_done_ = true;
      return;
    }
  }
  if (left == 0) keyword_done_ = true;
}

void FortranReading::end_keyword(int c) {
  keyword_done_ = true;
  // READ (, WRITE ( and FIND ( open a control list; READX = 1 or READ 10
  // do not.
  for (std::uint32_t bits = candidates_ & ~TYPE_BITS; bits != 0; bits &= bits - 1) {
    const auto k = static_cast<std::size_t>(__builtin_ctz(bits)) - std::size(TYPE_KEYWORDS);
    if (DIRECT_ACCESS_KEYWORDS[k].size() == static_cast<std::size_t>(keyword_length_) && c == '(') {
      control_list_ = ControlList::unit_expected;
    }
  }
}

void FortranReading::take_text(const char8_t* p, const char8_t* end) {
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
      // Letters, operators and blanks between the characters that may
      // start or end something (quotes, "!", the digits of a Hollerith
      // count, the "*" of a length) only leave the last of them that is
      // no blank as the character before the next.
      const char8_t* stop = find_first_in(p, end, char8_t{'0'}, char8_t{'9'}, char8_t{'\''}, char8_t{'"'},
                                          char8_t{'!'}, char8_t{'*'});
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

void FortranReading::take_code(const char8_t* p, const char8_t* end) {
  // The statement's first word and an I/O control list are read on until
  // they are settled; both are short.
  for (; p < end && (!keyword_done_ || control_list_ != ControlList::none); ++p) {
    if (*p != CR) next_in_code(*p);
  }
  // Past them a character of code changes only previous_, count_ and
  // length_follows_, so the span's last character that is neither a blank
  // nor a digit (and the one before it, which a '*' looks at) and the
  // digits after it decide them.
  const auto passed_over = [](int c) { return is_blank(c) || c == CR; };
  const char8_t* last = end;
  while (last > p && (is_digit(last[-1]) || passed_over(last[-1]))) --last;
  if (last > p) {
    const char8_t* before = last - 1;
    while (before > p && passed_over(before[-1])) --before;
    // An H or h in the span follows a character other than a digit, so
    // no count is being read before it.
    if (before > p) {
      previous_ = before[-1];
      count_ = -1;
    }
    next_in_code(last[-1]);
    p = last;
  }
  for (; p < end; ++p) {
    if (*p != CR) next_in_code(*p);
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
