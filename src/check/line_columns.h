// Where a character stands in its input line, counted three ways: in
// bytes, in characters, and in the screen columns an editor shows.
#pragma once

#include <cstdint>

#include <cstddef>
#include <string_view>

#include "convert/tab_stop.h"
#include "textio/characters.h"

namespace tab2fixed {

// The columns a report counts: on the screen, as editors and compilers
// count them by default, or in bytes.
enum class ColumnUnit { display, byte };

// The place of a character in its line, each count from 1, CRs not counted.
struct InputColumn {
  std::int64_t byte = 0;
  // A UTF-8 sequence is one character; a byte that is none (a stray
  // byte, an overlong form, a surrogate, a sequence cut short) is one.
  std::int64_t character = 0;
  // As editors and compilers show the line: a TAB runs to the next stop
  // of every 8 columns, any other character takes one column.
  std::int64_t display = 0;

  // The count in `unit`.
  std::int64_t in(ColumnUnit unit) const { return unit == ColumnUnit::display ? display : byte; }

  bool operator==(const InputColumn&) const = default;
};

// The screen column right after a TAB that starts in screen column
// `column` (from 1): the next stop of every 8 columns, as the converter
// expands a TAB with no shift.
constexpr std::int64_t display_column_after_tab(std::int64_t column) { return next_tab_stop(column, 0); }

// The length of the well-formed UTF-8 sequence at the start of `text`, or
// 0 when it is none (a stray byte, an overlong form, a surrogate, a value
// past U+10FFFF, or a sequence cut short); an ASCII byte is one.
std::size_t utf8_length(std::string_view text);

// Counts one input line byte by byte as it is read, so that the place of
// the latest character is known without keeping the line.
class LineColumns {
 public:
  // Takes the next byte of the line (0-255).
  void take(int byte) {
    // Most bytes are ASCII, one column each but a TAB.
    if (continuations_due_ == 0 && byte < 0x80) {
      latest_ = InputColumn{latest_.byte + 1, next_character_++, next_display_};
      next_display_ = byte == TAB ? display_column_after_tab(next_display_) : next_display_ + 1;
      return;
    }
    take_other(byte);
  }

  // Takes the bytes [begin, end) of the line, in order. The caller
  // guarantees that the SCAN_READS_PAST_END bytes after `end` can be read
  // (a BufferedRun's slack covers them), whatever they hold.
  void take_run(const char8_t* begin, const char8_t* end);

  // The place of the character that holds the latest byte taken; all 0
  // before the first.
  InputColumn latest() const { return latest_; }

 private:
  // take() for a byte of UTF-8, or one past ASCII that is none.
  void take_other(int byte);

  InputColumn latest_;
  std::int64_t next_character_ = 1;  // where the character after the latest begins
  std::int64_t next_display_ = 1;
  int continuations_due_ = 0;        // bytes the latest UTF-8 sequence still needs
  int sequence_bytes_ = 0;           // bytes of it taken so far
  int lead_ = 0;                     // its first byte
};

}  // namespace tab2fixed
