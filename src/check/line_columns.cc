#include "check/line_columns.h"

#include "textio/byte_scan.h"

namespace tab2fixed {
namespace {

// The continuation bytes a UTF-8 sequence that starts with `lead` takes;
// 0 for a byte that starts none.
int continuations_after(int lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// True when `byte` may follow `lead` as the second byte of its sequence,
// which rules out overlong forms, surrogates and values past U+10FFFF.
bool may_follow(int lead, int byte) {
  if ((byte & 0xC0) != 0x80) return false;
  if (lead == 0xE0) return byte >= 0xA0;
  if (lead == 0xED) return byte < 0xA0;
  if (lead == 0xF0) return byte >= 0x90;
  if (lead == 0xF4) return byte < 0x90;
  return true;
}

}  // namespace

std::size_t utf8_length(std::string_view text) {
  if (text.empty()) return 0;
  const int lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x80) return 1;
  const auto length = static_cast<std::size_t>(continuations_after(lead)) + 1;
  if (length == 1 || length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const int byte = static_cast<unsigned char>(text[i]);
    if (i == 1 ? !may_follow(lead, byte) : (byte & 0xC0) != 0x80) return 0;
  }
  return length;
}

void LineColumns::take_other(int byte) {
  ++latest_.byte;
  if (continuations_due_ > 0 && (sequence_bytes_ == 1 ? may_follow(lead_, byte) : (byte & 0xC0) == 0x80)) {
    --continuations_due_;
    ++sequence_bytes_;
    return;
  }
  if (continuations_due_ > 0) {
    // A sequence cut short is no character: each of its bytes takes a
    // column of its own, as compilers count it; the lead took one already.
    next_character_ += sequence_bytes_ - 1;
    next_display_ += sequence_bytes_ - 1;
    continuations_due_ = 0;
  }
  latest_.character = next_character_;
  latest_.display = next_display_;
  ++next_character_;
  next_display_ = byte == TAB ? display_column_after_tab(next_display_) : next_display_ + 1;
  continuations_due_ = continuations_after(byte);
  sequence_bytes_ = 1;
  lead_ = byte;
}

void LineColumns::take_run(const char8_t* begin, const char8_t* end) {
  // Statement text is mostly ASCII without a TAB, where every byte takes
  // one column: the scan finds the next byte that is not, and the run
  // before it moves the counts on at once.
  const char8_t* p = begin;
  while (p != end) {
    if (continuations_due_ == 0) {
      const char8_t* stop = find_first_in(p, end, char8_t{0x80}, char8_t{0xFE}, char8_t{0xFF}, char8_t{TAB});
      const auto plain = static_cast<std::int64_t>(stop - p);
      if (plain > 0) {
        latest_ = InputColumn{latest_.byte + plain, next_character_ + plain - 1, next_display_ + plain - 1};
        next_character_ += plain;
        next_display_ += plain;
      }
      p = stop;
      if (p == end) return;
    }
    take(*p++);
  }
}

}  // namespace tab2fixed
