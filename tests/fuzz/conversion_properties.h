// Properties every conversion must have, whatever bytes it is given; shared
// by the fuzz target and the seeded property test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "convert/conversion_options.h"
#include "convert/pieces.h"
#include "textio/buffered_run.h"
#include "textio/text_output.h"

namespace tab2fixed::testing {

// A random input made mostly of the characters the conversion decides on,
// so that labels, marks, comments, "!", preprocessor lines and DOS line
// ends meet often; mostly short, one in eight up to 2000 bytes.
std::string random_input(std::mt19937& random);

// Random statement lines whose TABs carry the text near `line_length` (0
// for none): a label or none, a mark or none, runs of TABs, words, a "!"
// here and there, trailing blanks, stray CRs, so that lines end just
// within and just past the line length, in tab form and converted.
std::string random_deep_lines(std::mt19937& random, std::int64_t line_length);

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

// The bytes of the output file when a file holding `input` is converted by
// convert_in_pieces() with `settings`, `line_end` and `line_length`, after
// the program's first read of
// `first_read` bytes (none for 0), so that the pieces start wherever the
// blocks of `settings.piece_size` fall after it; "<not in pieces>" when the
// threads could not be had, "<close failed>" if closing failed.
std::string convert_in_memory_in_pieces(std::string_view input, const PieceSettings& settings,
                                        LineEnd line_end = LineEnd::crlf, std::int64_t line_length = 72,
                                        std::size_t first_read = TEXT_BUFFER_SIZE);

}  // namespace tab2fixed::testing
