#include "check/fortran_context.h"

#include "textio/characters.h"

namespace tab2fixed {
namespace {

bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// A digit after one of these continues a name or a number, so it cannot
// begin the count of a Hollerith constant.
bool continues_token(int c) { return is_letter(c) || is_digit(c) || c == '_' || c == '$'; }

// Counts past this are no Hollerith constant anyone wrote.
constexpr std::int64_t LONGEST_HOLLERITH = 1 << 20;

}  // namespace

void FortranContext::start_line(LineKind kind) {
  if (kind != LineKind::initial) return;
  state_ = State::code;
  previous_ = 0;
  count_ = -1;
}

void FortranContext::end_line() {
  if (state_ == State::comment || state_ == State::hollerith) state_ = State::code;
  count_ = -1;
}

Region FortranContext::next(int c) {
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
    } else if (!continues_token(previous_)) {
      count_ = c - '0';
    }
    previous_ = c;
    return Region::code;
  }
  if ((c == 'H' || c == 'h') && count_ > 0) {
    state_ = State::hollerith;
    hollerith_left_ = count_;
  }
  count_ = -1;
  previous_ = c;
  return Region::code;
}

}  // namespace tab2fixed
