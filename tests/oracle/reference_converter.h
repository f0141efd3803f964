// A plain per-character conversion written straight from the rules, over
// strings in memory: the oracle the program is compared with.
#pragma once

#include <string>
#include <string_view>

namespace tab2fixed::testing {

// The bytes of the output file that converting a file of `bytes` gives:
// CRs dropped, the text cut at the first SUB, every line converted one
// character at a time, every LF written as CR LF.
std::string reference_convert(std::string_view bytes);

}  // namespace tab2fixed::testing
