// The hazard report of one input: the converter run with a watching sink.
#pragma once

#include <cstdint>
#include <functional>

#include "check/finding.h"
#include "textio/text_input.h"

namespace tab2fixed {

// Converts all of `in` without writing anything, handing each place where
// the conversion changes what a compiler reads to `report`, in input
// order; returns the number of findings.
std::int64_t check_text(TextInput& in, const std::function<void(const Finding&)>& report);

}  // namespace tab2fixed
