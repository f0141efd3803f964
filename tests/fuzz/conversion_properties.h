// Properties every conversion must have, whatever bytes it is given; shared
// by the fuzz target and the seeded property test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "textio/buffered_run.h"
#include "textio/text_output.h"

namespace tab2fixed::testing {

// The bytes of the output file when a file holding `input` is converted
// for a build of `line_length` (0 for none), with the streams on in-memory
// files and buffers of `capacity` bytes and each line ended as `line_end`
// says; "<close failed>" if closing failed.
std::string convert_in_memory(std::string_view input, std::size_t capacity = TEXT_BUFFER_SIZE,
                              LineEnd line_end = LineEnd::crlf, std::int64_t line_length = 72);

// Converts `input` twice, with streams of `capacity` bytes, for a build of
// `line_length`, and returns what is wrong with the result, or an empty
// string when all holds: every byte but SPACE, TAB and CR survives in
// order; every line end is CR LF, one per LF of the input's text; no TAB
// stands outside a preprocessor line; no statement line whose text (before
// its first "!") ends within the line length in tab form ends past it
// when converted; both runs give the same bytes, and the same as the
// per-character reference; with LF line ends, the same bytes with each CR
// LF as LF.
std::string property_violation(std::string_view input, std::size_t capacity = TEXT_BUFFER_SIZE,
                               std::int64_t line_length = 72);

}  // namespace tab2fixed::testing
