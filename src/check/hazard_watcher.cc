#include "check/hazard_watcher.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "convert/fixed_layout.h"

namespace tab2fixed {
namespace {

using layout::CONTINUATION_COLUMN;
using layout::STATEMENT_COLUMN;

const char* constant_kind(Region region) {
  return region == Region::hollerith ? "a Hollerith constant" : "a character constant";
}

const char* blank_name(int c) { return c == TAB ? "TAB" : "SPACE"; }

std::string columns(std::int64_t first, std::int64_t width) {
  if (width == 1) return "column " + std::to_string(first);
  return "columns " + std::to_string(first) + "-" + std::to_string(first + width - 1);
}

std::string spaces(std::int64_t width) { return width == 1 ? "one SPACE" : std::to_string(width) + " SPACEs"; }

std::string blanks(std::int64_t count) { return count == 1 ? "1 blank" : std::to_string(count) + " blanks"; }

// A character as a message shows it: printable ASCII between quotes, any
// other byte as an escape, so that a message is plain text.
std::string shown_character(int c) {
  if (c >= 0x21 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  static constexpr char HEX[] = "0123456789ABCDEF";
  return std::string("'\\x") + HEX[(c >> 4) & 0xF] + HEX[c & 0xF] + "'";
}

}  // namespace

void HazardWatcher::copy_run(BufferedRun buffered, std::int64_t column) {
  const char8_t* run = buffered.data;
  const std::size_t count = buffered.count;
  // The head of a line (columns 1 to 6), a NUL, a preprocessor line and
  // the text past the line length are taken one character at a time; the
  // statement text before them only moves the context on, since a copied
  // character changes nothing by itself.
  std::size_t i = 0;
  for (; i < count && column + static_cast<std::int64_t>(i) < STATEMENT_COLUMN; ++i) {
    take(run[i], column + static_cast<std::int64_t>(i), 1, Treatment::copied);
  }
  if (i == count) return;
  const std::size_t rest = count - i;
  if (stopped_ || directive_ || std::memchr(run + i, 0, rest) != nullptr) {
    for (; i < count; ++i) take(run[i], column + static_cast<std::int64_t>(i), 1, Treatment::copied);
    return;
  }
  decide_line_kind();
  const std::int64_t first = column + static_cast<std::int64_t>(i);
  std::size_t within = rest;
  if (line_length_ > 0 && first + static_cast<std::int64_t>(rest) - 1 > line_length_) {
    within = first > line_length_ ? 0 : static_cast<std::size_t>(line_length_ - first + 1);
  }
  if (kind_ != LineKind::comment) context_.take_run(run + i, run + i + within);
  input_column_ += static_cast<std::int64_t>(within);
  source_column_ += static_cast<std::int64_t>(within);
  output_end_ = first + static_cast<std::int64_t>(within) - 1;
  after_mark_ = false;
  for (i += within; i < count; ++i) take(run[i], column + static_cast<std::int64_t>(i), 1, Treatment::copied);
}

void HazardWatcher::fill(std::int64_t column, std::int64_t width) {
  output_end_ = column + width - 1;
  after_mark_ = false;
}

void HazardWatcher::mark(int c, int written, std::int64_t column) {
  if (c == END_OF_INPUT) {
    // A blank continuation column that stands for no input character; the
    // statement, as tab form has it, begins right after it.
    if (column == CONTINUATION_COLUMN) column_6_ = SPACE;
    output_end_ = column;
    source_column_ = std::max(source_column_, CONTINUATION_COLUMN);
    after_mark_ = false;
    return;
  }
  // Tab form continues a line with a digit in column 6; any other character
  // after the label's TAB begins the statement in column 7.
  source_column_ = std::max(source_column_, is_digit(c) ? CONTINUATION_COLUMN - 1 : CONTINUATION_COLUMN);
  take(written, column, 1, Treatment::marked);
  if (column == CONTINUATION_COLUMN && !stopped_ && !directive_) check_mark(written);
}

void HazardWatcher::take(int c, std::int64_t column, std::int64_t width, Treatment treatment) {
  ++input_column_;
  // The label's TAB takes no column of its own in tab form: the mark that
  // always follows it places the statement.
  if (treatment != Treatment::dropped || after_mark_) ++source_column_;
  if (stopped_) return;
  if (c == 0) {
    report(Hazard::not_tab_form, "a NUL byte: this is no tab-form text, and the rest of the file is not checked");
    stopped_ = true;
    return;
  }
  if (directive_) return;
  if (treatment != Treatment::dropped) {
    note_fixed_columns(c, column);
    output_end_ = column + width - 1;
  }
  if (column >= STATEMENT_COLUMN) {
    decide_line_kind();
    if (kind_ != LineKind::comment) check_statement_character(c, column, width, treatment);
  }
  after_mark_ = treatment == Treatment::marked;
}

void HazardWatcher::note_fixed_columns(int c, std::int64_t column) {
  if (column == 1) column_1_ = c;
  if (column == CONTINUATION_COLUMN) column_6_ = c;
}

void HazardWatcher::check_statement_character(int c, std::int64_t column, std::int64_t width,
                                              Treatment treatment) {
  const Region region = context_.next(c);
  const bool in_text = region == Region::character || region == Region::hollerith;
  if (in_text && treatment == Treatment::dropped && after_mark_) {
    report(Hazard::blank_dropped_in_text,
           std::string("the ") + blank_name(c) + " after the continuation mark is dropped from " + constant_kind(region));
  } else if (in_text && treatment == Treatment::dropped) {
    report(Hazard::tab_in_text,
           std::string("a TAB inside ") + constant_kind(region) + " ends the label field and is dropped");
  } else if (in_text && treatment == Treatment::expanded) {
    report(Hazard::tab_in_text,
           std::string("a TAB inside ") + constant_kind(region) + " becomes " + spaces(width) + " in output " +
               columns(column, width),
           column, column + width - 1);
  } else if (in_text && treatment == Treatment::aligned && (c == TAB || width != 1)) {
    report(Hazard::bang_blank_in_text,
           std::string("the ") + blank_name(c) + " before '!' inside " + constant_kind(region) + " becomes " +
               spaces(width) + " in output " + columns(column, width) + ", as if it began a comment",
           column, column + width - 1);
  }
  // Text that tab form kept within the line and the conversion pushes past
  // its end is no longer read.
  const std::int64_t last = column + width - 1;
  if (line_length_ > 0 && !reported_past_end_ && treatment != Treatment::dropped && last > line_length_ &&
      source_column_ <= line_length_ && region != Region::comment && (in_text || !is_blank(c))) {
    reported_past_end_ = true;
    const std::int64_t shown = std::max(column, line_length_ + 1);
    report(Hazard::past_line_length,
           "statement text reaches output column " + std::to_string(shown) + ", past the line length of " +
               std::to_string(line_length_) + "; in tab form it stands in column " + std::to_string(source_column_),
           shown, shown);
  }
}

void HazardWatcher::check_mark(int written) {
  // The converter writes a mark only on lines it takes for statements; a
  // compiler may still skip the line by its first character.
  if (column_1_ != 0 && layout::compiler_skips_line(column_1_)) return;
  if (written == '0') {
    report(Hazard::zero_mark,
           "'0' after the label's TAB lands in column 6, which makes an initial line; "
           "compilers that read tab form reject it",
           CONTINUATION_COLUMN, CONTINUATION_COLUMN);
  } else if (!is_digit(written) && !is_blank(written)) {
    // A blank in column 6 still makes an initial line, as tab form reads it.
    report(Hazard::letter_mark,
           shown_character(written) +
               " followed by a TAB lands in column 6 as a continuation mark; "
               "compilers that read tab form read a new statement here",
           CONTINUATION_COLUMN, CONTINUATION_COLUMN);
  }
}

void HazardWatcher::decide_line_kind() {
  if (kind_known_) return;
  kind_known_ = true;
  if (column_1_ != 0 && layout::compiler_skips_line(column_1_)) {
    kind_ = LineKind::comment;
  } else if (!is_blank(column_6_) && column_6_ != '0') {
    kind_ = LineKind::continuation;
  } else {
    kind_ = LineKind::initial;
  }
  context_.start_line(kind_);
}

void HazardWatcher::check_line_end() {
  // A fixed-form reader pads a short line with blanks up to the line
  // length, and a constant left open takes them in; when the conversion
  // moves the line's end, the constant gets another number of blanks.
  if (line_length_ == 0 || !kind_known_ || kind_ == LineKind::comment || !context_.in_character_constant()) return;
  const std::int64_t padding_before = std::max<std::int64_t>(0, line_length_ - source_column_);
  const std::int64_t padding_after = std::max<std::int64_t>(0, line_length_ - output_end_);
  if (padding_before == padding_after) return;
  report(Hazard::padded_constant,
         "the line ends inside a character constant continued on the next line, in output column " +
             std::to_string(output_end_) + " (column " + std::to_string(source_column_) +
             " in tab form): a fixed-form reader pads the constant with " + blanks(padding_after) + " up to column " +
             std::to_string(line_length_) + ", not " + std::to_string(padding_before),
         output_end_ + 1, line_length_);
}

void HazardWatcher::end_line() {
  // A preprocessor line is no line of the statement around it; a line
  // that ends before column 7 holds no statement text; one that holds no
  // text at all is blank and leaves the context as it was.
  if (!directive_ && !stopped_) {
    if (!kind_known_ && column_1_ != 0) decide_line_kind();
    check_line_end();
    context_.end_line();
  }
  ++line_;
  input_column_ = 0;
  source_column_ = 0;
  output_end_ = 0;
  column_1_ = 0;
  column_6_ = SPACE;
  kind_known_ = false;
  kind_ = LineKind::initial;
  after_mark_ = false;
  reported_past_end_ = false;
  directive_ = false;
}

void HazardWatcher::finish() {
  if (input_column_ > 0) end_line();
}

void HazardWatcher::report_in_line(std::int64_t line, std::int64_t column, Hazard hazard, std::string message) {
  ++findings_;
  report_(Finding{line, column, hazard, std::move(message), 0, 0});
}

void HazardWatcher::report(Hazard hazard, std::string message, std::int64_t first, std::int64_t last) {
  ++findings_;
  report_(Finding{line_, input_column_, hazard, std::move(message), first, last});
}

}  // namespace tab2fixed
