#include "check/hazard_watcher.h"

#include <string>

#include "convert/converter.h"

namespace tab2fixed {
namespace {

using conversion::CONTINUATION_COLUMN;
constexpr std::int64_t LAST_STATEMENT_COLUMN = 72;

// Lines that fixed-form compilers skip, by their first character; D and d
// are debugging lines, skipped unless asked for.
bool marks_comment_line(int c) {
  return c == 'C' || c == 'c' || c == '*' || c == '!' || c == 'D' || c == 'd';
}

const char* constant_kind(Region region) {
  return region == Region::hollerith ? "a Hollerith constant" : "a character constant";
}

std::string columns(std::int64_t first, std::int64_t width) {
  if (width == 1) return "column " + std::to_string(first);
  return "columns " + std::to_string(first) + "-" + std::to_string(first + width - 1);
}

std::string spaces(std::int64_t width) {
  return width == 1 ? "one SPACE" : std::to_string(width) + " SPACEs";
}

}  // namespace

void HazardWatcher::page() { ++input_column_; }

void HazardWatcher::copy_run(const char8_t* run, std::size_t count, std::int64_t) {
  for (std::size_t i = 0; i < count; ++i) place(run[i], 1, Treatment::copied);
}

void HazardWatcher::fill(std::int64_t, std::int64_t width) {
  if (output_column_ <= CONTINUATION_COLUMN && output_column_ + width > CONTINUATION_COLUMN) column_6_ = ' ';
  output_column_ += width;
  after_mark_ = false;
  if (output_column_ > CONTINUATION_COLUMN) decide_line_kind();
}

void HazardWatcher::mark(int c, int written, std::int64_t column) {
  if (c == END_OF_INPUT) {
    fill(column, 1);
    return;
  }
  const bool in_column_6 = output_column_ == CONTINUATION_COLUMN;
  place(written, 1, Treatment::marked);
  if (in_column_6) check_mark(written);
}

void HazardWatcher::place(int c, std::int64_t width, Treatment treatment) {
  ++input_column_;
  if (directive_) return;
  const std::int64_t column = output_column_;
  const bool written = treatment == Treatment::copied || treatment == Treatment::marked;
  if (written && column == 1) column_1_ = c;
  if (written && column == CONTINUATION_COLUMN) column_6_ = c;
  output_column_ += width;
  if (column > CONTINUATION_COLUMN || output_column_ > CONTINUATION_COLUMN) decide_line_kind();
  if (column > CONTINUATION_COLUMN && kind_ != LineKind::comment) {
    check_statement_character(c, width, treatment, context_.next(c));
  }
  after_mark_ = treatment == Treatment::marked;
}

void HazardWatcher::check_statement_character(int c, std::int64_t width, Treatment treatment, Region region) {
  const std::int64_t column = output_column_ - width;
  const bool in_text = region == Region::character || region == Region::hollerith;
  const char* blank = c == '\t' ? "TAB" : "SPACE";
  if (in_text && treatment == Treatment::dropped && after_mark_) {
    report(Hazard::blank_dropped_in_text,
           std::string("the ") + blank + " after the continuation mark is dropped from " + constant_kind(region));
  } else if (in_text && c == '\t' && treatment == Treatment::dropped) {
    report(Hazard::tab_in_text, std::string("a TAB inside ") + constant_kind(region) +
                                    " ends the label field and is replaced by one SPACE");
  } else if (in_text && treatment == Treatment::expanded) {
    report(Hazard::tab_in_text, std::string("a TAB inside ") + constant_kind(region) + " becomes " + spaces(width) +
                                    " in output " + columns(column, width));
  } else if (in_text && treatment == Treatment::aligned && (c == '\t' || width != 1)) {
    report(Hazard::bang_blank_in_text, std::string("the ") + blank + " before '!' inside " + constant_kind(region) +
                                           " becomes " + spaces(width) + ", as if it began a comment");
  }
  const bool written = treatment == Treatment::copied || treatment == Treatment::marked;
  if (!reported_past_72_ && written && column > LAST_STATEMENT_COLUMN && region != Region::comment &&
      (in_text || !is_blank(c))) {
    reported_past_72_ = true;
    report(Hazard::past_column_72, "statement text reaches output column " + std::to_string(column) +
                                       ", past column 72, where fixed-form compilers stop reading the line");
  }
}

void HazardWatcher::check_mark(int c) {
  // The converter writes a mark only on lines it takes for statements; a
  // compiler may still skip the line by its first character.
  if (column_1_ != 0 && marks_comment_line(column_1_)) return;
  if (c == '0') {
    report(Hazard::zero_mark,
           "'0' after the label's TAB lands in column 6, which makes an initial line; "
           "compilers that read tab form reject it");
  } else if (!is_digit(c) && !is_blank(c)) {
    // A blank in column 6 still makes an initial line, as tab form reads it;
    // a TAB there is reported as a TAB in the output.
    std::string shown = std::string("'") + static_cast<char>(c) + "'";
    report(Hazard::letter_mark, shown +
                                    " followed by a TAB lands in column 6 as a continuation mark; "
                                    "compilers that read tab form read a new statement here");
  }
}

void HazardWatcher::decide_line_kind() {
  if (kind_known_) return;
  kind_known_ = true;
  if (column_1_ != 0 && marks_comment_line(column_1_)) {
    kind_ = LineKind::comment;
  } else if (!is_blank(column_6_) && column_6_ != '0') {
    kind_ = LineKind::continuation;
  } else {
    kind_ = LineKind::initial;
  }
  context_.start_line(kind_);
}

void HazardWatcher::end_line() {
  if (directive_) {
    // A preprocessor line is no line of the statement around it.
    ++line_;
    input_column_ = 0;
    directive_ = false;
    return;
  }
  // A line that ends before column 7 holds no statement text; one that
  // holds no text at all is blank and leaves the context as it was.
  if (!kind_known_ && column_1_ != 0) decide_line_kind();
  context_.end_line();
  ++line_;
  input_column_ = 0;
  output_column_ = 1;
  column_1_ = 0;
  column_6_ = ' ';
  kind_known_ = false;
  kind_ = LineKind::initial;
  after_mark_ = false;
  reported_past_72_ = false;
  directive_ = false;
}

void HazardWatcher::finish() {
  if (input_column_ > 0) end_line();
}

void HazardWatcher::report(Hazard hazard, std::string message) {
  report_(Finding{line_, input_column_, hazard, std::move(message)});
}

}  // namespace tab2fixed
