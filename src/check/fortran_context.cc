#include "check/fortran_context.h"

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

int upper(int c) { return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c; }

}  // namespace

LineKind line_kind(int column_1, int column_6) {
  if (column_1 != 0 && layout::compiler_skips_line(column_1)) return LineKind::comment;
  if (!is_blank(column_6) && column_6 != '0') return LineKind::continuation;
  return LineKind::initial;
}

void FortranContext::start_line(LineKind kind) {
  if (kind != LineKind::initial) return;
  state_ = State::code;
  previous_ = 0;
  count_ = -1;
  keyword_length_ = 0;
  keyword_done_ = false;
  declares_types_ = false;
  length_follows_ = false;
}

void FortranContext::take_keyword_letter(int c) {
  keyword_[keyword_length_++] = static_cast<char>(upper(c));
  if (keyword_length_ == static_cast<int>(sizeof keyword_)) end_keyword();
}

void FortranContext::end_keyword() {
  keyword_done_ = true;
  const std::string_view word(keyword_, static_cast<std::size_t>(keyword_length_));
  for (std::string_view keyword : TYPE_KEYWORDS) {
    if (word.starts_with(keyword)) declares_types_ = true;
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

void FortranContext::take_run(const char8_t* p, const char8_t* end) {
  while (p < end) {
    // A comment runs to the end of the line, a constant to its quote, a
    // Hollerith constant for its count.
    if (state_ == State::comment) return;
    if (state_ == State::quoted) {
      const void* quote = std::memchr(p, quote_, static_cast<std::size_t>(end - p));
      if (quote == nullptr) return;
      p = static_cast<const char8_t*>(quote);
    } else if (state_ == State::hollerith) {
      const std::int64_t taken = std::min<std::int64_t>(hollerith_left_, end - p);
      p += taken;
      hollerith_left_ -= taken;
      if (hollerith_left_ == 0) state_ = State::code;
      continue;
    } else if (state_ == State::code && keyword_done_ && count_ < 0 && !length_follows_) {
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

void FortranContext::end_line() {
  if (state_ == State::comment || state_ == State::hollerith) state_ = State::code;
  count_ = -1;
}

Region FortranContext::next_in_text(int c) {
  switch (state_) {
    case State::comment:
      return Region::comment;
    case State::hollerith:
      if (--hollerith_left_ == 0) state_ = State::code;
      return Region::hollerith;
    case State::quoted:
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

Region FortranContext::next_in_code(int c) {
  if (is_blank(c)) return Region::code;
  if (!keyword_done_) {
    if (is_letter(c)) {
      take_keyword_letter(c);
    } else {
      end_keyword();
    }
  }
  if (c == '\'' || c == '"') {
    state_ = State::quoted;
    quote_ = c;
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
