// A plain per-character conversion written straight from the rules, over
// strings in memory: the oracle the program is compared with.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tab2fixed::testing {

// The bytes of a file that hold its text: those before its first SUB, or,
// when it has none, all of them but the NUL padding at its end (NULs after
// the last LF, CRs aside, with nothing after them).
std::string_view text_bytes(std::string_view bytes);

// The bytes of the output file that converting a file of `bytes` for a
// build of `line_length` (0 for none) gives: its text_bytes() with the CRs
// dropped, every line converted one character at a time, every LF written
// as CR LF. A statement line whose text before its first "!" ends
// past the line length so converted, and within it in tab form, is
// converted again with the TABs of its body before that "!" taken for
// SPACEs.
std::string reference_convert(std::string_view bytes, std::int64_t line_length = 72);

}  // namespace tab2fixed::testing
