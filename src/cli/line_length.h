// The line length of the build, as both programs read it from the command
// line: --line-length=N, --line-length N, and the compiler's own
// -ffixed-line-length-N, -ffixed-line-length-none and -ffixed-line-length=N.
#pragma once

#include <cstdint>
#include <string_view>

#include "cli/shared_options.h"

namespace tab2fixed {

// The longest line length taken: far past any build's, short of any
// column count that could wrap.
inline constexpr std::int64_t LONGEST_LINE_LENGTH = 1000000;

// Reads a line length into *length: a number from range.shortest to
// LONGEST_LINE_LENGTH, or "none" or 0 (as the compiler reads it) for no
// limit (range.none); returns false, leaving *length alone, for anything else.
bool parse_line_length(std::string_view text, const LineLengthRange& range, std::int64_t* length);

// What the argument at argv[*index] was to take_line_length().
enum class LineLengthOption {
  other,          // no line-length option: nothing was read
  read,           // read into *length
  bad_value,      // a line-length option with a value that is no length
  missing_value,  // --line-length as the last argument
};

// Reads the line-length option at argv[*index] (argc arguments in all)
// within `range` into *length; a --line-length whose value is the next
// argument moves *index onto that argument.
LineLengthOption take_line_length(int argc, const char* const* argv, int* index, const LineLengthRange& range,
                                  std::int64_t* length);

}  // namespace tab2fixed
