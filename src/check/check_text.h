// The hazard report of one input: the converter run with a watching sink.
#pragma once

#include <cstdint>
#include <functional>

#include "check/finding.h"
#include "check/hazard_watcher.h"
#include "textio/text_input.h"

namespace tab2fixed {

// Converts all of `in` without writing anything, handing each place where
// the conversion changes what a compiler reads, for a build of `settings`,
// to `report` in input order; returns the number of findings. A text that
// starts with a byte-order mark, or holds a NUL in its first block, draws
// one not-tab-form finding and is not checked.
std::int64_t check_text(TextInput& in, const CheckSettings& settings, std::function<void(const Finding&)> report);

}  // namespace tab2fixed
