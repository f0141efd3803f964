/*
 * Turns the spellings of the line-length option into one number: take_line_length() finds the
 * value in the same word or the next, and parse_line_length() checks it against the range.
 */
#include "cli/line_length.h"

#include <charconv>

#include "cli/option_words.h"

namespace tab2fixed {

bool parse_line_length(std::string_view text, const LineLengthRange& range, std::int64_t* length) {
  if (text == "none" || text == "0") {
    *length = range.none;
    return true;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "72x" reads as 72 and only the end
  // test rejects it.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (value < range.shortest || value > LONGEST_LINE_LENGTH) return false;
  *length = value;
  return true;
}

LineLengthOption take_line_length(int argc, const char* const* argv, int* index, const LineLengthRange& range,
                                  std::int64_t* length) {
  const std::string_view arg = argv[*index];
  std::string_view value;
  if (arg == "--line-length") {
    if (*index + 1 >= argc) return LineLengthOption::missing_value;
    // *index moves before the value is checked, so after bad_value argv[*index] is the value's own
    // word.
    value = argv[++*index];
  } else if (!after(arg, "--line-length=", &value) && !after(arg, "-ffixed-line-length-", &value) &&
             !after(arg, "-ffixed-line-length=", &value)) {
    return LineLengthOption::other;
  }
  return parse_line_length(value, range, length) ? LineLengthOption::read : LineLengthOption::bad_value;
}

}  // namespace tab2fixed
