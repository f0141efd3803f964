#include "cli/line_length.h"

#include <charconv>

#include "convert/fixed_layout.h"

namespace tab2fixed {
namespace {

// The longest line length taken: far past any build's, short of any
// column count that could wrap.
constexpr std::int64_t LONGEST_LINE_LENGTH = 1000000;

// The shortest: a line must reach the statement's first column.
constexpr std::int64_t SHORTEST_LINE_LENGTH = layout::STATEMENT_COLUMN;

// The value after `prefix` in `arg`, when `arg` starts with it.
bool after(std::string_view arg, std::string_view prefix, std::string_view* value) {
  if (!arg.starts_with(prefix)) return false;
  *value = arg.substr(prefix.size());
  return true;
}

}  // namespace

bool parse_line_length(std::string_view text, std::int64_t* length) {
  if (text == "none" || text == "0") {
    *length = layout::NO_LINE_LENGTH;
    return true;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (value < SHORTEST_LINE_LENGTH || value > LONGEST_LINE_LENGTH) return false;
  *length = value;
  return true;
}

LineLengthOption take_line_length(int argc, const char* const* argv, int* index, std::int64_t* length) {
  const std::string_view arg = argv[*index];
  std::string_view value;
  if (arg == "--line-length") {
    if (*index + 1 >= argc) return LineLengthOption::missing_value;
    value = argv[++*index];
  } else if (!after(arg, "--line-length=", &value) && !after(arg, "-ffixed-line-length-", &value) &&
             !after(arg, "-ffixed-line-length=", &value)) {
    return LineLengthOption::other;
  }
  return parse_line_length(value, length) ? LineLengthOption::read : LineLengthOption::bad_value;
}

}  // namespace tab2fixed
