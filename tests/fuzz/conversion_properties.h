// Properties every conversion must have, whatever bytes it is given; shared
// by the fuzz target and the seeded property test.
#pragma once

#include <string>
#include <string_view>

namespace tab2fixed::testing {

// The bytes of the output file when a file holding `input` is converted,
// with the streams on in-memory files; "<close failed>" if closing failed.
std::string convert_in_memory(std::string_view input);

// Converts `input` twice and returns what is wrong with the result, or an
// empty string when all holds: every byte but SPACE, TAB and CR survives in
// order; every line end is CR LF, one per LF of the input's text; no TAB
// stands outside a preprocessor line; both runs give the same bytes, and the
// same as the per-character reference.
std::string property_violation(std::string_view input);

}  // namespace tab2fixed::testing
