// What converting one file would change, worked out in memory: the core of
// the read-only runs (--check, --diff), which write no file.
#pragma once

#include <string>
#include <string_view>

#include "convert/conversion_options.h"
#include "textio/text_output.h"

namespace tab2fixed {

// The bytes that the conversion of the file content `bytes` gives, as
// --in-place would write them, with `options` and `line_end`.
std::string converted_bytes(std::string_view bytes, const ConversionOptions& options, LineEnd line_end);

// What converting one file would change.
struct ChangeReport {
  bool differs = false;  // its conversion is not byte for byte the file
  std::string diff;      // the unified diff to the conversion, when asked for and it differs
};

// Converts the file content `bytes` (the file named `path`) as
// converted_bytes() does and compares; with `with_diff`, also makes the
// unified diff from the file to its conversion (see unified_diff()).
ChangeReport report_change(std::string_view path, std::string_view bytes, const ConversionOptions& options,
                           LineEnd line_end, bool with_diff);

}  // namespace tab2fixed
